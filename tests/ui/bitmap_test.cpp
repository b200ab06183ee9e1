// Bitmap and Canvas: the drawing conventions pixel by pixel, and the
// colour table.
#include "platform/ui/bitmap.h"
#include "platform/ui/color.h"
#include "platform/ui/icon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Colours are 0x00BBGGRR (see the Bitmap test). The three values differ, and Black matches a fresh
// bitmap's pixels.
constexpr Color Black = 0, Pen = 0x0000FF, Brush = 0x00FF00;

// A picture as rows of characters: '.' black, 'P' pen, 'B' brush.
std::vector<std::string> picture(const Bitmap& b) {
    // Any other colour shows as '?', so a stray colour makes the comparison fail.
    std::vector<std::string> rows;
    for (int y = 0; y < b.height(); ++y) {
        std::string row;
        for (int x = 0; x < b.width(); ++x) {
            Color c = b.pixel(x, y);
            row += c == Pen ? 'P' : c == Brush ? 'B' : c == Black ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

struct Shape {
    const char* name;
    void (*draw)(Canvas&);
    std::vector<std::string> expected; // on a 6 x 5 bitmap
};

// The expected conventions are: a rectangle covers x1..x2-1 and y1..y2-1 with a pen outline and
// brush inside, and a line leaves out its end point. So rectangle(1,1,5,5) covers 1..4 in both
// axes.
TEST(Canvas, DrawsRectanglesAndLinesWithTheDesktopsConventions) {
    // In the top-left clipping case, rectangle(-2,-2,2,2) spans -2..1, so only its bottom-right 2
    // x 2 shows: the interior pixel at (0,0) is brush, and the outline at x=1 and y=1 is pen.
    const Shape shapes[] = {
        {"rectangle leaves out right column and bottom row",
         [](Canvas& c) { c.rectangle(1, 1, 5, 5); },
         {"......", ".PPPP.", ".PBBP.", ".PBBP.", ".PPPP."}},
        {"corners in either order",
         [](Canvas& c) { c.rectangle(5, 5, 1, 1); },
         {"......", ".PPPP.", ".PBBP.", ".PBBP.", ".PPPP."}},
        {"a two-row rectangle is all outline",
         [](Canvas& c) { c.rectangle(0, 3, 3, 5); },
         {"......", "......", "......", "PPP...", "PPP..."}},
        {"zero height draws nothing",
         [](Canvas& c) { c.rectangle(1, 2, 5, 2); },
         {"......", "......", "......", "......", "......"}},
        {"zero width draws nothing",
         [](Canvas& c) { c.rectangle(2, 0, 2, 5); },
         {"......", "......", "......", "......", "......"}},
        {"clipped at the top-left corner",
         [](Canvas& c) { c.rectangle(-2, -2, 2, 2); },
         {"BP....", "PP....", "......", "......", "......"}},
        {"clipped past the bottom-right",
         [](Canvas& c) { c.rectangle(4, 3, 100, 100); },
         {"......", "......", "......", "....PP", "....PB"}},
        {"horizontal line leaves out its end",
         [](Canvas& c) { c.line(0, 0, 3, 0); },
         {"PPP...", "......", "......", "......", "......"}},
        {"vertical line upwards",
         [](Canvas& c) { c.line(2, 4, 2, 1); },
         {"......", "......", "..P...", "..P...", "..P..."}},
        {"diagonal",
         [](Canvas& c) { c.line(0, 0, 3, 3); },
         {"P.....", ".P....", "..P...", "......", "......"}},
        {"a line to its own start draws nothing",
         [](Canvas& c) { c.line(3, 3, 3, 3); },
         {"......", "......", "......", "......", "......"}},
        {"a one-pixel line is its start",
         [](Canvas& c) { c.line(5, 4, 6, 4); },
         {"......", "......", "......", "......", ".....P"}},
        {"far-off ends are clipped, not walked",
         [](Canvas& c) { c.line(-2000000000, 2, 2000000000, 2); },
         {"......", "......", "PPPPPP", "......", "......"}},
        {"entirely outside",
         [](Canvas& c) { c.line(-5, -1, 10, -1); },
         {"......", "......", "......", "......", "......"}},
        {"pixel outside is ignored",
         [](Canvas& c) { c.setPixel(6, 0, Pen); },
         {"......", "......", "......", "......", "......"}},
    };
    // Each shape gets a fresh 6 x 5 bitmap, and SCOPED_TRACE names the failing case.
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        Bitmap b(6, 5);
        Canvas c(b);
        c.setPenColor(Pen);
        c.setBrushColor(Brush);
        s.draw(c);
        EXPECT_EQ(picture(b), s.expected);
    }
}

TEST(Bitmap, StoresPixelsAsRgbRowsAndCopiesClipped) {
    Bitmap b(3, 2);
    b.setPixel(1, 0, 0x00332211); // 0x00BBGGRR
    EXPECT_EQ(b.pixel(1, 0), 0x00332211u);
    // Rows are R,G,B bytes, three per pixel, so pixel 1 takes bytes 3..5 with the low byte 0x11
    // first.
    const uint8_t* row = b.rgb();
    EXPECT_EQ(row[3], 0x11);
    EXPECT_EQ(row[4], 0x22);
    EXPECT_EQ(row[5], 0x33);
    EXPECT_EQ(b.pixel(-1, 0), 0u);
    EXPECT_EQ(b.pixel(3, 0), 0u);

    Bitmap src(2, 2);
    src.fill(Pen);
    src.setPixel(1, 1, Brush);
    // Drawing at (-1,-1) puts only src(1,1) onto b(0,0), giving Brush; b(1,0) would take src(2,1),
    // which does not exist, so it keeps its colour.
    b.draw(src, -1, -1);
    EXPECT_EQ(b.pixel(0, 0), Brush);
    EXPECT_EQ(b.pixel(1, 0), 0x00332211u);
    b.draw(src, 100, 100); // nowhere near: nothing
    b.draw(b, 0, 0);       // onto itself: nothing

    // A negative size leaves the bitmap empty; the fill and drawing calls that follow are only
    // required to return.
    b.resize(0, -3);
    EXPECT_TRUE(b.empty());
    b.fill(Pen);
    Canvas c(b);
    c.setPenColor(Pen);
    c.rectangle(0, 0, 5, 5);
    c.line(0, 0, 5, 5);
}

TEST(Colors, SystemColoursResolveToTheDesktopDefaults) {
    struct Case {
        Color in, out;
    };
    // By these cases, the system-colour constants resolve to fixed RGB values. Plain values pass
    // through, a top byte of 0x12 keeps the low 24 bits, and 0xFF000099 resolves to 0.
    for (const Case& k :
         {Case{clBtnFace, 0xF0F0F0}, Case{clWindow, 0xFFFFFF}, Case{clInfoBk, 0xE1FFFF},
          Case{clInfoText, 0x000000}, Case{0x002D2D2D, 0x2D2D2D}, Case{0x120000FD, 0x0000FD},
          Case{0xFF000099, 0}}) {
        SCOPED_TRACE(k.in);
        EXPECT_EQ(resolveColor(k.in), k.out);
    }
    // fill resolves a system colour too, not only resolveColor.
    Bitmap b(1, 1);
    b.fill(clBtnFace);
    EXPECT_EQ(b.pixel(0, 0), 0xF0F0F0u);
}

TEST(Icon, IsA54By54PictureWithATransparentBorder) {
    std::vector<uint8_t> px = appIconPixels();
    ASSERT_EQ(px.size(), 54u * 54u * 4u);
    // Pixels are RGBA, four bytes each, row-major; alpha at (27,40) is byte (40*54+27)*4+3 = 8751.
    auto alpha = [&](int x, int y) { return px[(y * 54 + x) * 4 + 3]; };
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(53, 53), 0);
    EXPECT_EQ(alpha(27, 40), 255);
    EXPECT_EQ(alpha(10, 27), 255);
}

} // namespace
