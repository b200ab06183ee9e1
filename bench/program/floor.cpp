// bench-floor: the least a 30-frames-a-second window can cost. A bare FLTK
// window whose timer fires every 33 ms, as the spectrum's does, and draws
// nothing (mode 0) or one 8 x 8 rectangle straight to the window (mode 1).
// What it and the X server spend is the floor under any animation drawn
// this way; bench/program/floor measures it.
// Usage: bench-floor [MODE]
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>

#include <cstdlib>

namespace {

Fl_Double_Window* g_window = nullptr;
int g_mode = 1;
int g_frame = 0;

void tick(void*) {
    if (g_mode >= 1) {
        g_window->make_current();
        fl_color(g_frame & 1 ? FL_RED : FL_BLUE);
        fl_rectf(10, 10, 8, 8);
    }
    ++g_frame;
    Fl::repeat_timeout(0.033, tick);
}

} // namespace

int main(int argc, char** argv) {
    g_mode = argc > 1 ? std::atoi(argv[1]) : 1;
    g_window = new Fl_Double_Window(320, 200, "bench-floor");
    g_window->end();
    g_window->show();
    Fl::add_timeout(0.033, tick);
    return Fl::run();
}
