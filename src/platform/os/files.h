// Whole-file reading and crash-safe whole-file writing for the title log.
#pragma once

#include <string>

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
