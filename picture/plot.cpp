// SPDX-License-Identifier: MIT
#include "plot.h"

#include "font_setup.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace quenvale {
namespace {

// Draws a recorded stereo signal before and after processing as one picture and writes it as PNG
// to an open descriptor. Fonts are prepared first, then everything is drawn through cairo, and the
// library caches are dropped before a failure is thrown. The upper part has four full-length
// lanes, input and output for each channel; below them is one close-up per channel with both
// signals overlaid. A box maps sample values to heights, while the envelope, trace and axis code
// each work out horizontal positions and must agree. Order matters, since later drawing covers
// earlier.
struct rgb {
    double r, g, b;
};
constexpr rgb background{0.985, 0.985, 0.99};
constexpr rgb lane_fill{0.94, 0.95, 0.97};
constexpr rgb grid{0.82, 0.84, 0.88};
constexpr rgb ink{0.15, 0.16, 0.2};
constexpr rgb faint_ink{0.42, 0.44, 0.5};
constexpr rgb input_color{0.30, 0.47, 0.66};
constexpr rgb output_color{0.89, 0.42, 0.16};
constexpr rgb zoom_band{0.98, 0.80, 0.25};

constexpr int width = 1600;
constexpr int height = 1180;
constexpr double left_margin = 84;
constexpr double right_margin = 28;
constexpr double full_scale = 32768.0;

// A rectangle in picture coordinates, where y grows downwards, so larger samples get smaller y
// values.
struct plot_box {
    double x, y, w, h;
    // Zero falls on the middle line and full scale stops 2 units short of the edge. In a box 140
    // high, -32768 lands at y + 70 + 68 = y + 138.
    double y_of(double sample) const { return y + h / 2 - sample / full_scale * (h / 2 - 2); }
};

void set_color(cairo_t *cr, const rgb &color, double alpha = 1.0) {
    cairo_set_source_rgba(cr, color.r, color.g, color.b, alpha);
}

// The length of the UTF-8 sequence at `at`, or 0 when it is not one.
std::size_t utf8_sequence(const std::string &text, std::size_t at) {
    // The cast to unsigned matters where char is signed: a byte such as 0xC3 would otherwise turn
    // negative and fail the shifts and comparisons below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    // The lead byte's high bits give the length. A continuation byte (10xxxxxx) or anything from
    // 0xF8 up matches no case and yields 0.
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    // Checked before the loop, so that a sequence cut off by the end of the text is never read
    // past it.
    if (length == 0 || at + length > text.size()) return 0;
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
    // For C3 A9 this gives 3, and the loop makes it 3 << 6 | 0x29 = 0xE9.
    uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not text either.
    static constexpr uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // The table is indexed by length, so C0 80, which decodes to 0, is refused because two bytes
    // must encode at least 0x80.
    if (code < smallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
    return length;
}

// Cairo draws UTF-8 only; a file name may hold any bytes but '/' and NUL.
// Bytes that are not UTF-8 are shown escaped, as \xFF.
std::string displayable(const std::string &text) {
    std::string shown;
    for (std::size_t at = 0; at < text.size();) {
        if (const std::size_t length = utf8_sequence(text, at)) {
            shown.append(text, at, length);
            at += length;
            continue;
        }
        char escaped[8];
        // Only one byte is consumed, so decoding resumes at the very next one and a valid
        // character after a stray lead byte is still shown. The escape takes four characters and
        // the terminator.
        std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(text[at++]));
        shown += escaped;
    }
    return shown;
}

// `align` 0 puts the text's left edge at x, 0.5 its middle, 1 its right edge.
void draw_text(cairo_t *cr, double x, double y, const std::string &raw_text, double size, double align,
               const rgb &color, bool bold = false) {
    // Escaping comes before measuring, so the alignment is computed from the text that is really
    // shown.
    const std::string text = displayable(raw_text);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    set_color(cr, color);
    // y is the baseline, not the top of the text. Alignment uses the advance width, which needs
    // the font face and size already selected.
    cairo_move_to(cr, x - align * extents.x_advance, y);
    cairo_show_text(cr, text.c_str());
}

// A tick spacing of 1, 2 or 5 times a power of ten giving about `ticks` ticks.
double tick_step(double span, int ticks) {
    // The span must be positive, or the logarithm has no finite value. For a span of 3.2 and 10
    // ticks, raw is 0.32 and power 0.1; 0.1 and 0.2 are too small, so the step is 0.5.
    const double raw = span / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0})
        if (raw <= factor * power) return factor * power;
    // Reached when raw is more than five times the power: 0.7 gives a step of 1.
    return 10 * power;
}

