// The FLTK colour of one of the program's colours (system colours resolved).
#pragma once

#include "platform/ui/color.h"

#include <FL/Enumerations.H>

inline Fl_Color flColor(Color c) {
    Color plain = resolveColor(c);
    return fl_rgb_color(colorRed(plain), colorGreen(plain), colorBlue(plain));
}
