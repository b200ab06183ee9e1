// The desktop's scale. The program's pixel figures (the window, its
// controls, the spectrum, the boxes) are a layout at 96 dpi; a desktop set
// to a larger scale says so in its logical dpi (Xft.dpi: 120 at 125 %, 144
// at 150 %, 192 at 200 %), and every rectangle then grows by dpi / 96, as
// the fonts already do. A rectangle is scaled by its edges, each rounded
// once, so rectangles that meet at 96 dpi still meet: width = right - left.
// At 96 dpi every figure stays as it is. GUI thread only.
#pragma once

// The factor dpi / 96, from the same dpi the fonts use, read once.
double displayScale();

// A 96-dpi coordinate (an edge) at the scale: the nearest whole pixel,
// halves away from zero, so -v scales to minus what v does.
int scaleEdge(int v, double scale);
inline int scaleEdge(int v) {
    return scaleEdge(v, displayScale());
}

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PixelRect&) const = default;
};

// The rectangle left, top, width, height of the 96-dpi layout at the scale.
PixelRect scaleRect(int left, int top, int width, int height, double scale);
inline PixelRect scaleRect(int left, int top, int width, int height) {
    return scaleRect(left, top, width, height, displayScale());
}
