// Colours as the program stores them: 0x00BBGGRR, or 0xFF0000NN naming a
// system colour by index NN, resolved against a fixed table of the usual
// desktop defaults each time it is used.
#pragma once

#include <cstdint>

using Color = uint32_t;

constexpr Color clBtnFace = 0xFF00000F;
constexpr Color clWindow = 0xFF000005;
constexpr Color clInfoText = 0xFF000017;
constexpr Color clInfoBk = 0xFF000018;

// The plain 0x00BBGGRR value of a colour (system colours looked up).
Color resolveColor(Color c);
inline uint8_t colorRed(Color c) {
    return c & 0xFF;
}
inline uint8_t colorGreen(Color c) {
    return (c >> 8) & 0xFF;
}
inline uint8_t colorBlue(Color c) {
    return (c >> 16) & 0xFF;
}
