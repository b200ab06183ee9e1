#include "access/module/glib_loop.h"

#include <FL/Fl.H>

namespace {

// A pass runs at most this many of the context's iterations, so that a
// flood of bus traffic cannot hold the window.
constexpr int MaxIterations = 32;

} // namespace

GlibLoop::GlibLoop() : m_context(g_main_context_default()) {
    arm();
}

GlibLoop::~GlibLoop() {
    Fl::remove_timeout(onTimeout, this);
    unwatch();
}

void GlibLoop::poke() {
    Fl::remove_timeout(onTimeout, this);
    Fl::add_timeout(0.0, onTimeout, this);
}

void GlibLoop::onFd(int, void* self) {
    static_cast<GlibLoop*>(self)->serve();
}

void GlibLoop::onTimeout(void* self) {
    static_cast<GlibLoop*>(self)->serve();
}

void GlibLoop::serve() {
    // A handler the context dispatches may run a nested FLTK loop; the
    // context is served again once the outer pass is over.
    if (m_serving)
        return;
    m_serving = true;
    for (int i = 0; i < MaxIterations && g_main_context_iteration(m_context, FALSE); ++i) {
    }
    m_serving = false;
    arm();
}

void GlibLoop::unwatch() {
    for (int fd : m_watched)
        Fl::remove_fd(fd);
    m_watched.clear();
}

void GlibLoop::arm() {
    // What the context would wait for now: its fds and its timeout.
    if (!g_main_context_acquire(m_context))
        return;
    gint priority = 0;
    g_main_context_prepare(m_context, &priority);
    gint timeout = -1;
    if (m_fds.empty())
        m_fds.resize(8);
    gint n;
    while ((n = g_main_context_query(m_context, priority, &timeout, m_fds.data(),
                                     static_cast<gint>(m_fds.size()))) >
           static_cast<gint>(m_fds.size()))
        m_fds.resize(static_cast<size_t>(n));
    g_main_context_release(m_context);

    unwatch();
    for (gint i = 0; i < n; ++i) {
        const GPollFD& p = m_fds[static_cast<size_t>(i)];
        int when = 0;
        if (p.events & (G_IO_IN | G_IO_HUP | G_IO_ERR))
            when |= FL_READ;
        if (p.events & G_IO_OUT)
            when |= FL_WRITE;
        if (p.events & G_IO_PRI)
            when |= FL_EXCEPT;
        if (!when)
            continue;
        Fl::add_fd(p.fd, when, onFd, this);
        m_watched.push_back(p.fd);
    }
    Fl::remove_timeout(onTimeout, this);
    if (timeout >= 0)
        Fl::add_timeout(timeout / 1000.0, onTimeout, this);
}
