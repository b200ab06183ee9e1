// icon-png: writes the program's built-in icon as a PNG file for desktop
// menus, so the installed icon is always the picture the window shows.
// Usage: icon-png OUT.png [SIZE]
// SIZE (at least the icon's own 54 px) pads the icon with transparent pixels,
// centred, to one of the sizes icon themes look in; it is never scaled.
//
// FLTK 1.3 reads PNG but cannot write it, and the picture is tiny, so this is
// a minimal encoder: RGBA, 8 bits, no filter, zlib stream of stored blocks.
#include "platform/ui/icon.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        ready = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t adler32(const Bytes& data) {
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

void put32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

void chunk(Bytes& out, const char type[4], const Bytes& body) {
    put32(out, uint32_t(body.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    put32(out, crc32(out.data() + start, out.size() - start));
}

// A zlib stream holding `raw` in stored (uncompressed) deflate blocks.
Bytes storedZlib(const Bytes& raw) {
    Bytes z{0x78, 0x01};
    size_t pos = 0;
    do {
        size_t n = std::min<size_t>(raw.size() - pos, 65535);
        bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(uint8_t(n));
        z.push_back(uint8_t(n >> 8));
        z.push_back(uint8_t(~n));
        z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + long(pos), raw.begin() + long(pos + n));
        pos += n;
    } while (pos < raw.size());
    put32(z, adler32(raw));
    return z;
}

Bytes png(const Bytes& rgba, int size) {
    // Each row: filter type 0, then the pixels; the icon centred in the square.
    int offset = (size - AppIconSize) / 2;
    Bytes raw;
    raw.reserve(size_t(size) * (size * 4 + 1));
    for (int y = 0; y < size; ++y) {
        raw.push_back(0);
        for (int x = 0; x < size; ++x) {
            int ix = x - offset, iy = y - offset;
            if (ix < 0 || iy < 0 || ix >= AppIconSize || iy >= AppIconSize) {
                raw.insert(raw.end(), 4, 0);
                continue;
            }
            const uint8_t* p = &rgba[size_t(iy * AppIconSize + ix) * 4];
            raw.insert(raw.end(), p, p + 4);
        }
    }
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put32(header, uint32_t(size));
    put32(header, uint32_t(size));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, no filter, no interlace
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", storedZlib(raw));
    chunk(out, "IEND", {});
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: icon-png OUT.png [SIZE]\n");
        return 2;
    }
    int size = AppIconSize;
    if (argc == 3) {
        char* end = nullptr;
        long n = std::strtol(argv[2], &end, 10);
        if (*end != '\0' || n < AppIconSize || n > 1024) {
            std::fprintf(stderr, "icon-png: SIZE must be %d..1024\n", AppIconSize);
            return 2;
        }
        size = int(n);
    }
    Bytes rgba = appIconPixels();
    if (rgba.size() != size_t(AppIconSize) * AppIconSize * 4) {
        std::fprintf(stderr, "icon-png: the icon has %zu bytes, not %d x %d RGBA\n", rgba.size(),
                     AppIconSize, AppIconSize);
        return 1;
    }
    Bytes file = png(rgba, size);
    std::string tmp = std::string(argv[1]) + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f || std::fwrite(file.data(), 1, file.size(), f) != file.size() || std::fclose(f) != 0 ||
        std::rename(tmp.c_str(), argv[1]) != 0) {
        std::perror(argv[1]);
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}
