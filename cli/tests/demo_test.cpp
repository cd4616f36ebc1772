// SPDX-License-Identifier: MIT
// --demo: its three files, the same on every run, and all three or none.
#include "audio_fixture.h"
#include "command.h"
#include "png_check.h"
#include "reference_output.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Runs the command with --demo in scratch folders and judges it by exit code, printed text and
// file contents. The first test ties the files together: the samples of demo-in.wav, rendered
// through the library, must equal those of demo-out.wav, and a second run must repeat both WAV
// files byte for byte. The second test measures a good run and uses its largest file to pick a
// size limit that makes a later run fail.
TEST(Demo, WritesItsThreeFilesTheSameEveryTime) {
    scratch_folder folder;
    const command_result first = run_quenvale({"--demo", folder.path("first")});
    ASSERT_EQ(first.exit_code, 0) << first.err;
    for (const char *name : {"demo-in.wav", "demo-out.wav", "demo.png"})
        EXPECT_NE(first.out.find(folder.path("first/") + name), std::string::npos) << first.out;

    const decoded_audio input = read_audio(folder.path("first/demo-in.wav"));
    EXPECT_EQ(input.info.channels, 2);
    EXPECT_GE(input.info.frames, 2 * input.info.samplerate);
    EXPECT_EQ(read_audio(folder.path("first/demo-out.wav")).samples, library_render(input.samples));
    expect_png(folder.path("first/demo.png"));

    const command_result second = run_quenvale({"--demo", folder.path("second")});
    ASSERT_EQ(second.exit_code, 0) << second.err;
    for (const char *name : {"demo-in.wav", "demo-out.wav"})
        EXPECT_EQ(read_bytes(folder.path("second/") + name), read_bytes(folder.path("first/") + name)) << name;
}

// Limits under which the first file, or only the largest, cannot be written.
TEST(Demo, FailingPartWayKeepsAllThreeFilesAsTheyWere) {
    scratch_folder good, folder;
    ASSERT_EQ(run_quenvale({"--demo", good.root()}).exit_code, 0);
    std::size_t largest = 0;
    for (const auto &[name, bytes] : good.snapshot()) largest = std::max(largest, bytes.size());
    // Each old file holds its own name as its content, so a replaced, shortened or swapped file
    // shows up in the snapshot.
    for (const char *name : {"demo-in.wav", "demo-out.wav", "demo.png"}) write_bytes(folder.path(name), name);
    const auto before = folder.snapshot();
    for (const rlim_t limit_bytes : {rlim_t{100000}, rlim_t{largest - 1}}) {
        const command_result result = run_quenvale({"--demo", folder.root()}, [=] {
            // The limit is set in the child before exec, so the test process can still write its
            // own files. Going past it also raises SIGXFSZ, which ends a process by default, so
            // exit code 1 shows the command outlived the signal.
            const rlimit limit{limit_bytes, limit_bytes};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        EXPECT_EQ(result.exit_code, 1) << limit_bytes;
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.ends_with("; nothing was written\n")) << result.err;
        EXPECT_TRUE(folder.snapshot() == before) << "a demo file was changed";
    }
}

} // namespace
