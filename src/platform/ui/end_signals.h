// The signals that ask a desktop program to end: SIGTERM (a logout, `kill`),
// SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal went away). Their
// handler only writes a byte to a pipe; the message loop (or any modal loop,
// since they all run Fl::wait) reads it and runs the program's own close on
// the GUI thread, so an end asked for by a signal saves what a close by the
// user saves. GUI thread only.
#pragma once

#include <functional>

// Installs the handlers and watches the pipe from the message loop. `onEnd`
// runs on the GUI thread once for each batch of signals read, so it must
// bear being asked again while the program is already closing. Calling it
// again replaces `onEnd`.
void watchEndSignals(std::function<void()> onEnd);

// Gives the three signals their default action back and stops watching.
void stopWatchingEndSignals();
