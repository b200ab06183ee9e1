// GLib's default main context, served from the FLTK loop on the GUI thread:
// what the context waits for (its file descriptors and its next deadline)
// becomes FLTK fd watches and one FLTK timeout, and when one of them fires
// the context runs what is ready without waiting. So the AT-SPI bridge's
// D-Bus traffic is handled between window events, with no second loop and
// no thread of GLib's touching FLTK. GUI thread only.
#pragma once

#include <glib.h>

#include <vector>

class GlibLoop {
public:
    GlibLoop();
    ~GlibLoop();
    GlibLoop(const GlibLoop&) = delete;
    GlibLoop& operator=(const GlibLoop&) = delete;

    // Runs what is ready soon, from the loop: call after anything that
    // may have given the context work outside its own dispatch.
    void poke();

private:
    static void onFd(int fd, void* self);
    static void onTimeout(void* self);
    void serve();
    void arm();
    void unwatch();

    GMainContext* m_context;
    std::vector<GPollFD> m_fds; // what the context waits for
    std::vector<int> m_watched; // the fds FLTK watches for it
    bool m_serving = false;
};
