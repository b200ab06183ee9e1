// The window's own state is kept from the X events that change it: Map and
// Unmap (a minimised window is unmapped by most window managers), the
// _NET_WM_STATE property (a manager that keeps a minimised window mapped
// marks it hidden) and VisibilityNotify, which FLTK does not ask for: the
// mask is added to the window once it is shown.
#include "platform/ui/visibility.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace {

struct Watched {
    Window xid = 0;
    Fl_Widget* window = nullptr; // watched: FLTK clears it when the window is deleted
    bool mapped = true;
    bool hidden = false;
    bool covered = false;
    std::function<void()> changed;
    bool seen() const { return mapped && !hidden && !covered; }
};

std::vector<Watched*> g_watched;
bool g_handlerAdded = false;

Atom atom(const char* name) {
    return XInternAtom(fl_display, name, False);
}

bool hiddenState(Window xid) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool hidden = false;
    if (XGetWindowProperty(fl_display, xid, atom("_NET_WM_STATE"), 0, 64, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        if (type == XA_ATOM && format == 32) {
            const Atom hiddenAtom = atom("_NET_WM_STATE_HIDDEN");
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            for (unsigned long i = 0; i < count; ++i)
                hidden = hidden || atoms[i] == hiddenAtom;
        }
        XFree(data);
    }
    return hidden;
}

void forget(size_t i) {
    if (g_watched[i]->window)
        Fl::release_widget_pointer(g_watched[i]->window);
    delete g_watched[i];
    g_watched.erase(g_watched.begin() + static_cast<long>(i));
}

// Drops the watches of windows deleted or hidden (a new show gets a new
// window id), then finds the window's.
Watched* find(const Fl_Window* window) {
    Watched* found = nullptr;
    for (size_t i = 0; i < g_watched.size();) {
        Watched* w = g_watched[i];
        if (!w->window || !static_cast<Fl_Window*>(w->window)->shown()) {
            forget(i);
            continue;
        }
        if (w->window == window)
            found = w;
        ++i;
    }
    return found;
}

int handleEvent(void* event, void*) {
    const XEvent& e = *static_cast<const XEvent*>(event);
    for (Watched* w : g_watched) {
        if (!w->window || e.xany.window != w->xid)
            continue;
        const bool before = w->seen();
        switch (e.type) {
        case MapNotify:
            w->mapped = true;
            break;
        case UnmapNotify:
            w->mapped = false;
            break;
        case VisibilityNotify:
            w->covered = e.xvisibility.state == VisibilityFullyObscured;
            break;
        case PropertyNotify:
            if (e.xproperty.atom == atom("_NET_WM_STATE"))
                w->hidden = hiddenState(w->xid);
            break;
        default:
            break;
        }
        if (w->seen() != before && w->changed) {
            std::function<void()> changed = w->changed; // it may stop the watch
            changed();
        }
        break;
    }
    return 0; // FLTK handles every event as before
}

} // namespace

void watchVisibility(Fl_Window* window, std::function<void()> changed) {
    if (!window || !window->shown())
        return;
    if (Watched* old = find(window)) {
        for (size_t i = 0; i < g_watched.size(); ++i)
            if (g_watched[i] == old) {
                forget(i);
                break;
            }
    }
    auto* w = new Watched;
    w->xid = fl_xid(window);
    w->window = window;
    Fl::watch_widget_pointer(w->window);
    w->mapped = window->visible() != 0;
    w->hidden = hiddenState(w->xid);
    w->changed = std::move(changed);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(fl_display, w->xid, &attributes))
        XSelectInput(fl_display, w->xid,
                     attributes.your_event_mask | VisibilityChangeMask | PropertyChangeMask);
    g_watched.push_back(w);
    if (!g_handlerAdded) {
        Fl::add_system_handler(handleEvent, nullptr);
        g_handlerAdded = true;
    }
}

bool windowSeen(Fl_Window* window) {
    if (!window || !window->shown() || !window->visible())
        return false;
    const Watched* w = find(window);
    return !w || w->seen();
}
