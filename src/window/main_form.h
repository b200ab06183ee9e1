// THIMainForm: the program's one main window. Created hidden with the
// element; its controls are set up inside it one by one; `start` switches
// the dispatcher on and runs the start-up list, whose one entry (added at
// creation) fires onCreate and then shows the window. Only the close box,
// the window menu and Alt+F4 close it (Escape does not), and the system's
// request to end: the close steps read closeGuard (a close by the user
// only), fire onClose, switch the dispatcher off and end the loop.
//
// The window has a fixed size: its outer size (width, height) less the
// desktop's usual frame (below) is the client area. It is centred on the
// primary screen with the frame the window manager really gives it: asked
// of the manager before the window is shown, and corrected once when the
// window's own frame turns out different. GUI thread only.
#pragma once

#include "platform/ui/window_frame.h"
#include "window/win.h"

#include <FL/Fl_Double_Window.H>

#include <functional>
#include <string>
#include <vector>

class Fl_Window;

// The frame the desktop puts around a fixed-size window with a caption: the
// outer size less this is the client area, and where the window manager
// cannot tell its frame, this is the frame the centring assumes.
constexpr int FrameSide = 3;
constexpr int FrameTitle = 22;
constexpr int FrameBottom = 3;

class THIMainForm : public THIWin {
public:
    std::string caption;
    uint8_t sizeIsClientSize = 0; // 0: width and height are the outer size
    uint8_t borderStyle = 1;      // 1: fixed single border, minimise box, no maximise

    // Kept for the record: each holds the one value this program uses, the
    // window's plain behaviour, and nothing reads it.
    uint8_t toolWindow = 0;
    uint8_t opacity = 255;
    uint8_t initialState = 0; // normal
    uint8_t dragByClient = 0;
    std::string positionMemory; // empty: the position is not remembered

    Link onCreate;   // event, Null: at start, before the window shows
    Link onClose;    // event, Null: the close steps
    Link closeGuard; // data, Int: non-zero refuses a close by the user

    THIMainForm();
    ~THIMainForm() override;

    // Applies the settings to the (still hidden) window and centres it.
    void setup();
    // Dispatcher on, then the start-up list: onCreate, then the window shows.
    void start();
    // Finishing step: Tab and Shift+Tab move between the controls.
    void enableTabNavigation() { m_tabNavigation = true; }
    bool tabNavigation() const { return m_tabNavigation; }

    // The FLTK window (null once the loop's end has deleted it).
    Fl_Double_Window* window() const;
    Fl_Widget* focusWidget() const override { return nullptr; }

    // Runs whenever the shown window starts or stops being seen (minimised,
    // restored, wholly covered, uncovered).
    void setSeenChanged(std::function<void()> changed) { m_seenChanged = std::move(changed); }

    // The close steps, as for a close by the user. Returns false when
    // closeGuard refused.
    bool closeByUser();
    // The same steps when the system asks the program to end (a logout, a
    // signal): the guard is not asked, since the end comes anyway. Any box
    // still open closes, and a window not shown yet is never shown. Asking
    // again while closing changes nothing.
    void closeBySystem();

    // Called by the controls' set-up and destructors.
    void addControl(THIWin* control);
    void removeControl(THIWin* control);
    // Moves the keyboard focus to the next (or previous) control that can
    // take it, in Tab order. Returns false when nothing took it.
    bool moveFocus(bool backwards);

private:
    static void showAfterCreate(void* self);
    void centre(const FrameExtents& frame);
    static void windowCallback(Fl_Widget* w, void* self);
    void closeSteps();

    std::vector<THIWin*> m_controls;
    bool m_tabNavigation = false;
    std::function<void()> m_seenChanged;
    FrameExtents m_frame; // the frame the window was centred with
    bool m_closed = false;
};

template <class W, class... Args> W* THIWin::place(THIMainForm& form, Args... args) {
    form.window()->begin();
    const PixelRect r = pixelRect();
    W* widget = new W(args..., r.x, r.y, r.w, r.h);
    form.window()->end();
    return widget;
}
