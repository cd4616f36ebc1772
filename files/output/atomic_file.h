// SPDX-License-Identifier: MIT
// A regular file that appears under its name complete or not at all. The new
// content is written into an unnamed file in the same folder (O_TMPFILE), so
// that nothing is left behind whatever ends the process; only once it is
// complete and flushed is it linked under its name, or, when that name is
// taken, under a short hidden name that is at once renamed over it. Where the file system has no unnamed files, a
// hidden named one (".quenvale-XXXXXXXX") is used from the start. Until the rename an existing file of that name stays
// exactly as it was. The writer holds a lock on its file (an open file
// description's, F_OFD_SETLKW) for as long as it is open, which tells a hidden
// file still being written from one whose writer has gone.
#pragma once

#include "interruption.h"

#include <cstddef>
#include <initializer_list>
#include <string>

namespace quenvale {

class atomic_file {
public:
    // `path` names a regular file or none; a symbolic link is the caller's to
    // resolve. The replacement takes the old file's permission bits without
    // setuid and setgid, and its owner and group where the process may set
    // them. Throws std::runtime_error naming `path` when an existing file may
    // not be written or its folder takes no new file.
    explicit atomic_file(const std::string &path);
    ~atomic_file();
    atomic_file(const atomic_file &) = delete;
    atomic_file &operator=(const atomic_file &) = delete;

    const std::string &path() const { return path_; }
    // Readable and writable, at offset 0 when made.
    int descriptor() const { return descriptor_; }

    // Flushes the content to disk; nothing has a name yet.
    void prepare();
    // Puts the prepared file under `path`.
    void publish();
    // Flushes the folder, so that the new name survives a power cut.
    void flush_folder();

private:
    // Closes both descriptors and removes a hidden name not yet published.
    void release();

    std::string path_;
    std::string name_;      // within the folder
    std::string temporary_; // the hidden name, once it has one
    int folder_ = -1;
    bool can_sync_folder_ = true;
    int descriptor_ = -1;
    bool replaces_ = false; // `path` existed when the file was made
    bool named_ = false;
    bool published_ = false;
};

// Flushes every file, then publishes them inside `stop`'s while_publishing:
// a failure or a stop before the first name is given leaves every existing
// file as it was (a stop then throws interrupted). A stop during the renames
// is left for the caller to see, once everything is committed. The error
// says what was written.
void commit_together(std::initializer_list<atomic_file *> files, const interruption &stop);

// Removes the hidden files in `folder` whose writer has gone (killed, or its
// machine down, where no unnamed files could be made), never one whose
// writer still holds its lock. Returns how many it removed; a folder that
// cannot be listed has none.
std::size_t remove_abandoned_files(const std::string &folder);

} // namespace quenvale
