// SPDX-License-Identifier: MIT
// The page's FLAC reader: libFLAC's stream decoder, built to WebAssembly,
// behind a few calls that hand the page 16-bit samples exactly as the
// quenvale command narrows FLAC's integers (the top 16 bits of deeper
// samples, shorter ones moved up). The page feeds the file's bytes through
// the one import, flac_read, and takes the samples a piece at a time, so the
// module's memory stays small whatever the file's length.
#include <FLAC/stream_decoder.h>

#include <stdint.h>
#include <stdlib.h>

#define EXPORT(name) __attribute__((export_name(#name)))

// Copies up to `wanted` bytes of the file into `buffer`; 0 at its end.
__attribute__((import_module("env"), import_name("flac_read"))) size_t flac_read(FLAC__byte *buffer, size_t wanted);

// What flac_step returns; the errors are libFLAC's, plus the ones of our own.
enum step_result {
    step_more = 0,
    step_end = 1,
    step_lost_sync = -1,
    step_bad_header = -2,
    step_crc_mismatch = -3,
    step_unparseable = -4,
    step_out_of_memory = -5,
    step_failed = -6,
    step_not_streaminfo_shape = -7, // a frame whose channels or depth differ from the stream's
};

static struct {
    FLAC__StreamDecoder *decoder;
    int error;
    unsigned channels, bits, rate;
    double total_frames; // 0 when the stream does not say
    double frames_decoded;
    int16_t *samples; // interleaved, waiting for the page
    size_t frames_held, capacity;
} state;

static FLAC__StreamDecoderReadStatus on_read(const FLAC__StreamDecoder *decoder, FLAC__byte buffer[], size_t *bytes,
                                             void *data) {
    (void)decoder;
    (void)data;
    *bytes = flac_read(buffer, *bytes);
    return *bytes == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

static int16_t narrow(FLAC__int32 sample, unsigned bits) {
    return (int16_t)(bits >= 16 ? sample >> (bits - 16) : sample * (1 << (16 - bits)));
}

static FLAC__StreamDecoderWriteStatus on_write(const FLAC__StreamDecoder *decoder, const FLAC__Frame *frame,
                                               const FLAC__int32 *const buffer[], void *data) {
    (void)decoder;
    (void)data;
    const unsigned channels = frame->header.channels;
    const unsigned bits = frame->header.bits_per_sample;
    const size_t frames = frame->header.blocksize;
    if (channels != state.channels || bits != state.bits) {
        state.error = step_not_streaminfo_shape;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    if (state.frames_held + frames > state.capacity) {
        const size_t capacity = 2 * (state.frames_held + frames);
        int16_t *grown = realloc(state.samples, capacity * channels * sizeof *grown);
        if (!grown) {
            state.error = step_out_of_memory;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }
        state.samples = grown;
        state.capacity = capacity;
    }
    int16_t *out = state.samples + state.frames_held * channels;
    for (size_t i = 0; i < frames; ++i)
        for (unsigned c = 0; c < channels; ++c) *out++ = narrow(buffer[c][i], bits);
    state.frames_held += frames;
    state.frames_decoded += (double)frames;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

static void on_metadata(const FLAC__StreamDecoder *decoder, const FLAC__StreamMetadata *metadata, void *data) {
    (void)decoder;
    (void)data;
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO) return;
    state.channels = metadata->data.stream_info.channels;
    state.bits = metadata->data.stream_info.bits_per_sample;
    state.rate = metadata->data.stream_info.sample_rate;
    state.total_frames = (double)metadata->data.stream_info.total_samples;
}

// The first fault is the one that counts: libFLAC would resynchronise and
// go on, leaving the audio after it shifted in time.
static void on_error(const FLAC__StreamDecoder *decoder, FLAC__StreamDecoderErrorStatus status, void *data) {
    (void)decoder;
    (void)data;
    if (state.error) return;
    switch (status) {
    case FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC: state.error = step_lost_sync; break;
    case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER: state.error = step_bad_header; break;
    case FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH: state.error = step_crc_mismatch; break;
    default: state.error = step_unparseable; break;
    }
}

EXPORT(flac_close) void flac_close(void) {
    if (state.decoder) FLAC__stream_decoder_delete(state.decoder);
    free(state.samples);
    state.decoder = NULL;
    state.samples = NULL;
    state.error = 0;
    state.channels = state.bits = state.rate = 0;
    state.total_frames = state.frames_decoded = 0;
    state.frames_held = state.capacity = 0;
}

// Reads the metadata: 0, or a step_result error.
EXPORT(flac_open) int flac_open(void) {
    flac_close();
    state.decoder = FLAC__stream_decoder_new();
    if (!state.decoder) return step_out_of_memory;
    if (FLAC__stream_decoder_init_stream(state.decoder, on_read, NULL, NULL, NULL, NULL, on_write, on_metadata,
                                         on_error, NULL) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return step_failed;
    if (!FLAC__stream_decoder_process_until_end_of_metadata(state.decoder))
        return state.error ? state.error : step_failed;
    if (state.error) return state.error;
    return state.channels ? 0 : step_failed;
}

// Decodes frames until at least `frames` wait for the page, or the stream
// ends: a step_result.
EXPORT(flac_step) int flac_step(size_t frames) {
    while (state.frames_held < frames) {
        const FLAC__bool ok = FLAC__stream_decoder_process_single(state.decoder);
        if (state.error) return state.error;
        if (!ok) return step_failed;
        if (FLAC__stream_decoder_get_state(state.decoder) == FLAC__STREAM_DECODER_END_OF_STREAM) return step_end;
    }
    return step_more;
}

EXPORT(flac_channels) unsigned flac_channels(void) { return state.channels; }
EXPORT(flac_bits) unsigned flac_bits(void) { return state.bits; }
EXPORT(flac_rate) unsigned flac_rate(void) { return state.rate; }
EXPORT(flac_total_frames) double flac_total_frames(void) { return state.total_frames; }
EXPORT(flac_frames_decoded) double flac_frames_decoded(void) { return state.frames_decoded; }
EXPORT(flac_samples) const int16_t *flac_samples(void) { return state.samples; }
EXPORT(flac_frames_held) size_t flac_frames_held(void) { return state.frames_held; }
// The page has copied what was held.
EXPORT(flac_taken) void flac_taken(void) { state.frames_held = 0; }
