// The program's icon as a PNG file: for the menu entry's icon theme (written
// at build time) and for the desktop's remote controls and notifications,
// which name a picture by its file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A PNG of size x size RGBA pixels, rows top first. FLTK 1.3 reads PNG but
// cannot write it, and the pictures are small, so this is a minimal
// encoder over zlib: 8 bits, no filter. Empty if zlib fails.
std::vector<uint8_t> encodePng(const std::vector<uint8_t>& rgba, int size);

// Writes `bytes` to `path` through a temporary file beside it renamed over
// it, so a reader never sees half a file. False (and nothing left behind)
// on any failure.
bool writeFileWhole(const std::string& path, const std::vector<uint8_t>& bytes);
