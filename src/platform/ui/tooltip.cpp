// Tooltip settings and auto-hide. FLTK calls Fl_Tooltip::enter / exit
// through replaceable function pointers (reset each time a widget gets a
// tooltip); we wrap them to start the display-time timer when a widget with
// a tip is entered and to keep a timed-out tip from coming back while the
// mouse stays on that widget.
#include "platform/ui/tooltip.h"

#include "platform/ui/fltk_color.h"
#include "platform/ui/font.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Tooltip.H>
#include <FL/Fl_Widget.H>

namespace {

TooltipSettings g_settings;
void (*g_flEnter)(Fl_Widget*) = nullptr;
void (*g_flExit)(Fl_Widget*) = nullptr;
Fl_Widget* g_owner = nullptr;  // the widget whose tip is pending or shown
Fl_Widget* g_popped = nullptr; // its tip timed out; no tip until the mouse leaves it
bool g_popping = false;

Fl_Widget* tipOwner(Fl_Widget* w) {
    while (w && !w->tooltip())
        w = w->parent();
    return w;
}

void autoPop(void*) {
    g_popped = g_owner;
    g_popping = true;
    if (g_flExit)
        g_flExit(nullptr); // hides whatever tip is shown
    g_popping = false;
}

void enterHook(Fl_Widget* w) {
    Fl_Widget* owner = tipOwner(w);
    if (owner && owner == g_popped)
        return;
    g_popped = nullptr;
    if (g_flEnter)
        g_flEnter(w);
    if (owner != g_owner) {
        g_owner = owner;
        Fl::remove_timeout(autoPop);
        if (owner)
            Fl::add_timeout((g_settings.delayMs + g_settings.displayMs) / 1000.0, autoPop);
    }
}

void exitHook(Fl_Widget* w) {
    if (g_flExit)
        g_flExit(w);
    if (g_popping)
        return;
    Fl::remove_timeout(autoPop);
    g_owner = nullptr;
    g_popped = nullptr;
}

void installHooks() {
    static bool watching = false;
    if (!watching) {
        // FLTK clears watched pointers when their widget is deleted.
        Fl::watch_widget_pointer(g_owner);
        Fl::watch_widget_pointer(g_popped);
        watching = true;
    }
    if (Fl_Tooltip::enter != enterHook) {
        g_flEnter = Fl_Tooltip::enter;
        Fl_Tooltip::enter = enterHook;
    }
    if (Fl_Tooltip::exit != exitHook) {
        g_flExit = Fl_Tooltip::exit;
        Fl_Tooltip::exit = exitHook;
    }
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
}

const TooltipSettings& tooltipSettings() {
    return g_settings;
}

void setWidgetTooltip(Fl_Widget* widget, const std::string& text) {
    if (!widget)
        return;
    if (text.empty()) {
        if (g_owner == widget || g_popped == widget) {
            Fl::remove_timeout(autoPop);
            g_owner = g_popped = nullptr;
        }
        widget->copy_tooltip(nullptr);
        return;
    }
    widget->copy_tooltip(text.c_str());
    installHooks(); // copy_tooltip put FLTK's own enter and exit back
}
