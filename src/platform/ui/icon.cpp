// Draws the icon with coverage-based anti-aliasing: each pixel is sampled
// 4 x 4 times against simple shapes (rounded square, mast, arcs).
#include "platform/ui/icon.h"

#include <FL/Fl_RGB_Image.H>

#include <algorithm>
#include <cmath>

namespace {

struct Rgba {
    double r, g, b, a;
};

// Source-over of a colour with coverage c onto dst.
void blend(Rgba& dst, double r, double g, double b, double c) {
    double a = c + dst.a * (1 - c);
    if (a <= 0)
        return;
    dst.r = (r * c + dst.r * dst.a * (1 - c)) / a;
    dst.g = (g * c + dst.g * dst.a * (1 - c)) / a;
    dst.b = (b * c + dst.b * dst.a * (1 - c)) / a;
    dst.a = a;
}

bool inRoundedSquare(double x, double y) {
    const double lo = 2, hi = AppIconSize - 2, r = 10;
    if (x < lo || y < lo || x > hi || y > hi)
        return false;
    double cx = std::clamp(x, lo + r, hi - r), cy = std::clamp(y, lo + r, hi - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// The mast: a triangle standing on the bottom, its tip at the wave centre.
bool inMast(double x, double y) {
    const double tipX = 27, tipY = 24, baseY = 46, halfBase = 8;
    if (y < tipY || y > baseY)
        return false;
    double half = halfBase * (y - tipY) / (baseY - tipY) + 1.2;
    return std::fabs(x - tipX) <= half;
}

bool inWaves(double x, double y) {
    const double cx = 27, cy = 22;
    double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
    if (d <= 3.6)
        return true; // the sender's dot
    // Two arcs each side, opening left and right.
    double angle = std::atan2(dy, std::fabs(dx)); // 0 = horizontal
    if (std::fabs(angle) > 0.75)
        return false;
    return (d >= 8 && d <= 10.6) || (d >= 14 && d <= 16.6);
}

} // namespace

std::vector<uint8_t> appIconPixels(int size) {
    size = std::max(size, 1);
    std::vector<uint8_t> out(size_t(size) * size * 4);
    const int samples = 4;
    // The shapes are laid out on the 54-pixel grid; other sizes sample the
    // same shapes scaled.
    const double scale = double(AppIconSize) / size;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            int square = 0, white = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    double x = (px + (sx + 0.5) / samples) * scale;
                    double y = (py + (sy + 0.5) / samples) * scale;
                    if (inRoundedSquare(x, y)) {
                        ++square;
                        if (inMast(x, y) || inWaves(x, y))
                            ++white;
                    }
                }
            double n = samples * samples;
            // A vertical gradient from a light to a deep blue.
            double t = size > 1 ? py / double(size - 1) : 0.0;
            Rgba px4{0, 0, 0, 0};
            blend(px4, 0.20 - 0.10 * t, 0.55 - 0.25 * t, 0.95 - 0.25 * t, square / n);
            blend(px4, 1, 1, 1, white / n);
            uint8_t* p = &out[(size_t(py) * size + px) * 4];
            p[0] = static_cast<uint8_t>(std::lround(px4.r * 255));
            p[1] = static_cast<uint8_t>(std::lround(px4.g * 255));
            p[2] = static_cast<uint8_t>(std::lround(px4.b * 255));
            p[3] = static_cast<uint8_t>(std::lround(px4.a * 255));
        }
    }
    return out;
}

const Fl_RGB_Image* appIcon() {
    static std::vector<uint8_t>* pixels = new std::vector<uint8_t>(appIconPixels());
    static Fl_RGB_Image* image = new Fl_RGB_Image(pixels->data(), AppIconSize, AppIconSize, 4);
    return image;
}