std::string seconds_label(double seconds, double step) {
    // Just enough decimals to tell neighbouring ticks apart: a step of 0.5 needs 1, 0.005 needs 3,
    // and 10 needs 0. The small subtraction keeps rounding error in the logarithm of an exact
    // power of ten from adding a decimal.
    const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 6);
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, seconds);
    return text;
}

void draw_lane_frame(cairo_t *cr, const plot_box &box) {
    set_color(cr, lane_fill);
    cairo_rectangle(cr, box.x, box.y, box.w, box.h);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1);
    for (const double level : {-0.5, 0.5}) {
        const double dash = 4;
        cairo_set_dash(cr, &dash, 1, 0);
        set_color(cr, grid);
        // Rounding and adding a half centres the one-unit line on a pixel row; on a whole
        // coordinate it would smear over two rows.
        cairo_move_to(cr, box.x, std::round(box.y_of(level * full_scale)) + 0.5);
        cairo_line_to(cr, box.x + box.w, std::round(box.y_of(level * full_scale)) + 0.5);
        cairo_stroke(cr);
    }
    // The dash pattern stays in the context until changed, so it is cleared here for the zero line
    // and for whatever is stroked later.
    cairo_set_dash(cr, nullptr, 0, 0);
    set_color(cr, grid);
    cairo_move_to(cr, box.x, std::round(box.y_of(0)) + 0.5);
    cairo_line_to(cr, box.x + box.w, std::round(box.y_of(0)) + 0.5);
    cairo_stroke(cr);
    for (const auto &[level, text] : {std::pair{1.0, "+1"}, {0.5, "+0.5"}, {0.0, "0"}, {-0.5, "-0.5"}, {-1.0, "-1"}})
        draw_text(cr, box.x - 8, box.y_of(level * (full_scale - 1)) + 4, text, 11, 1, faint_ink);
}

// Drawn over the waveform, on a tab of the lane's colour so it stays legible.
void draw_lane_label(cairo_t *cr, const plot_box &box, const std::string &label) {
    // The face and size must match those given to draw_text below, or the tab would not fit its
    // text.
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 13);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, label.c_str(), &extents);
    set_color(cr, lane_fill, 0.85);
    cairo_rectangle(cr, box.x + 4, box.y + 4, extents.x_advance + 12, 20);
    cairo_fill(cr);
    draw_text(cr, box.x + 10, box.y + 18, label, 13, 0, ink, true);
}

void draw_time_axis(cairo_t *cr, const plot_box &box, double start_seconds, double span_seconds) {
    const double step = tick_step(span_seconds, 10);
    cairo_set_line_width(cr, 1);
    // Starts at the first multiple of the step inside the span: from 1.232 s with a step of 0.005
    // that is 1.235 s. The tolerance keeps a last tick that accumulated rounding has pushed just
    // past the end.
    for (double t = std::ceil(start_seconds / step) * step; t <= start_seconds + span_seconds + step * 1e-6;
         t += step) {
        const double x = std::round(box.x + (t - start_seconds) / span_seconds * box.w) + 0.5;
        set_color(cr, faint_ink);
        cairo_move_to(cr, x, box.y + box.h);
        cairo_line_to(cr, x, box.y + box.h + 5);
        cairo_stroke(cr);
        draw_text(cr, x, box.y + box.h + 19, seconds_label(t, step), 11, 0.5, faint_ink);
    }
}

