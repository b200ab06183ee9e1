// An in-memory 32-bit bitmap and a canvas that draws on it with the
// conventions the program's drawing code expects: a pen and a brush colour,
// rectangles that leave out their right column and bottom row, lines that
// leave out their end point, single pixels, all clipped to the bitmap.
// Drawing allocates nothing. A widget copies the bitmap to the screen; the
// change count tells it cheaply whether anything may have changed since.
#pragma once

#include "platform/ui/color.h"

#include <cstdint>
#include <vector>

class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool empty() const { return m_width <= 0 || m_height <= 0; }
    void resize(int width, int height); // contents become black
    void fill(Color c);
    // Fills the box [x0, x1) x [y0, y1), clipped, with the colour.
    void fillBox(int x0, int y0, int x1, int y1, Color c);

    // Pixel as 0x00BBGGRR; outside the bitmap reads 0.
    Color pixel(int x, int y) const;
    void setPixel(int x, int y, Color c);

    // Rows of RGB bytes (3 per pixel), top row first: what fl_draw_image takes.
    const uint8_t* rgb() const { return m_rgb.data(); }

    // Draws another bitmap with its top-left corner at (x, y), clipped.
    void draw(const Bitmap& src, int x, int y);

    // How many of its pixels make one pixel of the program's 96-dpi figures
    // (the desktop's scale, scale.h): whoever draws into it in those figures
    // scales by it. 1 unless its owner says otherwise.
    double scale() const { return m_scale; }
    void setScale(double scale) { m_scale = scale > 0 ? scale : 1.0; }

    // Grows with every operation that may have changed a pixel; a fill
    // with the one colour the whole bitmap already has leaves it as it is.
    uint64_t changeCount() const { return m_changes; }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_rgb;
    uint64_t m_changes = 0;
    double m_scale = 1.0;
    bool m_uniform = false; // every pixel is m_uniformColor
    Color m_uniformColor = 0;
};

class Canvas {
public:
    explicit Canvas(Bitmap& target) : m_target(target) {}

    void setPenColor(Color c) { m_pen = resolveColor(c); }
    void setBrushColor(Color c) { m_brush = resolveColor(c); }
    Color penColor() const { return m_pen; }
    Color brushColor() const { return m_brush; }

    // Fills (x1, y1)-(x2, y2) with the brush and outlines it with the pen;
    // the right column x2 and the bottom row y2 are left out.
    void rectangle(int x1, int y1, int x2, int y2);
    // A one-pixel line in the pen colour from (x1, y1) towards (x2, y2),
    // leaving out (x2, y2).
    void line(int x1, int y1, int x2, int y2);
    void setPixel(int x, int y, Color c) { m_target.setPixel(x, y, resolveColor(c)); }

private:
    Bitmap& m_target;
    Color m_pen = 0;
    Color m_brush = 0xFFFFFF;
};
