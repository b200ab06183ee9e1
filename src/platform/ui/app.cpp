// Application set-up and message loop over FLTK.
#include "platform/ui/app.h"

#include "platform/ui/font.h"
#include "platform/ui/mailbox.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <atomic>

namespace {

std::atomic<bool> g_initialized{false};
bool g_quit = false;
Fl_Widget* g_mainWindow = nullptr; // watched: FLTK clears it when the window is deleted

} // namespace

void mailboxAppReady(); // mailbox.cpp: waking the loop is possible from now on

void appInit() {
    if (g_initialized.load())
        return;
    // The first Fl::lock() sets up the pipe Fl::awake writes to; without it
    // a notice posted from another thread would never wake the loop. It
    // must come before the display opens: FLTK serves its descriptors in the
    // order they were added, after one select, and reads the wake-up pipe
    // with a blocking read. With the display first, a modal box opened from
    // a click (the about box) would drain the pipe in its own loop, and the
    // outer loop would then read the drained pipe and sleep there, presses
    // and all, until the next wake-up.
    Fl::lock();
    fl_open_display();
    Fl::visual(FL_RGB);
    Fl::background(0xF0, 0xF0, 0xF0);
    Fl::background2(0xFF, 0xFF, 0xFF);
    Fl::foreground(0x00, 0x00, 0x00);
    // FLTK's own texts (menus, default labels) use the same face as ours.
    Fl::set_font(FL_HELVETICA, " Liberation Sans");
    Fl::set_font(FL_HELVETICA_BOLD, "BLiberation Sans");
    Fl::set_font(FL_HELVETICA_ITALIC, "ILiberation Sans");
    Fl::set_font(FL_HELVETICA_BOLD_ITALIC, "PLiberation Sans");
    FL_NORMAL_SIZE = fontPixelHeight(8);
    // The window class desktops match with the menu entry (StartupWMClass).
    Fl_Window::default_xclass("radio-vl");
    g_initialized = true;
    mailboxAppReady();
}

bool appInitialized() {
    return g_initialized.load();
}

void appSetMainWindow(Fl_Window* window) {
    if (g_mainWindow)
        Fl::release_widget_pointer(g_mainWindow);
    g_mainWindow = window;
    if (g_mainWindow)
        Fl::watch_widget_pointer(g_mainWindow);
}

Fl_Window* appMainWindow() {
    return static_cast<Fl_Window*>(g_mainWindow);
}

void appRun() {
    appInit();
    // A quit asked for while no loop ran (a window closed before) is not
    // carried into this loop; a main window that is not shown ends it at once.
    Fl_Window* main = appMainWindow();
    g_quit = !main || !main->shown();
    while (!g_quit)
        Fl::wait(1e20);
    g_quit = false;
    if (g_mainWindow) {
        Fl_Widget* w = g_mainWindow;
        appSetMainWindow(nullptr);
        delete w;
    }
}

void appQuit() {
    g_quit = true;
    // Fl::wait returns after the current message anyway; a wake-up makes it
    // return even when this was called from outside a message.
    Fl::awake();
}