void draw_envelope(cairo_t *cr, const plot_box &box, const waveform_recorder &waveform,
                   const min_max_envelope &envelope, const rgb &color) {
    const int64_t frames = waveform.frames();
    if (frames == 0) return;
    const int64_t per_bin = waveform.frames_per_bin();
    // One vertical line is drawn for each whole unit of the box's width.
    const int columns = static_cast<int>(box.w);
    set_color(cr, color);
    cairo_set_line_width(cr, 1);
    int16_t previous_low = 0, previous_high = 0;
    for (int x = 0; x < columns; ++x) {
        const int64_t first = x * frames / columns;
        // Inclusive last frame of the column. With fewer frames than columns the range would be
        // empty, so it falls back to the first frame, and neighbouring columns repeat it.
        const int64_t last = std::max(first, (x + 1) * frames / columns - 1);
        const auto begin = static_cast<std::size_t>(first / per_bin);
        // One past the last bin touched. Bins are taken whole, so one that straddles a column
        // boundary counts in both columns.
        const auto end = static_cast<std::size_t>(last / per_bin) + 1;
        const int16_t low = *std::min_element(envelope.low.begin() + static_cast<long>(begin),
                                              envelope.low.begin() + static_cast<long>(end));
        const int16_t high = *std::max_element(envelope.high.begin() + static_cast<long>(begin),
                                               envelope.high.begin() + static_cast<long>(end));
        // Each column reaches its neighbour, as the waveform itself runs on between them.
        const int16_t joined_low = x > 0 ? std::min(low, previous_high) : low;
        // If the last column covered 100..200 and this one covers 500..600, this one is drawn from
        // 200 to 600, leaving no gap.
        const int16_t joined_high = x > 0 ? std::max(high, previous_low) : high;
        // The column's own extremes are kept, not the joined ones, so an extension does not spread
        // to later columns.
        previous_low = low;
        previous_high = high;
        const double column = box.x + x + 0.5;
        // The half unit at each end gives a column whose low and high are equal, as in silence, a
        // visible height of one unit.
        cairo_move_to(cr, column, box.y_of(joined_high) - 0.5);
        cairo_line_to(cr, column, box.y_of(joined_low) + 0.5);
    }
    cairo_stroke(cr);
}

