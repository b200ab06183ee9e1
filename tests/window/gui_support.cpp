#include "gui_support.h"

#include <FL/x.H>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

namespace gui {

bool waitFor(const std::function<bool()>& pred, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        Fl::wait(0.02);
    }
    return true;
}

void pump(double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end)
        Fl::wait(0.01);
}

void settle() {
    Fl::flush();
    XSync(fl_display, False); // the server's reply follows every event sent before it
    // The first turn handles the events read; the second runs the checks
    // and calls they left for the next turn.
    Fl::check();
    Fl::check();
}

CommandResult run(const std::string& command) {
    auto job = std::async(std::launch::async, [command] {
        CommandResult r;
        FILE* p = popen((command + " 2>&1").c_str(), "r");
        if (!p)
            return r;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            r.output.append(buf, n);
        r.status = pclose(p);
        return r;
    });
    while (job.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        Fl::wait(0.01);
    // Let FLTK see the events the command caused.
    Fl::flush();
    return job.get();
}

uint32_t Screenshot::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

void Screenshot::savePpm(const std::string& path) const {
    std::ofstream f(path, std::ios::binary);
    f << "P6\n" << width << " " << height << "\n255\n";
    f.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
}

Screenshot grab() {
    Fl::flush();
    XSync(fl_display, False);
    Window root = RootWindow(fl_display, fl_screen);
    XWindowAttributes attr;
    XGetWindowAttributes(fl_display, root, &attr);
    Screenshot s;
    XImage* img = XGetImage(fl_display, root, 0, 0, attr.width, attr.height, AllPlanes, ZPixmap);
    if (!img)
        return s;
    s.width = attr.width;
    s.height = attr.height;
    s.rgb.resize(static_cast<size_t>(s.width) * s.height * 3);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            unsigned long px = XGetPixel(img, x, y);
            uint8_t* p = &s.rgb[(static_cast<size_t>(y) * s.width + x) * 3];
            p[0] = (px >> 16) & 0xFF;
            p[1] = (px >> 8) & 0xFF;
            p[2] = px & 0xFF;
        }
    XDestroyImage(img);
    return s;
}

unsigned long xid(Fl_Window* w) {
    return fl_xid(w);
}

std::string shell(const std::string& command) {
    std::string out;
    FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

namespace {

std::vector<std::string> topLevelWindows() {
    std::vector<std::string> ids;
    std::istringstream in(shell("xwininfo -root -children"));
    std::string line;
    bool listing = false;
    while (std::getline(in, line)) {
        if (line.find("children") != std::string::npos) {
            listing = true;
            continue;
        }
        size_t at = line.find("0x");
        if (listing && at != std::string::npos)
            ids.push_back(line.substr(at, line.find(' ', at) - at));
    }
    return ids;
}

int field(const std::string& info, const std::string& name) {
    size_t at = info.find(name);
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + name.size()));
}

// The child of the root window that holds `win`.
Window topLevel(Window win) {
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(fl_display, win, &root, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            return win;
        win = parent;
    }
}

// True when the pointer is at (x, y) with `top` the top-level window there.
bool pointerOn(Window top, int x, int y) {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    XQueryPointer(fl_display, RootWindow(fl_display, fl_screen), &root, &child, &rootX, &rootY,
                  &winX, &winY, &mask);
    return rootX == x && rootY == y && child == top;
}

// Polls xdotool's idea of the pointer from a thread that must not touch
// FLTK's display connection: true once it is at (x, y) over window `id`.
bool pointerOn(const std::string& id, int x, int y) {
    const std::string where = "\n" + shell("xdotool getmouselocation --shell");
    auto has = [&](const std::string& line) {
        return where.find("\n" + line + "\n") != std::string::npos;
    };
    return has("X=" + std::to_string(x)) && has("Y=" + std::to_string(y)) &&
           has("WINDOW=" + std::to_string(std::stoul(id, nullptr, 16)));
}

} // namespace

PopupClicker::PopupClicker(double fx, double fy) {
    start(fx, fy, "");
}

PopupClicker::PopupClicker(const std::string& keys) {
    start(0, 0, keys);
}

PopupClicker::PopupClicker(Menu, const std::string& keys) {
    start(-1, -1, keys);
}

