// SPDX-License-Identifier: MIT
// libFuzzer target: the command's input path, from any bytes to 16-bit stereo
// frames, through the header readers and libsndfile exactly as a file and as
// a pipe are read. The same bytes are read both ways; they must give the same
// frames or both be refused with an error, and where the header states an
// exact length, that is what is read. Anything else that escapes (a crash, a
// sanitizer report, an exception other than a refusal) is a fault.
#include "input/input_audio.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// So much is compared; a tiny compressed input may decode to far more.
constexpr std::size_t max_compared_frames = std::size_t{1} << 20;
constexpr int32_t block_frames = 4096;

class never_stop final : public quenvale::interruption {
public:
    bool requested() const override { return false; }
};

struct reading {
    bool refused = false;
    std::string refusal;
    std::vector<int16_t> stereo;
    bool whole = true; // read to the end, not cut at max_compared_frames
};

void expect(bool holds, const std::string &what) {
    if (holds) return;
    std::fprintf(stderr, "quenvale input fuzzer: %s\n", what.c_str());
    std::abort();
}

// Reads everything `descriptor` gives as the command reads an input.
reading read_all(int descriptor, const char *shown) {
    const never_stop stop;
    reading result;
    try {
        quenvale::input_audio input(descriptor, shown, stop);
        const std::optional<int64_t> declared = input.exact_frames();
        std::vector<int16_t> block(2 * block_frames);
        for (;;) {
            if (result.stereo.size() >= 2 * max_compared_frames) {
                result.whole = false;
                break;
            }
            const int32_t got = input.read_stereo(block.data(), block_frames);
            expect(got >= 0 && got <= block_frames, "a read gave a frame count out of range");
            if (got == 0) break;
            result.stereo.insert(result.stereo.end(), block.begin(), block.begin() + 2 * got);
        }
        const auto frames = static_cast<int64_t>(result.stereo.size() / 2);
        if (declared && result.whole)
            expect(frames == *declared, std::string(shown) + ": read " + std::to_string(frames) +
                                            " frames, the header declares " + std::to_string(*declared));
        if (declared) expect(frames <= *declared, std::string(shown) + ": more frames than the header declares");
    } catch (const std::runtime_error &refusal) {
        result.refused = true;
        result.refusal = refusal.what();
        result.stereo.clear();
    }
    return result;
}

reading read_as_file(const uint8_t *data, std::size_t size) {
    const int descriptor = memfd_create("quenvale-input-fuzz", MFD_CLOEXEC);
    expect(descriptor >= 0, "memfd_create failed");
    for (std::size_t done = 0; done < size;) {
        const ssize_t wrote = write(descriptor, data + done, size - done);
        expect(wrote > 0, "cannot write the memory file");
        done += static_cast<std::size_t>(wrote);
    }
    reading result = read_all(descriptor, "file");
    close(descriptor);
    return result;
}

// The writer stops at the first failed write: the reader may refuse, and
// close its end, before it has taken everything.
reading read_as_pipe(const uint8_t *data, std::size_t size) {
    int ends[2];
    expect(pipe2(ends, O_CLOEXEC) == 0, "pipe2 failed");
    std::thread writer([&] {
        for (std::size_t done = 0; done < size;) {
            const ssize_t wrote = write(ends[1], data + done, size - done);
            if (wrote <= 0) break;
            done += static_cast<std::size_t>(wrote);
        }
        close(ends[1]);
    });
    reading result = read_all(ends[0], "pipe");
    close(ends[0]);
    writer.join();
    return result;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // A write to a pipe whose reader has gone must fail, not end the fuzzer.
    std::signal(SIGPIPE, SIG_IGN);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    const reading file = read_as_file(data, size);
    const reading pipe = read_as_pipe(data, size);
    // The one input that only a file can give: a length that a stream does not declare.
    if (!file.refused && pipe.refused && pipe.refusal.ends_with("it can be read as a file, not from a pipe")) return 0;
    if (file.refused != pipe.refused)
        expect(false, file.refused ? "the file is refused (" + file.refusal + "), the pipe read"
                                   : "the pipe is refused (" + pipe.refusal + "), the file read");
    if (file.refused) return 0;
    const std::size_t compared = std::min(file.stereo.size(), pipe.stereo.size());
    // A whole reading holds fewer frames than are compared, a cut one as many or more.
    expect(file.whole == pipe.whole && (!file.whole || file.stereo.size() == pipe.stereo.size()),
           "the file gives " + std::to_string(file.stereo.size() / 2) + " frames, the pipe " +
               std::to_string(pipe.stereo.size() / 2));
    const auto differs = std::mismatch(file.stereo.begin(), file.stereo.begin() + static_cast<std::ptrdiff_t>(compared),
                                       pipe.stereo.begin());
    expect(differs.first == file.stereo.begin() + static_cast<std::ptrdiff_t>(compared),
           "the file and the pipe differ from sample " + std::to_string(differs.first - file.stereo.begin()) + " of " +
               std::to_string(compared));
    return 0;
}
