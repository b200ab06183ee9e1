// Fonts: the program names Windows typefaces and sizes in points; here they
// become FLTK fonts of the Liberation families (metric-compatible with the
// faces named) at the pixel height the desktop's formula gives.
// GUI thread only.
#pragma once

#include <FL/Enumerations.H>

#include <cstdint>
#include <string>

// Style bits as the program stores them: 1 bold, 2 italic, 4 underline,
// 8 strike-out (the last two are not drawn by FLTK and are ignored).
constexpr uint8_t FontBold = 1;
constexpr uint8_t FontItalic = 2;

// The FLTK font for a face name and style. "MS Sans Serif", "Tahoma" and
// any other sans face map to Liberation Sans; Courier-like faces to
// Liberation Mono; Times-like faces to Liberation Serif.
Fl_Font platformFont(const std::string& faceName, uint8_t style);

// Character height in pixels for a size in points: (points * dpi + 36) / 72
// with integer division, the dpi being the desktop's vertical dpi, read once.
int fontPixelHeight(int points);
int fontPixelHeightAt(int points, int dpi);
// The desktop's dpi on X: the Xft.dpi resource rounded to a whole number,
// 96 when it is unset or not a sensible number.
int screenDpi();
// The dpi an Xft.dpi resource text gives (null: unset).
int logicalDpi(const char* resource);
