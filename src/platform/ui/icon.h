// The program's icon: a 54 x 54 picture of our own, computed at start-up
// (a blue rounded square with a white radio mast sending waves), so the
// binary needs no image file.
#pragma once

#include <cstdint>
#include <vector>

class Fl_RGB_Image;

constexpr int AppIconSize = 54;

// RGBA bytes, rows top first: the picture drawn at size x size pixels
// (AppIconSize is the window's own; menus and panels ask for others).
std::vector<uint8_t> appIconPixels(int size = AppIconSize);
// The image for Fl_Window::icon; lives for the whole process.
const Fl_RGB_Image* appIcon();