void PopupClicker::start(double fx, double fy, const std::string& keys) {
    std::vector<std::string> before = topLevelWindows();
    const bool onMenu = fx < 0;
    if (!keys.empty() && !onMenu) {
        // Keys go to the focused window: wait until a new one has the focus.
        std::string active = shell("xdotool getactivewindow");
        launch([this, active, keys] {
            auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (std::chrono::steady_clock::now() < end) {
                std::string now = shell("xdotool getactivewindow");
                if (!now.empty() && now != active) {
                    shell("xdotool key --delay 30 " + keys);
                    m_clicked = true;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        return;
    }
    launch([this, before, fx, fy, onMenu, keys] {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            for (const std::string& id : topLevelWindows()) {
                if (std::find(before.begin(), before.end(), id) != before.end())
                    continue;
                std::string info = shell("xwininfo -id " + id);
                if (info.find("IsViewable") == std::string::npos)
                    continue;
                int x = field(info, "Absolute upper-left X:");
                int y = field(info, "Absolute upper-left Y:");
                int w = field(info, "Width:"), h = field(info, "Height:");
                if (w < 10 || h < 10)
                    continue;
                m_popup = {x, y, w, h};
                if (onMenu) {
                    shell("xdotool key --delay 30 " + keys);
                    m_clicked = true;
                    return;
                }
                // The item may lie right under the pointer already, where
                // "mousemove --sync" would wait 15 s: move, then watch.
                const int px = x + int(w * fx), py = y + int(h * fy);
                shell("xdotool mousemove " + std::to_string(px) + " " + std::to_string(py));
                while (!pointerOn(id, px, py)) {
                    if (std::chrono::steady_clock::now() > end)
                        return;
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                shell("xdotool click 1");
                m_clicked = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
}

void PopupClicker::launch(std::function<void()> body) {
    m_thread = std::thread([this, body = std::move(body)] {
        body();
        m_done = true;
    });
}

PopupClicker::~PopupClicker() {
    clicked();
}

bool PopupClicker::clicked() {
    // The loop is served meanwhile: the press that opens the menu may reach
    // the program only now (a window manager replays a press it held), and a
    // menu that never opens cannot be clicked.
    while (!m_done)
        Fl::wait(0.01);
    if (m_thread.joinable())
        m_thread.join();
    return m_clicked;
}

bool pointAt(Fl_Window* w, int x, int y, double seconds) {
    const Window top = topLevel(fl_xid(w));
    // "mousemove --sync" would wait 15 s when the pointer is already there.
    run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y));
    return waitFor([&] { return pointerOn(top, x, y); }, seconds);
}

void parkMouse() {
    std::string where = run("xdotool getmouselocation --shell").output;
    if (where.find("X=0\n") == std::string::npos || where.find("Y=0\n") == std::string::npos)
        run("xdotool mousemove --sync 0 0");
}

bool waitForWindowManager() {
    // A window mapped while the window manager is still starting can be
    // missed by it and stay unmapped: wait until it announces itself.
    return waitFor([] {
        return run("xprop -root _NET_SUPPORTING_WM_CHECK").output.find("window id") !=
               std::string::npos;
    });
}

bool activate(Fl_Window* w) {
    std::string id = std::to_string(xid(w));
    bool viewable = waitFor(
        [&] { return run("xwininfo -id " + id).output.find("IsViewable") != std::string::npos; });
    if (!viewable)
        return false;
    // The window manager may still be starting: ask again until focused.
    for (int attempt = 0; attempt < 20; ++attempt) {
        run("xdotool windowactivate --sync " + id);
        if (waitFor([&] { return Fl::focus() != nullptr && Fl::focus()->window() == w; }, 1.0))
            return true;
    }
    return false;
}

Point clientOrigin(Fl_Window* w) {
    CommandResult r = run("xwininfo -id " + std::to_string(xid(w)));
    Point p;
    std::istringstream in(r.output);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("Absolute upper-left X:") != std::string::npos)
            p.x = std::stoi(line.substr(line.find(':') + 1));
        if (line.find("Absolute upper-left Y:") != std::string::npos)
            p.y = std::stoi(line.substr(line.find(':') + 1));
    }
    return p;
}

} // namespace gui
