// The main window and its controls on a real X server with a window
// manager: places on screen, drawing, real mouse and keyboard input through
// xdotool, tooltips, the close steps.
#include <gtest/gtest.h>

#include "gui_support.h"

#include "graph/dispatcher.h"
#include "platform/ui/app.h"
#include "platform/ui/font.h"
#include "window/layout.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Input_Choice.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Tooltip.H>
#include <FL/fl_draw.H>

#include <string>
#include <vector>

namespace {

// Records what reaches it: "index:value" per call.
struct Recorder : Element {
    std::vector<std::string> log;
    void record(TData& v, uint16_t i) { log.push_back(std::to_string(i) + ":" + toStr(v)); }
    Link link(uint16_t i = 0) { return makeLink<&Recorder::record>(this, i); }
};

// Answers a data request with a fixed value and counts the requests.
struct Answer : Element {
    TData value;
    int asked = 0;
    void get(TData& v, uint16_t) {
        ++asked;
        v = value;
    }
    Link link() { return makeLink<&Answer::get>(this); }
};

// The window with its ten controls, started as the program starts it:
// dispatcher on, onCreate, then shown; waits until it is on screen.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gui::waitForWindowManager());
        c = buildMainWindowControls();
        c.finish();
        c.mainWindow->start();
        ASSERT_TRUE(gui::waitFor([&] { return win()->shown() && win()->visible(); }));
        // Managed by the window manager and focused, so keys reach it.
        ASSERT_TRUE(gui::activate(win()));
    }
    void TearDown() override {
        disableDispatch();
        c = MainWindowControls();
        gui::pump(0.05);
    }

    Fl_Double_Window* win() { return c.mainWindow->window(); }
    gui::Point origin() { return gui::clientOrigin(win()); }
    // Screen coordinates of a point in the client area.
    std::string at(int x, int y) {
        gui::Point o = origin();
        return std::to_string(o.x + x) + " " + std::to_string(o.y + y);
    }
    void click(int x, int y, int button = 1) {
        gui::run("xdotool mousemove --sync " + at(x, y) + " click " + std::to_string(button));
    }
    void key(const std::string& keys) { gui::run("xdotool key --delay 30 " + keys); }

    MainWindowControls c;
};

TEST_F(MainWindowTest, Smoke) {
    gui::Screenshot s = gui::grab();
    s.savePpm("/tmp/window.ppm");
}

} // namespace
