// The application: FLTK set up once for the whole process, the main window
// it counts as the program's, and the message loop. GUI thread only.
#pragma once

class Fl_Window;

// Idempotent. Takes FLTK's lock (so Fl::awake from other threads wakes the
// loop), opens the display, sets the desktop colours and the fonts. Must be
// called before any window is created and before another thread posts.
void appInit();
bool appInitialized();

// The window whose closing ends the loop; the loop's end deletes it with
// all its widgets, as the application object frees its windows.
void appSetMainWindow(Fl_Window* window);
Fl_Window* appMainWindow();

// Runs the message loop until appQuit; then deletes the main window.
void appRun();
// Ends the loop once the current message has been handled.
void appQuit();
