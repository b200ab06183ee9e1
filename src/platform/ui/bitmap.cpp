// Bitmap and Canvas: the drawing conventions of the desktop's classic
// graphics interface, exactly. A rectangle covers x1..x2-1 and y1..y2-1
// (corners given in either order), filled with the brush and outlined with
// the pen; a line covers its start point and not its end point. Everything
// is clipped to the bitmap.
#include "platform/ui/bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

Bitmap::Bitmap(int width, int height) {
    resize(width, height);
}

void Bitmap::resize(int width, int height) {
    m_width = std::max(0, width);
    m_height = std::max(0, height);
    m_rgb.assign(static_cast<size_t>(m_width) * m_height * 3, 0);
    ++m_changes;
    m_uniform = true;
    m_uniformColor = 0;
}

void Bitmap::fill(Color c) {
    fillBox(0, 0, m_width, m_height, c);
}

void Bitmap::fillBox(int x0, int y0, int x1, int y1, Color c) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, m_width);
    y1 = std::min(y1, m_height);
    if (x0 >= x1 || y0 >= y1)
        return;
    Color plain = resolveColor(c);
    const bool whole = x0 == 0 && y0 == 0 && x1 == m_width && y1 == m_height;
    if (whole && m_uniform && m_uniformColor == plain)
        return;
    ++m_changes;
    m_uniform = whole;
    m_uniformColor = plain;
    // The first row of the box pixel by pixel, the others copied from it.
    const size_t rowBytes = static_cast<size_t>(x1 - x0) * 3;
    uint8_t* first = &m_rgb[(static_cast<size_t>(y0) * m_width + x0) * 3];
    for (size_t i = 0; i < rowBytes; i += 3) {
        first[i] = colorRed(plain);
        first[i + 1] = colorGreen(plain);
        first[i + 2] = colorBlue(plain);
    }
    const size_t stride = static_cast<size_t>(m_width) * 3;
    for (int row = y0 + 1; row < y1; ++row)
        std::memcpy(first + (row - y0) * stride, first, rowBytes);
}

Color Bitmap::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    const uint8_t* p = &m_rgb[(static_cast<size_t>(y) * m_width + x) * 3];
    return static_cast<Color>(p[0]) | (static_cast<Color>(p[1]) << 8) |
           (static_cast<Color>(p[2]) << 16);
}

void Bitmap::setPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    Color plain = resolveColor(c);
    uint8_t* p = &m_rgb[(static_cast<size_t>(y) * m_width + x) * 3];
    ++m_changes;
    m_uniform = false;
    p[0] = colorRed(plain);
    p[1] = colorGreen(plain);
    p[2] = colorBlue(plain);
}

void Bitmap::draw(const Bitmap& src, int x, int y) {
    if (&src == this)
        return;
    int x0 = std::max(0, x), y0 = std::max(0, y);
    int x1 = std::min(m_width, x + src.m_width), y1 = std::min(m_height, y + src.m_height);
    if (x0 >= x1 || y0 >= y1)
        return;
    ++m_changes;
    m_uniform = false;
    size_t rowBytes = static_cast<size_t>(x1 - x0) * 3;
    for (int row = y0; row < y1; ++row) {
        const uint8_t* from =
            &src.m_rgb[(static_cast<size_t>(row - y) * src.m_width + (x0 - x)) * 3];
        uint8_t* to = &m_rgb[(static_cast<size_t>(row) * m_width + x0) * 3];
        std::memcpy(to, from, rowBytes);
    }
}

void Canvas::rectangle(int x1, int y1, int x2, int y2) {
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    if (x1 == x2 || y1 == y2)
        return;
    if (m_pen == m_brush) {
        m_target.fillBox(x1, y1, x2, y2, m_pen);
        return;
    }
    m_target.fillBox(x1 + 1, y1 + 1, x2 - 1, y2 - 1, m_brush);
    m_target.fillBox(x1, y1, x2, y1 + 1, m_pen); // top row
    m_target.fillBox(x1, y2 - 1, x2, y2, m_pen); // bottom row
    m_target.fillBox(x1, y1, x1 + 1, y2, m_pen); // left column
    m_target.fillBox(x2 - 1, y1, x2, y2, m_pen); // right column
}

void Canvas::line(int x1, int y1, int x2, int y2) {
    // Step along the major axis; the minor coordinate of step i is the exact
    // rounded value (halves rounded up), so any step can be computed on its
    // own and only the steps that fall inside the bitmap are visited.
    long long dx = static_cast<long long>(x2) - x1, dy = static_cast<long long>(y2) - y1;
    long long adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    bool xMajor = adx >= ady;
    long long major = xMajor ? adx : ady;
    if (major == 0)
        return; // a line to its own start point draws nothing
    long long minor = xMajor ? ady : adx;
    long long start = xMajor ? x1 : y1, minorStart = xMajor ? y1 : x1;
    int majorSign = (xMajor ? dx : dy) < 0 ? -1 : 1, minorSign = (xMajor ? dy : dx) < 0 ? -1 : 1;
    long long limit = xMajor ? m_target.width() : m_target.height();
    // Steps i in [0, major) whose major coordinate start + sign * i is in [0, limit).
    long long first = 0, last = major - 1;
    if (majorSign > 0) {
        first = std::max(first, -start);
        last = std::min(last, limit - 1 - start);
    } else {
        first = std::max(first, start - (limit - 1));
        last = std::min(last, start);
    }
    for (long long i = first; i <= last; ++i) {
        __int128 offset = (static_cast<__int128>(2) * i * minor + major) / (2 * major);
        long long a = start + majorSign * i;
        long long b = minorStart + minorSign * static_cast<long long>(offset);
        long long px = xMajor ? a : b, py = xMajor ? b : a;
        if (px >= 0 && py >= 0 && px < m_target.width() && py < m_target.height())
            m_target.setPixel(static_cast<int>(px), static_cast<int>(py), m_pen);
    }
}
