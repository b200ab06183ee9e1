// Frame extents over Xlib. The request goes through a connection of its
// own, so waiting for the answer never takes an event out of FLTK's queue;
// the wait is bounded, since a manager may ignore the request. The probe
// carries the size hints and Motif hints FLTK gives a window that cannot be
// resized, because managers decorate such windows differently (openbox, for
// one, leaves out the resize handle).
#include "platform/ui/window_frame.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

// The longest wait for a manager's answer; openbox answers in a few ms.
constexpr int AnswerTimeoutMs = 300;

std::vector<unsigned long> cardinals(Display* d, Window w, Atom property, Atom type) {
    std::vector<unsigned long> out;
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, 0, 1024, False, type, &actualType, &format, &count,
                           &after, &data) == Success &&
        data && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        out.assign(values, values + count);
    }
    if (data)
        XFree(data);
    return out;
}

std::optional<FrameExtents> readExtents(Display* d, Window w) {
    std::vector<unsigned long> v =
        cardinals(d, w, XInternAtom(d, "_NET_FRAME_EXTENTS", False), XA_CARDINAL);
    if (v.size() != 4)
        return std::nullopt;
    return FrameExtents{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                        static_cast<int>(v[3])};
}

bool windowManagerRuns(Display* d) {
    Window root = DefaultRootWindow(d);
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    std::vector<unsigned long> w = cardinals(d, root, check, XA_WINDOW);
    return w.size() == 1 && w[0] != 0;
}

bool supports(Display* d, const char* what) {
    Atom wanted = XInternAtom(d, what, False);
    for (unsigned long a : cardinals(d, DefaultRootWindow(d),
                                     XInternAtom(d, "_NET_SUPPORTED", False), XA_ATOM))
        if (a == wanted)
            return true;
    return false;
}

// Closes the probe's connection however the asking ends.
struct Connection {
    Display* d = XOpenDisplay(nullptr);
    ~Connection() {
        if (d)
            XCloseDisplay(d);
    }
};

} // namespace

std::optional<FrameExtents> askFrameExtents(int clientW, int clientH) {
    Connection c;
    Display* d = c.d;
    if (!d)
        return std::nullopt;
    if (!windowManagerRuns(d))
        return FrameExtents{}; // nothing frames a window
    if (!supports(d, "_NET_REQUEST_FRAME_EXTENTS"))
        return std::nullopt;

    Window root = DefaultRootWindow(d);
    Window probe = XCreateSimpleWindow(d, root, 0, 0, clientW, clientH, 0, 0, 0);
    XSelectInput(d, probe, PropertyChangeMask);
    XSizeHints* size = XAllocSizeHints();
    size->flags = PMinSize | PMaxSize | PWinGravity;
    size->min_width = size->max_width = clientW;
    size->min_height = size->max_height = clientH;
    size->win_gravity = StaticGravity;
    XSetWMNormalHints(d, probe, size);
    XFree(size);
    Atom motif = XInternAtom(d, "_MOTIF_WM_HINTS", False);
    long motifHints[5] = {1, 1 | 2 | 16, 1, 0, 0}; // all functions but resize and maximise
    XChangeProperty(d, probe, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(motifHints), 5);

    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = probe;
    request.xclient.message_type = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(d);

    const Atom extents = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
    std::optional<FrameExtents> answer;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(AnswerTimeoutMs);
    while (!answer) {
        XEvent e;
        while (!answer && XCheckTypedWindowEvent(d, probe, PropertyNotify, &e))
            if (e.xproperty.atom == extents)
                answer = readExtents(d, probe);
        if (answer)
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(left.count()));
        XEventsQueued(d, QueuedAfterReading);
    }
    XDestroyWindow(d, probe);
    return answer;
}

namespace {

// A window deleted before its frame arrived drops out of the list.
struct Watch {
    Watch(Fl_Window* w, std::function<void(FrameExtents)> f) : window(w), arrived(std::move(f)) {}
    Fl_Widget_Tracker window;
    std::function<void(FrameExtents)> arrived;
};
std::vector<std::unique_ptr<Watch>>& watches() {
    static auto* list = new std::vector<std::unique_ptr<Watch>>;
    return *list;
}

int frameHandler(void* event, void*);

void dropWatch(size_t i) {
    std::vector<std::unique_ptr<Watch>>& list = watches();
    list.erase(list.begin() + static_cast<long>(i));
    if (list.empty())
        Fl::remove_system_handler(frameHandler);
}

// The first PropertyNotify of a watched window's frame extents ends its
// watch. FLTK still sees every event.
int frameHandler(void* event, void*) {
    auto* e = static_cast<XEvent*>(event);
    if (e->type != PropertyNotify ||
        e->xproperty.atom != XInternAtom(fl_display, "_NET_FRAME_EXTENTS", False))
        return 0;
    std::vector<std::unique_ptr<Watch>>& list = watches();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i]->window.deleted()) {
            dropWatch(i--);
            continue;
        }
        auto* w = static_cast<Fl_Window*>(list[i]->window.widget());
        if (!w->shown() || fl_xid(w) != e->xproperty.window)
            continue;
        std::optional<FrameExtents> frame = readExtents(fl_display, fl_xid(w));
        if (!frame)
            return 0;
        std::function<void(FrameExtents)> arrived = std::move(list[i]->arrived);
        dropWatch(i);
        arrived(*frame);
        return 0;
    }
    return 0;
}

} // namespace

void onFrameExtents(Fl_Window* window, std::function<void(FrameExtents)> arrived) {
    if (!window || !window->shown())
        return;
    if (std::optional<FrameExtents> now = readExtents(fl_display, fl_xid(window))) {
        arrived(*now);
        return;
    }
    if (watches().empty())
        Fl::add_system_handler(frameHandler, nullptr);
    watches().push_back(std::make_unique<Watch>(window, std::move(arrived)));
}
