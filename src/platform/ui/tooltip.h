// Tooltips over FLTK's global tooltip support: one set of settings for the
// whole program, applied once, and a text per widget. FLTK has no
// auto-hide, so a shown tip is hidden after the display time here; like the
// desktop's tips, it then stays hidden until the mouse moves to another
// widget. GUI thread only.
#pragma once

#include "platform/ui/color.h"

#include <cstdint>
#include <string>

class Fl_Widget;

struct TooltipSettings {
    std::string fontName = "Tahoma";
    int fontSize = 8; // points
    uint8_t fontStyle = 0;
    Color background = clInfoBk;
    Color text = clInfoText;
    int delayMs = 500;    // before a tip shows
    int displayMs = 5000; // how long it stays
};

void applyTooltipSettings(const TooltipSettings& settings);
const TooltipSettings& tooltipSettings();

// Empty text removes the widget's tip.
void setWidgetTooltip(Fl_Widget* widget, const std::string& text);

// The display-time timer as it stands, so a test can tell a tip hidden by
// it from one hidden for any other reason without timing anything.
struct TooltipAutoHide {
    bool running = false; // started for the tip on screen, not yet run out
    int startedMs = 0;    // the time it was last started with
    int hides = 0;        // tips it has hidden since the program started
};
TooltipAutoHide tooltipAutoHide();
