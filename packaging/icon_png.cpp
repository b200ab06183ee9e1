// icon-png: writes the program's built-in icon as a PNG file for desktop
// menus, so the installed icon is always the picture the window shows.
// Usage: icon-png OUT.png [SIZE]
// SIZE (16..1024, default the icon's own 54 px) draws the picture at that
// size, the size an icon theme's folder promises.
#include "platform/ui/icon.h"
#include "platform/ui/png.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: icon-png OUT.png [SIZE]\n");
        return 2;
    }
    int size = AppIconSize;
    if (argc == 3) {
        char* end = nullptr;
        long n = std::strtol(argv[2], &end, 10);
        if (*end != '\0' || n < 16 || n > 1024) {
            std::fprintf(stderr, "icon-png: SIZE must be 16..1024\n");
            return 2;
        }
        size = int(n);
    }
    std::vector<uint8_t> png = encodePng(appIconPixels(size), size);
    if (png.empty()) {
        std::fprintf(stderr, "icon-png: could not compress the picture\n");
        return 1;
    }
    if (!writeFileWhole(argv[1], png)) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
