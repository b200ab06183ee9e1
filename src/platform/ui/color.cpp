// System colours resolved against a fixed table of the usual desktop
// defaults, so the window looks the same on every machine.
#include "platform/ui/color.h"

#include <array>

namespace {

constexpr Color rgb(uint32_t hex) {
    return ((hex & 0xFF) << 16) | (hex & 0xFF00) | ((hex >> 16) & 0xFF);
}

// Indexed by the system colour number; values written as 0xRRGGBB.
constexpr std::array<Color, 31> systemColors = {
    rgb(0xC8C8C8), // 0 scroll bar
    rgb(0x000000), // 1 desktop
    rgb(0x99B4D1), // 2 active caption
    rgb(0xBFCDDB), // 3 inactive caption
    rgb(0xF0F0F0), // 4 menu
    rgb(0xFFFFFF), // 5 window
    rgb(0x646464), // 6 window frame
    rgb(0x000000), // 7 menu text
    rgb(0x000000), // 8 window text
    rgb(0x000000), // 9 caption text
    rgb(0xB4B4B4), // 10 active border
    rgb(0xF4F7FC), // 11 inactive border
    rgb(0xABABAB), // 12 application workspace
    rgb(0x3399FF), // 13 highlight
    rgb(0xFFFFFF), // 14 highlight text
    rgb(0xF0F0F0), // 15 button face
    rgb(0xA0A0A0), // 16 button shadow
    rgb(0x6D6D6D), // 17 grey text
    rgb(0x000000), // 18 button text
    rgb(0x434E54), // 19 inactive caption text
    rgb(0xFFFFFF), // 20 button highlight
    rgb(0x696969), // 21 3-D dark shadow
    rgb(0xE3E3E3), // 22 3-D light
    rgb(0x000000), // 23 info text
    rgb(0xFFFFE1), // 24 info background
    rgb(0x000000), // 25 (unused)
    rgb(0x0066CC), // 26 hot-tracked item
    rgb(0xB9D1EA), // 27 active caption gradient
    rgb(0xD7E4F2), // 28 inactive caption gradient
    rgb(0x3399FF), // 29 menu highlight
    rgb(0xF0F0F0), // 30 menu bar
};

} // namespace

Color resolveColor(Color c) {
    if ((c >> 24) != 0xFF)
        return c & 0x00FFFFFF;
    uint32_t index = c & 0xFF;
    // An unknown system colour index resolves to black, as the desktop does.
    return index < systemColors.size() ? systemColors[index] : 0;
}
