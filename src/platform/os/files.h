// Whole-file reading, crash-safe whole-file writing, and the title log's
// shared additions: several copies of the program may log to one file.
#pragma once

#include <chrono>
#include <string>
#include <vector>

enum class ReadStatus {
    Ok,         // `bytes` holds the whole file
    Missing,    // no such file
    Directory,  // the name is that of a directory
    Unreadable, // something is there but cannot be read (no right, a loop, not a plain file)
};

struct FileRead {
    ReadStatus status = ReadStatus::Missing;
    std::string bytes;
};

// Reads the whole file. Never blocks on a FIFO or a device: only a regular
// file is read.
FileRead readWholeFile(const std::string& path);

// Replaces the file's content with `bytes` so that the file is, at every
// moment, either the old one or the new one: the text goes to a temporary
// file in the same folder, which is flushed to disk and renamed over the old
// one. The folder is created when missing. On any failure the temporary file
// is removed, the old file stays as it was, and false is returned. A
// symbolic link is written through (its target is replaced), and an existing
// file keeps its permission bits.
bool saveWholeFile(const std::string& path, const std::string& bytes);

// The lock every copy of the program takes around a change of the log file
// at `path`: an advisory lock (flock) on this file beside it. The log itself
// is replaced at every save, and a lock on a file that has been renamed over
// guards nothing; the lock file stays, and a lock dies with its process.
std::string logLockPath(const std::string& path);

enum class AppendResult {
    Written, // the file holds the lines now
    Busy,    // another process held the lock all the while: nothing changed
    Failed,  // the file could not be read or written: nothing changed
};

// Adds `lines` at the end of the log file at `path` as it is on disk at that
// moment: under the lock (waited for at most `lockWait`), the file is read
// whole, written back in the file form of text.h (every byte of it kept,
// its breaks made CR LF) with the lines after it, each + CR LF, by
// saveWholeFile. A missing file is created, unless there is nothing to add.
// A file that is there but cannot be read is left alone. Where locks are
// not to be had at all (a file system without them) it goes on unlocked.
AppendResult appendLinesToFile(const std::string& path, const std::vector<std::string>& lines,
                               std::chrono::milliseconds lockWait);
