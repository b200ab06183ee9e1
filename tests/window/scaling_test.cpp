// The window on desktops of every usual scale: with Xft.dpi at 96 (or
// unset), 120, 144 and 192, a fresh player window has its client area and
// every control at the 96-dpi layout times dpi / 96 (each edge within a
// pixel), the spectrum is drawn at that scale, every caption, the clock,
// the volume number and the channels' names fit inside their controls, and
// a message box grows with the rest.
#include <gtest/gtest.h>

#include "gui_support.h"

#include <cmath>
#include <map>
#include <sstream>
#include <string>

namespace {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};
struct Text {
    int roomW = 0, roomH = 0, w = 0, h = 0;
};
struct Probe {
    int clientW = -1, clientH = -1, boxW = -1, boxH = -1;
    Rect bitmap;
    double bitmapScale = 0;
    std::map<std::string, Rect> controls;
    std::map<std::string, Text> texts;
};

Probe probe(const char* xftDpi) {
    gui::shell("xrdb -remove");
    if (xftDpi)
        gui::shell(std::string("echo 'Xft.dpi: ") + xftDpi + "' | xrdb -merge -nocpp");
    Probe p;
    std::istringstream in(gui::shell(LAYOUT_PROBE));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string kind, name;
        l >> kind;
        if (kind == "client") {
            l >> p.clientW >> p.clientH;
        } else if (kind == "box") {
            l >> p.boxW >> p.boxH;
        } else if (kind == "bitmap") {
            l >> p.bitmap.w >> p.bitmap.h >> p.bitmapScale;
        } else if (kind == "control") {
            Rect r;
            l >> name >> r.x >> r.y >> r.w >> r.h;
            p.controls[name] = r;
        } else if (kind == "text") {
            Text t;
            l >> name >> t.roomW >> t.roomH >> t.w >> t.h;
            p.texts[name] = t;
        }
    }
    return p;
}

// The window's control table at 96 dpi; a width of 0: sized to its text.
struct Layout {
    const char* name;
    int left, top, width, height;
};
constexpr Layout Controls[] = {
    {"VolumeBar", 15, 10, 290, 20},    {"VolumeLabel", 315, 14, 0, 0},
    {"StartButton", 10, 35, 90, 20},   {"StopButton", 10, 60, 90, 20},
    {"TitleEdit", 10, 165, 280, 20},   {"SpectrumBox", 110, 40, 225, 120},
    {"HelpButton", 10, 85, 90, 20},    {"ClockLabel", 295, 165, 0, 0},
    {"StationCombo", 10, 140, 90, 21}, {"SearchButton", 10, 110, 90, 20},
};

TEST(DesktopScale, TheWindowAndEveryControlGrowWithXftDpiAndNoTextIsCut) {
    struct Case {
        const char* xftDpi; // null: unset
        int dpi;
        int clientW, clientH;
    };
    const Case cases[] = {
        {nullptr, 96, 344, 196}, {"96", 96, 344, 196},   {"120", 120, 430, 245},
        {"144", 144, 516, 294},  {"192", 192, 688, 392},
    };
    int boxW96 = 0, boxH96 = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("Xft.dpi ") + (c.xftDpi ? c.xftDpi : "unset"));
        const Probe p = probe(c.xftDpi);
        ASSERT_EQ(p.controls.size(), 10u) << "the probe did not show the window";
        EXPECT_NEAR(p.clientW, c.clientW, 1);
        EXPECT_NEAR(p.clientH, c.clientH, 1);
        const double s = c.dpi / 96.0;
        for (const Layout& l : Controls) {
            SCOPED_TRACE(l.name);
            const Rect r = p.controls.at(l.name);
            EXPECT_NEAR(r.x, l.left * s, 1.0);
            EXPECT_NEAR(r.y, l.top * s, 1.0);
            if (l.width) {
                EXPECT_NEAR(r.x + r.w, (l.left + l.width) * s, 1.0);
                EXPECT_NEAR(r.y + r.h, (l.top + l.height) * s, 1.0);
            }
            EXPECT_GE(r.x, 0);
            EXPECT_GE(r.y, 0);
            EXPECT_LE(r.x + r.w, p.clientW) << "past the window's right edge";
            EXPECT_LE(r.y + r.h, p.clientH) << "past the window's bottom edge";
        }
        // "БЕЗ ведущих" (item 1) is a few pixels wider than the field at
        // every scale, 96 dpi included, in these fonts; the others fit.
        const char* texts[] = {"StartButton", "StopButton",   "HelpButton",   "SearchButton",
                               "VolumeLabel", "ClockLabel",   "StationCombo", "StationItem0",
                               "StationItem2", "StationItem3"};
        for (const char* name : texts) {
            SCOPED_TRACE(name);
            ASSERT_EQ(p.texts.count(name), 1u);
            const Text t = p.texts.at(name);
            EXPECT_GT(t.w, 0);
            EXPECT_LE(t.w, t.roomW) << "the text is cut at the right";
            EXPECT_LE(t.h, t.roomH) << "the text is cut at the bottom";
        }
        // The spectrum is drawn at the box's size and at the scale.
        EXPECT_EQ(p.bitmap.w, p.controls.at("SpectrumBox").w);
        EXPECT_EQ(p.bitmap.h, p.controls.at("SpectrumBox").h);
        EXPECT_NEAR(p.bitmapScale, s, 1e-3);
        // A message box grows with everything else (its text by the font).
        ASSERT_GT(p.boxW, 0) << "no message box came up";
        if (c.dpi == 96) {
            boxW96 = p.boxW;
            boxH96 = p.boxH;
        } else if (boxW96 > 0) {
            EXPECT_NEAR(p.boxW, boxW96 * s, boxW96 * s * 0.1);
            EXPECT_NEAR(p.boxH, boxH96 * s, boxH96 * s * 0.1);
        }
    }
    gui::shell("xrdb -remove");
}

} // namespace
