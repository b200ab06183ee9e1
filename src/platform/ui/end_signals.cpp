// Signals to the message loop through a self-pipe. Both ends are
// non-blocking: the handler never waits (a full pipe already holds a
// wake-up), and the loop's read never sleeps when a nested loop has already
// drained what select reported readable.
#include "platform/ui/end_signals.h"

#include <FL/Fl.H>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

int g_pipe[2] = {-1, -1};
bool g_watching = false;
std::function<void()> g_onEnd;

extern "C" void onEndSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void serveEndSignals(int fd, void*) {
    char bytes[64];
    bool any = false;
    while (::read(fd, bytes, sizeof bytes) > 0)
        any = true;
    if (any && g_onEnd) {
        // A copy: the close may replace or drop the watcher.
        std::function<void()> onEnd = g_onEnd;
        onEnd();
    }
}

void setHandlers(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = handler == SIG_DFL ? 0 : SA_RESTART;
    for (int sig : kSignals)
        sigaction(sig, &action, nullptr);
}

} // namespace

void watchEndSignals(std::function<void()> onEnd) {
    g_onEnd = std::move(onEnd);
    if (g_watching)
        return;
    // The pipe is made once and kept: a handler still running on another
    // thread after a stop never writes to a closed (or reused) descriptor.
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return; // the signals keep their default action
    }
    char stale[64];
    while (::read(g_pipe[0], stale, sizeof stale) > 0) {
    }
    Fl::add_fd(g_pipe[0], FL_READ, serveEndSignals);
    setHandlers(onEndSignal);
    g_watching = true;
}

void stopWatchingEndSignals() {
    if (!g_watching)
        return;
    setHandlers(SIG_DFL);
    Fl::remove_fd(g_pipe[0]);
    g_onEnd = nullptr;
    g_watching = false;
}
