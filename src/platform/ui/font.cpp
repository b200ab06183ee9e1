// Font mapping. FLTK 1.3 with Xft names a font by its fontconfig family
// with one leading style letter: ' ' regular, 'B' bold, 'I' italic,
// 'P' bold italic. The four styles of each family are registered once in
// free font slots.
#include "platform/ui/font.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace {

enum Family { Sans = 0, Mono = 1, Serif = 2 };

Fl_Font familySlot(Family family, uint8_t style) {
    static bool registered = false;
    if (!registered) {
        static const char* const names[3][4] = {
            {" Liberation Sans", "BLiberation Sans", "ILiberation Sans", "PLiberation Sans"},
            {" Liberation Mono", "BLiberation Mono", "ILiberation Mono", "PLiberation Mono"},
            {" Liberation Serif", "BLiberation Serif", "ILiberation Serif", "PLiberation Serif"},
        };
        for (int f = 0; f < 3; ++f)
            for (int s = 0; s < 4; ++s)
                Fl::set_font(static_cast<Fl_Font>(FL_FREE_FONT + f * 4 + s), names[f][s]);
        registered = true;
    }
    return static_cast<Fl_Font>(FL_FREE_FONT + family * 4 + (style & (FontBold | FontItalic)));
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

} // namespace

Fl_Font platformFont(const std::string& faceName, uint8_t style) {
    std::string name = lower(faceName);
    Family family = Sans;
    if (name.find("courier") != std::string::npos || name.find("mono") != std::string::npos ||
        name.find("console") != std::string::npos)
        family = Mono;
    else if (name.find("times") != std::string::npos ||
             (name.find("serif") != std::string::npos && name.find("sans") == std::string::npos))
        family = Serif;
    return familySlot(family, style);
}

// On X the desktop's dpi is the logical one that its settings put in the
// Xft.dpi resource (and that Xft and the toolkits scale their fonts by), not
// the screen's physical size, which a server may report as anything (a
// virtual screen, a projector, a monitor without size data).
int screenDpi() {
    static int dpi = [] {
        fl_open_display();
        return logicalDpi(XGetDefault(fl_display, "Xft", "dpi"));
    }();
    return dpi;
}

int logicalDpi(const char* resource) {
    constexpr int Unset = 96; // the desktops' default when nothing is set
    if (resource == nullptr)
        return Unset;
    char* end = nullptr;
    const double value = std::strtod(resource, &end);
    if (end == resource || !std::isfinite(value))
        return Unset;
    const long rounded = std::lround(value);
    return rounded >= 1 && rounded <= 1000 ? static_cast<int>(rounded) : Unset;
}

int fontPixelHeightAt(int points, int dpi) {
    return (points * dpi + 36) / 72;
}

int fontPixelHeight(int points) {
    return fontPixelHeightAt(points, screenDpi());
}
