// The station's audio: the MPEG audio frames of a file, kept back to back
// with tags and stray bytes dropped, so that looping it never splits a frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace station {

// Length in bytes of the MPEG audio frame whose 4-byte header starts at `p`,
// or 0 when those bytes are not a valid frame header.
size_t mpeg_frame_length(const uint8_t* p);

// Keeps only the complete frames of `data`, in order; empty when none.
std::vector<uint8_t> extract_frames(const std::vector<uint8_t>& data);

// Reads `path` and extracts its frames; on failure the result is empty and
// `error` says why.
std::vector<uint8_t> load_mp3_frames(const std::string& path, std::string& error);

} // namespace station
