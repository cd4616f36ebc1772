// SPDX-License-Identifier: MIT
#include "input/vorbis_input.h"

#include <algorithm>
#include <stdexcept>

namespace quenvale {
namespace {

// Decodes Ogg Vorbis from front to back into interleaved floats, pulling bytes through the input's
// own libsndfile callbacks. The constructor takes rate, channels and serial number from the first
// link, and read compares the current link with them as it goes. A change of serial number is what
// tells a link boundary from damage. The decoder keeps a pointer to the input, so the input must
// outlive it.
const char *const damaged = "is damaged or cut short (Ogg)";

// Follows fread: the result counts whole items, not bytes, hence the division, and a zero size
// must return before it.
std::size_t read_bytes(void *destination, std::size_t size, std::size_t count, void *bytes) {
    if (size == 0) return 0;
    return static_cast<std::size_t>(
               input_bytes::callbacks.read(destination, static_cast<sf_count_t>(size * count), bytes)) /
           size;
}

long tell_bytes(void *bytes) { return static_cast<long>(input_bytes::callbacks.tell(bytes)); }

// No seek: the stream is read forward only, whatever it comes from.
const ov_callbacks forward_only = {read_bytes, nullptr, nullptr, tell_bytes};

std::string channel_count(int channels) {
    return std::to_string(channels) + (channels == 1 ? " channel" : " channels");
}

} // namespace

vorbis_input::vorbis_input(input_bytes &bytes) {
    if (ov_open_callbacks(&bytes, &file_, nullptr, 0, forward_only) != 0) throw std::runtime_error(damaged);
    const vorbis_info *info = ov_info(&file_, -1);
    rate_ = static_cast<int>(info->rate);
    channels_ = info->channels;
    serial_ = ov_serialnumber(&file_, -1);
}

vorbis_input::~vorbis_input() { ov_clear(&file_); }

int32_t vorbis_input::read(float *interleaved, int32_t frames) {
    int32_t done = 0;
    while (done < frames) {
        float **channels = nullptr;
        int unused_link = 0;
        const long got = ov_read_float(&file_, &channels, frames - done, &unused_link);
        // libvorbisfile reports a hole where one link ends and the next
        // begins, as well as where a page is damaged or missing: only
        // another link after it tells them apart.
        if (got == OV_HOLE && !after_hole_) {
            after_hole_ = true;
            // The loop condition still holds, so the next read settles the hole within this call.
            continue;
        }
        if (got < 0 || (got == 0 && after_hole_)) throw std::runtime_error(damaged);
        if (got == 0) break;
        const long serial = ov_serialnumber(&file_, -1);
        if (after_hole_ && serial == serial_) throw std::runtime_error(damaged);
        after_hole_ = false;
        if (serial != serial_) {
            serial_ = serial;
            ++link_;
        }
        const vorbis_info *info = ov_info(&file_, -1);
        // Checked before copying, since the caller's buffer is laid out for the first link's
        // channel count.
        if (info->rate != rate_ || info->channels != channels_)
            throw std::runtime_error("is a chained Ogg whose link " + std::to_string(link_) + " has " +
                                     channel_count(info->channels) + " at " + std::to_string(info->rate) +
                                     " Hz, the first " + channel_count(channels_) + " at " + std::to_string(rate_) +
                                     " Hz; its links must share both");
        // The decoder returns one array per channel. In stereo with 100 frames done, frame 2 of
        // channel 1 lands at (100 + 2) * 2 + 1 = 205.
        for (long frame = 0; frame < got; ++frame)
            for (int channel = 0; channel < channels_; ++channel)
                interleaved[(done + frame) * channels_ + channel] = channels[channel][frame];
        done += static_cast<int32_t>(got);
    }
    return done;
}

} // namespace quenvale
