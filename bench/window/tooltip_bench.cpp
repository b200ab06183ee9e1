// tooltip_bench [ROUNDS]: how long a tip stays on screen against its display
// time, as a listener sees it. The main window is shown as the program shows
// it; the pointer (xdotool) moves onto the Start and the Stop button in turn,
// and for each tip the time from its window appearing to its going is
// taken. Prints the display time asked for and the median and the worst of
// ROUNDS tips (default 4), in milliseconds. Run it under
// scripts/with-test-world; a loaded machine adds its own delay.
#include "graph/dispatcher.h"
#include "platform/ui/tooltip.h"
#include "window/layout.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Serves the loop until pred() holds; false after `seconds`.
bool serveUntil(const std::function<bool()>& pred, double seconds) {
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (!pred()) {
        if (Clock::now() > end)
            return false;
        Fl::wait(0.005);
    }
    return true;
}

// Runs a shell command while the loop keeps being served.
void runServed(const std::string& command) {
    bool done = false;
    std::thread t([&] {
        (void)!std::system(command.c_str());
        done = true;
    });
    while (!done)
        Fl::wait(0.005);
    t.join();
}

bool tipShown() {
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
        if (w->tooltip_window() && w->visible())
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
    MainWindowControls c = buildMainWindowControls();
    c.finish();
    c.mainWindow->start();
    Fl_Double_Window* win = c.mainWindow->window();
    if (!serveUntil([&] { return win->shown() && win->visible(); }, 30)) {
        std::fprintf(stderr, "tooltip_bench: the window did not show\n");
        return 1;
    }
    serveUntil([] { return false; }, 0.5); // let the window manager place it
    std::vector<double> lasted;
    for (int r = 0; r < rounds; ++r) {
        Fl_Widget* button = (r % 2 ? c.stopButton : c.startButton)->widget();
        runServed("xdotool mousemove --sync " + std::to_string(win->x() + button->x() + 20) +
                  " " + std::to_string(win->y() + button->y() + 10));
        if (!serveUntil(tipShown, 20)) {
            std::fprintf(stderr, "tooltip_bench: no tip over %s\n", button->tooltip());
            return 1;
        }
        auto shown = Clock::now();
        if (!serveUntil([] { return !tipShown(); }, 60)) {
            std::fprintf(stderr, "tooltip_bench: the tip stayed\n");
            return 1;
        }
        lasted.push_back(std::chrono::duration<double, std::milli>(Clock::now() - shown).count());
    }
    std::sort(lasted.begin(), lasted.end());
    std::printf("tip asked for %d ms   median %8.2f ms   worst %8.2f ms   (%d tips)\n",
                tooltipAutoHide().startedMs, lasted[lasted.size() / 2], lasted.back(), rounds);
    disableDispatch();
    c.reset();
    return 0;
}
