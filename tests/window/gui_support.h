// Helpers for tests with real windows under the test world's X server:
// pumping FLTK's loop while waiting for a condition (never a bare sleep),
// running a command such as xdotool while the loop keeps being served,
// screenshots of the whole screen and the client area's place on screen.
#pragma once

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace gui {

// Serves the loop until pred() holds or `seconds` have passed; true if it held.
bool waitFor(const std::function<bool()>& pred, double seconds = 20.0);
// Serves the loop for about `seconds` (for letting something settle).
void pump(double seconds);
// Handles, now, every event the X server has sent this client so far, and
// what handling them set off in the loop (checks, awake calls, timers due).
// An xdotool command syncs with the server before it exits, so once run()
// has returned, everything the command caused has been handled when this
// returns: a test may then check that something did not happen.
void settle();

struct CommandResult {
    int status = -1;
    std::string output;
};
// Runs `command` through /bin/sh while the FLTK loop is served.
CommandResult run(const std::string& command);
// Runs `command` through /bin/sh and returns its standard output, without
// touching FLTK: for any thread, and for tests with no window of their own.
std::string shell(const std::string& command);

struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint32_t at(int x, int y) const; // 0xRRGGBB, 0 outside
    void savePpm(const std::string& path) const;
};
Screenshot grab();

// Moves the mouse to the screen's corner (0, 0). xdotool's "mousemove
// --sync" waits for the pointer to move, so a test that starts with the
// pointer parked never asks to move it to where it already is.
void parkMouse();

// Moves the pointer to (x, y) on the screen and waits until the X server
// has window w's top-level window (the window manager's frame around it)
// under the pointer there, so that a press made now reaches w: a box that
// has just closed can leave its frame on screen for a while on a loaded
// machine. False if that did not happen within `seconds`.
bool pointAt(Fl_Window* w, int x, int y, double seconds = 60.0);

// Waits until the window manager runs; call before showing a window.
bool waitForWindowManager();

// Waits until the window manager shows the window, then activates it until
// FLTK reports the keyboard focus in it. False if that never happened.
bool activate(Fl_Window* w);

// Clicks in a pop-up menu that is about to open. A menu runs its own loop
// until it is closed, so the test cannot click it from the GUI thread: this
// thread waits for a new window on screen and clicks at (fx, fy), fractions
// of its width and height. Construct it before the click that opens the menu.
class PopupClicker {
public:
    PopupClicker(double fx, double fy);
    // Instead of a click: activates the new window and presses `keys`.
    explicit PopupClicker(const std::string& keys);
    // Instead of a click: presses `keys` once the menu is on screen (a menu
    // holds the keyboard itself, so nothing is activated).
    struct Menu {};
    PopupClicker(Menu, const std::string& keys);
    ~PopupClicker();
    bool clicked(); // waits for the thread, serving the loop
    // The pop-up's place and size on screen, once clicked.
    struct Rect {
        int x = 0, y = 0, w = 0, h = 0;
    };
    Rect popup() const { return m_popup; }

private:
    void start(double fx, double fy, const std::string& keys);
    Rect m_popup;
    void launch(std::function<void()> body);
    std::thread m_thread;
    std::atomic<bool> m_done{false};
    bool m_clicked = false;
};

// The X window id and the client area's absolute place, read with xwininfo.
unsigned long xid(Fl_Window* w);
struct Point {
    int x = 0, y = 0;
};
Point clientOrigin(Fl_Window* w);

} // namespace gui
