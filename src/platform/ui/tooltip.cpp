// Tooltip settings and auto-hide. FLTK shows a tip after the delay and
// keeps it while the mouse stays; a check run at every turn of the loop
// notices a tip window coming up (or moving to another widget) and starts
// the display-time timer. When it runs out the tip is hidden and the widget
// is left as FLTK's current tip target, so the tip does not come back until
// the mouse moves to another widget, as with the desktop's tips.
#include "platform/ui/tooltip.h"

#include "platform/ui/fltk_color.h"
#include "platform/ui/font.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Tooltip.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>

namespace {

TooltipSettings g_settings;
bool g_tipShown = false;
Fl_Widget* g_tipWidget = nullptr; // watched: cleared by FLTK when deleted
int g_startedMs = 0;
int g_autoHides = 0;

bool tipWindowShown() {
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
        if (w->tooltip_window() && w->visible())
            return true;
    return false;
}

void autoPop(void*) {
    Fl_Widget* target = Fl_Tooltip::current();
    Fl_Tooltip::exit(target);
    if (target)
        Fl_Tooltip::current(target); // the target stays, no tip shown
    g_tipShown = false;
    ++g_autoHides;
}

void watchTips(void*) {
    bool shown = tipWindowShown();
    Fl_Widget* target = shown ? Fl_Tooltip::current() : nullptr;
    if (shown && (!g_tipShown || target != g_tipWidget)) {
        Fl::remove_timeout(autoPop);
        g_startedMs = g_settings.displayMs;
        Fl::add_timeout(g_startedMs / 1000.0, autoPop);
    } else if (!shown && g_tipShown) {
        Fl::remove_timeout(autoPop);
    }
    g_tipShown = shown;
    g_tipWidget = target;
}

} // namespace

void applyTooltipSettings(const TooltipSettings& settings) {
    g_settings = settings;
    Fl_Tooltip::delay(settings.delayMs / 1000.0f);
    // The desktop shows the next tip after a fifth of the first delay.
    Fl_Tooltip::hoverdelay(settings.delayMs / 5000.0f);
    Fl_Tooltip::color(flColor(settings.background));
    Fl_Tooltip::textcolor(flColor(settings.text));
    Fl_Tooltip::font(platformFont(settings.fontName, settings.fontStyle));
    Fl_Tooltip::size(fontPixelHeight(settings.fontSize));
    Fl_Tooltip::enable();
    static bool watching = false;
    if (!watching) {
        Fl::watch_widget_pointer(g_tipWidget);
        Fl::add_check(watchTips);
        watching = true;
    }
}

TooltipAutoHide tooltipAutoHide() {
    return {Fl::has_timeout(autoPop) != 0, g_startedMs, g_autoHides};
}

const TooltipSettings& tooltipSettings() {
    return g_settings;
}

void setWidgetTooltip(Fl_Widget* widget, const std::string& text) {
    if (!widget)
        return;
    widget->copy_tooltip(text.empty() ? nullptr : text.c_str());
}
