// A minimal PNG writer (see png.h) and a whole-file write.
#include "platform/ui/png.h"

#include <zlib.h>

#include <cstdio>

namespace {

using Bytes = std::vector<uint8_t>;

// Appends v as four bytes, most significant first, the byte order PNG uses for lengths, sizes and
// CRCs.
void put32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

// The CRC-32 covers the type and body but not the length, which is why start is taken after the
// length is written.
void chunk(Bytes& out, const char type[4], const Bytes& body) {
    put32(out, uint32_t(body.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    put32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

} // namespace

std::vector<uint8_t> encodePng(const std::vector<uint8_t>& rgba, int size) {
    // Each row: filter type 0, then the pixels.
    Bytes raw;
    // Each row holds one filter byte plus size * 4 pixel bytes; at 54 pixels that is 54 * 217 =
    // 11718 bytes.
    raw.reserve(size_t(size) * (size_t(size) * 4 + 1));
    for (int y = 0; y < size; ++y) {
        raw.push_back(0);
        const uint8_t* row = &rgba[size_t(y) * size * 4];
        raw.insert(raw.end(), row, row + size_t(size) * 4);
    }
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put32(header, uint32_t(size));
    put32(header, uint32_t(size));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, no filter, no interlace
    chunk(out, "IHDR", header);
    // compressBound is the largest output compress2 can give for this input; zSize comes back as
    // the real length.
    Bytes z(compressBound(uLong(raw.size())));
    uLongf zSize = uLongf(z.size());
    if (compress2(z.data(), &zSize, raw.data(), uLong(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    z.resize(zSize);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}

bool writeFileWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The temporary sits beside the target so that rename replaces it on the same file system.
    std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose runs even after a short write, and its own failure also counts.
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}