void draw_zoom_trace(cairo_t *cr, const plot_box &box, const std::vector<int16_t> &stereo, int channel,
                     const rgb &color, double line_width) {
    const std::size_t frames = stereo.size() / 2;
    // A single frame would make the divisor below zero.
    if (frames < 2) return;
    set_color(cr, color);
    cairo_set_line_width(cr, line_width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (std::size_t i = 0; i < frames; ++i) {
        // The first frame sits on the left edge and the last on the right, so the box spans frames
        // - 1 intervals, the same span draw gives the time axis.
        const double x = box.x + static_cast<double>(i) / static_cast<double>(frames - 1) * box.w;
        const double y = box.y_of(stereo[2 * i + static_cast<std::size_t>(channel)]);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_stroke(cr);
}

void draw_legend(cairo_t *cr, double right, double y) {
    double x = right;
    // Laid out from right to left, so output comes first here and ends up rightmost.
    for (const auto &[name, color] : {std::pair{"output", output_color}, {"input", input_color}}) {
        cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 14);
        cairo_text_extents_t extents;
        cairo_text_extents(cr, name, &extents);
        x -= extents.x_advance;
        draw_text(cr, x, y, name, 14, 0, ink);
        x -= 26;
        set_color(cr, color);
        cairo_rectangle(cr, x, y - 10, 18, 10);
        cairo_fill(cr);
        x -= 24;
    }
}

void draw(cairo_t *cr, const waveform_recorder &waveform, int sample_rate, const picture_labels &labels) {
    set_color(cr, background);
    cairo_paint(cr);
    draw_text(cr, left_margin, 38, labels.title, 22, 0, ink, true);
    draw_text(cr, left_margin, 62, labels.subtitle, 14, 0, faint_ink);
    draw_legend(cr, width - right_margin, 40);

    // An input of no frames is drawn as one frame's time, with empty lanes.
    const double duration = static_cast<double>(std::max<int64_t>(waveform.frames(), 1)) / sample_rate;
    const std::size_t zoom_frame_count = waveform.zoom(recorded_signal::input).size() / 2;
    const double zoom_frames = static_cast<double>(zoom_frame_count);
    const double zoom_start = static_cast<double>(waveform.zoom_start()) / sample_rate;
    // At least one frame's time, since tick_step needs a positive span even when the close-up
    // holds no more than one frame.
    const double zoom_span = std::max(zoom_frames - 1, 1.0) / sample_rate;
    const double plot_w = width - left_margin - right_margin;
    const double lane_h = 140, lane_gap = 12, top = 84;

    const char *channel_names[2] = {"Left", "Right"};
    const std::pair<recorded_signal, const char *> signals[2] = {{recorded_signal::input, "input"},
                                                                 {recorded_signal::output, "output"}};
    const rgb signal_colors[2] = {input_color, output_color};
    plot_box lane{left_margin, top, plot_w, lane_h};
    for (int channel = 0; channel < 2; ++channel) {
        for (int s = 0; s < 2; ++s) {
            draw_lane_frame(cr, lane);
            // The band marks where the close-up lies. It goes under the envelope so the waveform
            // stays readable, and is at least 2 units wide so it can be seen in a long recording.
            set_color(cr, zoom_band, 0.35);
            cairo_rectangle(cr, lane.x + zoom_start / duration * lane.w, lane.y,
                            std::max(2.0, zoom_span / duration * lane.w), lane.h);
            cairo_fill(cr);
            draw_envelope(cr, lane, waveform, waveform.envelope(signals[s].first, channel), signal_colors[s]);
            draw_lane_label(cr, lane, std::string(channel_names[channel]) + " " + signals[s].second);
            lane.y += lane_h + lane_gap;
        }
    }
    // The box covers all four lanes, so the single axis hangs below the last one; the loop has
    // left lane.y one gap beyond it.
    draw_time_axis(cr, plot_box{left_margin, top, plot_w, lane.y - lane_gap - top}, 0, duration);
    draw_text(cr, left_margin + plot_w, lane.y + 26, "time (s)", 12, 1, faint_ink);

    // Four lanes of 140 with gaps of 12 leave lane.y at 692, so the close-ups start at 748 and are
    // 720 wide and 380 high.
    const double zoom_top = lane.y + 56, zoom_gap = 48;
    const double zoom_w = (plot_w - zoom_gap) / 2, zoom_h = height - zoom_top - 52;
    draw_text(cr, left_margin, zoom_top - 12,
              "Close-up of the stretch the effect changed most, " + seconds_label(zoom_start, 0.001) + " s to " +
                  seconds_label(zoom_start + zoom_span, 0.001) + " s",
              14, 0, ink, true);
    for (int channel = 0; channel < 2; ++channel) {
        const plot_box box{left_margin + channel * (zoom_w + zoom_gap), zoom_top, zoom_w, zoom_h};
        draw_lane_frame(cr, box);
        // The clip keeps thick strokes inside the box. Saving and restoring around it is needed
        // because a clip can only shrink, and the label, axis and second box must not be cut by
        // it.
        cairo_save(cr);
        cairo_rectangle(cr, box.x, box.y, box.w, box.h);
        cairo_clip(cr);
        draw_zoom_trace(cr, box, waveform.zoom(recorded_signal::input), channel, input_color, 1.6);
        draw_zoom_trace(cr, box, waveform.zoom(recorded_signal::output), channel, output_color, 1.4);
        cairo_restore(cr);
        draw_lane_label(cr, box, channel_names[channel]);
        draw_time_axis(cr, box, zoom_start, zoom_span);
    }
    draw_text(cr, left_margin + plot_w, height - 14, "time (s)", 12, 1, faint_ink);
}

// Cairo calls this with successive pieces of the PNG. The descriptor is neither opened nor closed
// here.
cairo_status_t write_to_descriptor(void *closure, const unsigned char *data, unsigned int length) {
    const int descriptor = *static_cast<const int *>(closure);
    while (length > 0) {
        // A write may take only part of the data, so the loop goes on from where it stopped. Zero
        // counts as failure too, since it would make no progress.
        const ssize_t written = write(descriptor, data, length);
        if (written <= 0) return CAIRO_STATUS_WRITE_ERROR;
        data += written;
        length -= static_cast<unsigned int>(written);
    }
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

void write_plot(const waveform_recorder &waveform, int sample_rate, const picture_labels &labels, int descriptor,
                const std::string &shown_path) {
    // Must come before any text is measured or drawn, and on every call, because FcFini below
    // discards the fontconfig configuration.
    set_up_fonts();
    cairo_status_t status;
    {
        // The inner scope destroys the context and then the surface before the caches are reset,
        // which cairo requires to happen with no live objects.
        const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), cairo_surface_destroy);
        const std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context(cairo_create(surface.get()), cairo_destroy);
        draw(context.get(), waveform, sample_rate, labels);
        // Cairo keeps the first error in the context and ignores later drawing, so this one check
        // covers surface creation and all of draw.
        status = cairo_status(context.get());
        if (status == CAIRO_STATUS_SUCCESS)
            status = cairo_surface_write_to_png_stream(surface.get(), write_to_descriptor, &descriptor);
    }
    // Cairo and fontconfig keep font caches for the life of the process;
    // dropping them here keeps leak checkers quiet.
    cairo_debug_reset_static_data();
    // Comes after the cairo reset, as cairo's font caches hold fontconfig objects.
    FcFini();
    // Thrown only now, so the caches are dropped on failure as well. Part of the PNG may already
    // have reached the descriptor.
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(shown_path + ": cannot write the picture: " + cairo_status_to_string(status));
}

} // namespace quenvale
