// SPDX-License-Identifier: MIT
#include "output/output_types.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace quenvale {
namespace {

// A table ties each --type name to a libsndfile format, and the functions below answer from it or
// from the format's own bits. Name lookup turns text into a format; the choice for a length may
// then turn WAV into RF64; the two refusal functions return a message, or an empty string when the
// output can go ahead. Nothing here opens a file or throws a refusal itself, so the caller has to
// act on a message that is not empty. The table is constant, so calls share no changing state.
struct output_type {
    const char *name;
    int format;
    const char *title; // as messages name it
    // A stream's header is written before the length is known; these
    // formats say "up to the end" then, or need no sizes, and the others
    // cannot (W64, AIFF and CAF need their sizes). WAV and RF64 go to a
    // stream as RF64 with a size so large that every reader reads on.
    bool streams;
};

// The Ogg and MP3 rows leave this out because their subtype names the codec, which is what
// format_refusal picks the rate list by.
constexpr int pcm16 = SF_FORMAT_PCM_16;

// Names must be in lower case, since format_for_type lowers only what the user typed. Row order is
// the order in which messages list the names, and rows with the same format need the same title,
// because by_format stops at the first.
const output_type types[] = {
    {"wav", SF_FORMAT_WAV | pcm16, "WAV", true},
    {"rf64", SF_FORMAT_RF64 | pcm16, "RF64", true},
    {"w64", SF_FORMAT_W64 | pcm16, "W64", false},
    {"aiff", SF_FORMAT_AIFF | pcm16, "AIFF", false},
    {"aif", SF_FORMAT_AIFF | pcm16, "AIFF", false},
    {"aifc", SF_FORMAT_AIFF | pcm16, "AIFF", false},
    {"au", SF_FORMAT_AU | pcm16, "AU", true},
    {"snd", SF_FORMAT_AU | pcm16, "AU", true},
    {"caf", SF_FORMAT_CAF | pcm16, "CAF", false},
    {"flac", SF_FORMAT_FLAC | pcm16, "FLAC", true},
    {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "Ogg Vorbis", true},
    {"oga", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "Ogg Vorbis", true},
    {"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, "Opus", true},
    {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, "MP3", true},
};

// The rates the codecs take; every other format takes any rate.
const std::vector<int> opus_rates = {8000, 12000, 16000, 24000, 48000};
constexpr int max_vorbis_rate = 200000;
const std::vector<int> mp3_rates = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

// Compares the whole value, subtype included, so WAV with another sample format than 16-bit finds
// no row. Callers must handle nullptr.
const output_type *by_format(int format) {
    for (const output_type &type : types)
        if (type.format == format) return &type;
    return nullptr;
}

// Three rates 8000, 12000 and 16000 give "8000, 12000 or 16000 Hz"; a single rate gets no
// separator.
std::string rate_list(const std::vector<int> &rates) {
    std::string text;
    for (std::size_t i = 0; i < rates.size(); ++i)
        text += (i == 0 ? "" : i + 1 == rates.size() ? " or " : ", ") + std::to_string(rates[i]);
    return text + " Hz";
}

std::string names(bool streaming_only) {
    std::string text;
    for (const output_type &type : types)
        if (!streaming_only || type.streams) text += (text.empty() ? "" : ", ") + std::string(type.name);
    return text;
}

} // namespace

std::optional<int> format_for_type(const std::string &name) {
    std::string lower = name;
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char holds for non-ASCII bytes on many platforms.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const output_type &type : types)
        if (lower == type.name) return type.format;
    return std::nullopt;
}

std::string type_names() { return names(false); }
std::string streaming_type_names() { return names(true); }

// At 4 bytes a frame, 1073740799 frames make 4294963196 bytes and stay WAV; one more makes
// 4294963200, over the limit of 4294963199, and becomes RF64. Formats other than WAV pass through
// unchanged.
written_format format_for_length(int format, std::optional<int64_t> frames, bool stream) {
    if ((format & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAV) return {format, false, frames};
    const int rf64 = SF_FORMAT_RF64 | (format & SF_FORMAT_SUBMASK);
    if (frames && static_cast<uint64_t>(*frames) * 4 > max_32_bit_audio_bytes) return {rf64, false, frames};
    // A stream's header cannot be changed afterwards, so RF64 is chosen at once; a file starts as
    // WAV with rf64_when_large set, and the choice waits until its size is known.
    if (!frames) return stream ? written_format{rf64} : written_format{format, true};
    return {format, false, frames};
}

// WAV has no limit here because format_for_length already deals with long ones by way of RF64.
std::optional<uint64_t> audio_byte_limit(int format) {
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF) return max_32_bit_audio_bytes;
    return std::nullopt;
}

std::string length_refusal(int format, std::optional<int64_t> frames, const std::string &named) {
    const std::optional<uint64_t> limit = audio_byte_limit(format);
    if (!limit || !frames || static_cast<uint64_t>(*frames) * 4 <= *limit) return "";
    const output_type *type = by_format(format);
    return named + ": " + (type ? type->title : std::string("this format")) + " holds at most " +
           std::to_string(*limit) + " bytes of audio, and the input has " + std::to_string(*frames * 4) +
           "; choose another format (w64, rf64, caf or flac hold any length)";
}

// The codec's rate rules come before the general libsndfile check, so that the user reads which
// rates would work and not just that this one fails.
std::string format_refusal(int format, int sample_rate, bool stream, const std::string &named) {
    const output_type *type = by_format(format);
    const std::string title = type ? type->title : "this format";
    const int subtype = format & SF_FORMAT_SUBMASK;
    const std::vector<int> *rates = subtype == SF_FORMAT_OPUS             ? &opus_rates
                                    : subtype == SF_FORMAT_MPEG_LAYER_III ? &mp3_rates
                                                                          : nullptr;
    const std::string input_rate =
        ", and the input is " + std::to_string(sample_rate) + " Hz; resample it first, or choose another format";
    if (rates && std::find(rates->begin(), rates->end(), sample_rate) == rates->end())
        return named + ": " + title + " takes only " + rate_list(*rates) + input_rate;
    // libvorbis's encoder has settings up to 200 kHz; a FLAC frame names its
    // rate in Hz up to 65535, or in tens of Hz up to 655350.
    if (subtype == SF_FORMAT_VORBIS && sample_rate > max_vorbis_rate)
        return named + ": " + title + " takes at most " + std::to_string(max_vorbis_rate) + " Hz" + input_rate;
    // 65535 and 96000 pass, while 88201 is refused for not being a multiple of 10.
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC && sample_rate > 65535 &&
        (sample_rate % 10 != 0 || sample_rate > 655350))
        return named + ": " + title + " takes up to 65535 Hz, or a multiple of 10 Hz up to 655350 Hz" + input_rate;
    SF_INFO probe{};
    probe.channels = 2;
    probe.samplerate = sample_rate;
    probe.format = format;
    if (!sf_format_check(&probe))
        return named + ": " + title + " cannot hold 16-bit stereo at " + std::to_string(sample_rate) + " Hz";
    // A format without a row counts as one that cannot stream.
    if (stream && !(type && type->streams))
        return named + ": " + title + " cannot go through a pipe and be read back whole; the formats that can are " +
               streaming_type_names();
    return "";
}

} // namespace quenvale
