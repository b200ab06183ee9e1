/*
 * Converts 96-dpi figures to pixels at a factor read once on the first call; a rectangle rounds
 * both edges, so left 3, width 3 at 1.25 gives x 4, w 4.
 */
#include "platform/ui/scale.h"

#include "platform/ui/font.h"

#include <cmath>

double displayScale() {
    static const double scale = screenDpi() / 96.0;
    return scale;
}

int scaleEdge(int v, double scale) {
    return static_cast<int>(std::lround(v * scale));
}

PixelRect scaleRect(int left, int top, int width, int height, double scale) {
    const int x = scaleEdge(left, scale), y = scaleEdge(top, scale);
    return {x, y, scaleEdge(left + width, scale) - x, scaleEdge(top + height, scale) - y};
}
