// SPDX-License-Identifier: MIT
// A file that appears under its name complete or not at all: written as a
// hidden temporary file in the same folder and renamed over the name only
// when commit() has flushed and closed it. Until then an existing file of
// that name stays exactly as it was; without commit() the temporary goes.
#pragma once

#include <string>

namespace quenvale {

class AtomicFile {
public:
    // Creates the temporary file; throws std::runtime_error naming `path`
    // when it is a folder or its folder takes no new file.
    explicit AtomicFile(const std::string &path);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    int descriptor() const { return descriptor_; }
    const std::string &path() const { return path_; }

    // Flushes, closes and renames the temporary over `path`.
    void commit();

private:
    std::string path_;
    std::string temporary_;
    int descriptor_;
    bool committed_ = false;
};

} // namespace quenvale
