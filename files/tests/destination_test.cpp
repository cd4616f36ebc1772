// SPDX-License-Identifier: MIT
// Where OUTPUT goes: streams written in place, links followed, other kinds
// refused; replaced files keep permissions and owner; names up to the limit.
#include "audio_fixture.h"
#include "command.h"
#include "reference_output.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

namespace {

constexpr int rate = 44100;
constexpr int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
const std::vector<int16_t> signal_in = test_signal(30000, 2);

void arrange(const scratch_folder &folder) { write_audio(folder.path("in.wav"), signal_in, 2, rate, wav16); }

// Uses lstat, so a symbolic link is reported as itself and not as its target; the link test
// depends on that. On failure the test is marked failed and the zeroed status returned, whose mode
// matches no file type.
struct stat status_of(const std::string &path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status;
}

TEST(Destination, FifoReceivesTheStreamInPlace) {
    scratch_folder folder;
    arrange(folder);
    ASSERT_EQ(mkfifo(folder.path("out.fifo").c_str(), 0600), 0);
    // The reader needs a thread of its own: opening a FIFO blocks until the other end is opened
    // too, so reading after the run would leave the command waiting for ever.
    auto reader = std::async(std::launch::async, [&] { return read_bytes(folder.path("out.fifo")); });
    const command_result result = run_quenvale({folder.path("in.wav"), folder.path("out.fifo")});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // get() waits until the reader has seen the end of the stream. The bytes then go to a regular
    // file because read_audio takes a path.
    write_bytes(folder.path("got.wav"), reader.get());
    // Had the command renamed a finished file into place, a regular file would stand here.
    EXPECT_TRUE(S_ISFIFO(status_of(folder.path("out.fifo")).st_mode));
    EXPECT_EQ(read_audio(folder.path("got.wav")).samples, library_render(signal_in));
}

// A format that cannot stream is refused before the open of a FIFO, which
// would wait for a reader; none comes here (timeout only ends a hang).
TEST(Destination, FifoIsRefusedAFormatThatCannotStreamWithoutWaiting) {
    scratch_folder folder;
    arrange(folder);
    ASSERT_EQ(mkfifo(folder.path("out.w64").c_str(), 0600), 0);
    const command_result result = run_shell("timeout 600 \"$QUENVALE\" in.wav out.w64", folder.root());
    // On a hang timeout itself would exit with 124, so the 2 can only be the command's own
    // refusal.
    EXPECT_EQ(result.exit_code, 2) << result.err;
    EXPECT_NE(result.err.find("W64"), std::string::npos) << result.err;
}

TEST(Destination, ProcessSubstitutionReceivesTheStream) {
    scratch_folder folder;
    arrange(folder);
    // Bash sets $! to the process behind >(...), so the wait lasts until cat has finished got.wav;
    // without it the file could be read half written. The && keeps a failure of the command as the
    // script's status.
    const command_result result = run_quenvale(
        {"-c", "\"$QUENVALE\" in.wav >(cat > got.wav) && wait $!"},
        [&] {
            setenv("QUENVALE", cli_path().c_str(), 1);
            if (chdir(folder.root().c_str()) != 0) _exit(126);
        },
        {}, "/bin/bash");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(read_audio(folder.path("got.wav")).samples, library_render(signal_in));
}

// Device nodes of the test's own, in its own folder: the null and full
// devices, and a block device that is refused without being opened.
TEST(Destination, DevicesAreWrittenThroughOrRefusedNeverReplaced) {
    if (geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
    scratch_folder folder;
    arrange(folder);
    ASSERT_EQ(mknod(folder.path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(mknod(folder.path("full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);

    const command_result to_null = run_quenvale({folder.path("in.wav"), folder.path("null")});
    EXPECT_EQ(to_null.exit_code, 0) << to_null.err;
    EXPECT_TRUE(S_ISCHR(status_of(folder.path("null")).st_mode));

    // The full device accepts the open and fails each write with ENOSPC, so this reaches the write
    // error and not a refusal at the start.
    const command_result to_full = run_quenvale({folder.path("in.wav"), folder.path("full")});
    EXPECT_EQ(to_full.exit_code, 1);
    // rfind with position 0 can match only at the very start, so this asks whether the message
    // begins with the text.
    EXPECT_EQ(to_full.err.rfind("quenvale: " + folder.path("full") + ": cannot write: No space left on device", 0), 0u)
        << to_full.err;
    EXPECT_TRUE(S_ISCHR(status_of(folder.path("full")).st_mode));

    // A stream that could not be written whole takes the picture with it.
    const command_result with_plot =
        run_quenvale({"--plot", folder.path("full.png"), folder.path("in.wav"), folder.path("full")});
    EXPECT_EQ(with_plot.exit_code, 1);
    EXPECT_FALSE(std::filesystem::exists(folder.path("full.png")));

    ASSERT_EQ(mknod(folder.path("disk").c_str(), S_IFBLK | 0600, makedev(7, 0)), 0);
    const command_result to_disk = run_quenvale({folder.path("in.wav"), folder.path("disk")});
    EXPECT_EQ(to_disk.exit_code, 1);
    EXPECT_EQ(to_disk.err, "quenvale: " + folder.path("disk") + ": is a block device; not writing there\n");
    EXPECT_TRUE(S_ISBLK(status_of(folder.path("disk")).st_mode));

    // Standard output is the full device here, so printing plain text has to report the failed
    // write too, and not exit with 0.
    const command_result params = run_quenvale({"--params"}, [&] {
        const int full = open(folder.path("full").c_str(), O_WRONLY);
        dup2(full, STDOUT_FILENO);
    });
    EXPECT_EQ(params.exit_code, 1);
    EXPECT_EQ(params.err, "quenvale: cannot write to standard output: No space left on device\n");
}

// The file the link points to is replaced in its own folder; the link stays.
TEST(Destination, SymbolicLinkIsFollowed) {
    scratch_folder folder;
    arrange(folder);
    std::filesystem::create_directory(folder.path("takes"));
    write_audio(folder.path("takes/old.wav"), test_signal(10, 2, 7), 2, rate, wav16);
    // The target is relative to the folder that holds the link, not to the directory the command
    // runs in, so it must be resolved from there.
    std::filesystem::create_symlink("takes/old.wav", folder.path("link.wav"));
    const command_result result = run_quenvale({folder.path("in.wav"), folder.path("link.wav")});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_TRUE(S_ISLNK(status_of(folder.path("link.wav")).st_mode));
    EXPECT_EQ(read_audio(folder.path("takes/old.wav")).samples, library_render(signal_in));
    std::string names;
    for (const auto &[name, bytes] : folder.snapshot()) names += name + " ";
    // The exact list shows that no temporary file stayed behind in either folder.
    EXPECT_EQ(names, "in.wav link.wav takes takes/old.wav ");
}

struct refused_case {
    const char *name;
    const char *says;
    std::function<void(const scratch_folder &)> make_out; // makes "out"
};

void PrintTo(const refused_case &c, std::ostream *out) { *out << c.name; }

class RefusedDestination : public ::testing::TestWithParam<refused_case> {};

TEST_P(RefusedDestination, ExitsOneAndChangesNothing) {
    scratch_folder folder;
    arrange(folder);
    // Comes before the snapshot, so that what it makes counts as the state to be kept.
    GetParam().make_out(folder);
    const auto before = folder.snapshot();
    const command_result result = run_quenvale({folder.path("in.wav"), folder.path("out")});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err.rfind("quenvale: " + folder.path("out") + ": " + GetParam().says, 0), 0u) << result.err;
    EXPECT_EQ(folder.snapshot(), before);
}

// Each text is only the beginning of the message after the path, and the test compares no further.
const refused_case refused[] = {
    {"dangling_link", "is a dangling symbolic link",
     [](const scratch_folder &f) { std::filesystem::create_symlink("nowhere.wav", f.path("out")); }},
    {"link_to_a_folder", "is a folder",
     [](const scratch_folder &f) {
         std::filesystem::create_directory(f.path("box"));
         std::filesystem::create_symlink("box", f.path("out"));
     }},
    {"socket", "is a socket",
     [](const scratch_folder &f) {
         const int server = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::snprintf(address.sun_path, sizeof address.sun_path, "%s", f.path("out").c_str());
         // bind creates the socket's node in the folder, and closing the descriptor does not
         // remove it, so "out" is still a socket when the command runs.
         ASSERT_EQ(bind(server, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
         close(server);
     }},
};

INSTANTIATE_TEST_SUITE_P(Kinds, RefusedDestination, ::testing::ValuesIn(refused),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ReplacedFile, KeepsPermissionBitsWithoutSetuidAndSetgid) {
    struct mode_case {
        mode_t before, after;
    };
    // Setuid (04000) and setgid (02000) go, the rest stays: 06777 becomes 0777, while 01644 keeps
    // its sticky bit. The 0600 row shows that a private file is not opened to others by being
    // replaced.
    for (const mode_case mode : {mode_case{04755, 0755}, mode_case{02750, 0750}, mode_case{06777, 0777},
                                 mode_case{0600, 0600}, mode_case{01644, 01644}}) {
        scratch_folder folder;
        arrange(folder);
        write_audio(folder.path("out.wav"), test_signal(10, 2, 7), 2, rate, wav16);
        // Set by chmod because the umask does not apply to it, so the file has exactly the mode of
        // the row.
        ASSERT_EQ(chmod(folder.path("out.wav").c_str(), mode.before), 0);
        const command_result result = run_quenvale({folder.path("in.wav"), folder.path("out.wav")});
        ASSERT_EQ(result.exit_code, 0) << result.err;
        // The mask drops the file type bits and leaves the twelve that chmod sets.
        EXPECT_EQ(status_of(folder.path("out.wav")).st_mode & 07777, mode.after) << std::oct << mode.before;
    }
}

TEST(ReplacedFile, KeepsItsOwnerAndGroupWhenRootReplacesIt) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can hand a file to another user";
    scratch_folder folder;
    arrange(folder);
    write_audio(folder.path("out.wav"), test_signal(10, 2, 7), 2, rate, wav16);
    // Any id but root's would do: a file newly made by root belongs to 0, so the checks below fail
    // unless the owner and group are handed over.
    ASSERT_EQ(chown(folder.path("out.wav").c_str(), 65534, 65534), 0);
    const command_result result = run_quenvale({folder.path("in.wav"), folder.path("out.wav")});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(status_of(folder.path("out.wav")).st_uid, 65534u);
    EXPECT_EQ(status_of(folder.path("out.wav")).st_gid, 65534u);
}

// The hidden name is short whatever OUTPUT's length.
TEST(ReplacedFile, NameAtTheFileSystemsLimit) {
    scratch_folder folder;
    arrange(folder);
    // With the common limit of 255 this is 251 letters and ".wav". A temporary name made by adding
    // even one character to it would be refused as too long.
    const std::string name =
        std::string(static_cast<std::size_t>(pathconf(folder.root().c_str(), _PC_NAME_MAX)) - 4, 'n') + ".wav";
    for (int run = 0; run < 2; ++run) { // a new file, then its replacement
        const command_result result = run_quenvale({folder.path("in.wav"), folder.path(name)});
        ASSERT_EQ(result.exit_code, 0) << result.err;
    }
    EXPECT_EQ(read_audio(folder.path(name)).samples, library_render(signal_in));
    // Just in.wav and the long name: the second run replaced the first one's file and left nothing
    // beside it.
    EXPECT_EQ(folder.snapshot().size(), 2u);
}

} // namespace
