// SPDX-License-Identifier: MIT
#include "open_descriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <filesystem>
#include <vector>

namespace quenvale {
namespace {

bool closed_at_start[3] = {false, false, false};

// N when `path` is /proc/P/fd/N or /proc/P/task/T/fd/N with P this process
// (or "self", "thread-self"); -1 otherwise.
int proc_descriptor(const std::filesystem::path &path) {
    std::vector<std::string> parts;
    for (const auto &part : path) parts.push_back(part.string());
    const std::string pid = std::to_string(getpid());
    const auto number = [](const std::string &text) {
        int value = -1;
        const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
        return status == std::errc() && end == text.data() + text.size() && !text.empty() ? value : -1;
    };
    if (parts.size() < 5 || parts[0] != "/" || parts[1] != "proc") return -1;
    const bool ours = parts[2] == "self" || parts[2] == "thread-self" || parts[2] == pid;
    if (!ours) return -1;
    if (parts.size() == 5 && parts[3] == "fd") return number(parts[4]);
    if (parts.size() == 7 && parts[3] == "task" && number(parts[4]) >= 0 && parts[5] == "fd") return number(parts[6]);
    return -1;
}

} // namespace

void hold_closed_standard_descriptors() {
    for (int descriptor = 0; descriptor < 3; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        closed_at_start[descriptor] = true;
        // open() takes the lowest free number, which is this one.
        const int placeholder = open("/dev/null", O_RDWR);
        if (placeholder >= 0 && placeholder != descriptor) close(placeholder);
    }
}

bool was_closed(int standard_descriptor) {
    return standard_descriptor >= 0 && standard_descriptor < 3 && closed_at_start[standard_descriptor];
}

const char *standard_stream_name(int standard_descriptor) {
    static const char *const names[] = {"standard input", "standard output", "standard error"};
    return standard_descriptor >= 0 && standard_descriptor < 3 ? names[standard_descriptor] : "a descriptor";
}

// Walks the name link by link, as the kernel would, but stops at the link
// that stands for a descriptor instead of following it to its file.
std::optional<int> descriptor_named(const std::string &name) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path path = fs::absolute(name, error).lexically_normal();
    if (error) return std::nullopt;
    for (int hops = 0; hops < 40; ++hops) {
        if (const int descriptor = proc_descriptor(path); descriptor >= 0) return descriptor;
        // The first part of the path that is a link, and what it points to.
        fs::path prefix;
        bool followed = false;
        for (auto part = path.begin(); part != path.end(); ++part) {
            prefix /= *part;
            struct stat status {};
            if (lstat(prefix.c_str(), &status) != 0) return std::nullopt;
            if (!S_ISLNK(status.st_mode)) continue;
            char target[PATH_MAX];
            const ssize_t length = readlink(prefix.c_str(), target, sizeof target - 1);
            if (length <= 0) return std::nullopt;
            fs::path rest;
            for (auto after = std::next(part); after != path.end(); ++after) rest /= *after;
            path = prefix.parent_path() / fs::path(std::string(target, static_cast<std::size_t>(length)));
            if (!rest.empty()) path /= rest;
            path = path.lexically_normal();
            followed = true;
            break;
        }
        if (!followed) return std::nullopt;
    }
    return std::nullopt;
}

} // namespace quenvale
