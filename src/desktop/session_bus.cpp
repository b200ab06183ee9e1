/*
 * Runs a session-bus connection inside FLTK's event loop. The socket is watched for reading all
 * the time and for writing only while sd-bus has output waiting, and a one-shot timeout follows
 * the next sd-bus deadline. process drains the pending messages, then rearm recomputes both
 * watches. Any bus error closes the connection, and later calls do nothing. requestName asks for a
 * well-known name without waiting, falls back once to a name with the process id added, and passes
 * the result to a callback.
 */
#include "desktop/session_bus.h"

#include <FL/Fl.H>
#include <systemd/sd-bus.h>

#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace {

// RequestName's answers.
constexpr uint32_t PrimaryOwner = 1;
constexpr uint32_t AlreadyOwner = 4;

uint64_t nowMicroseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
}

} // namespace

std::unique_ptr<SessionBus> SessionBus::connect() {
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0 || !bus)
        return nullptr;
    std::unique_ptr<SessionBus> session(new SessionBus(bus));
    if (!session->alive())
        return nullptr;
    return session;
}

SessionBus::SessionBus(sd_bus* bus) : m_bus(bus) {
    m_fd = sd_bus_get_fd(m_bus);
    // Without a socket there is nothing to watch, so the connection is closed at once.
    if (m_fd < 0) {
        close();
        return;
    }
    Fl::add_fd(m_fd, FL_READ, onSocket, this);
    rearm();
}

SessionBus::~SessionBus() {
    close();
}

void SessionBus::close() {
    Fl::remove_timeout(onTimeout, this);
    if (m_fd >= 0)
        Fl::remove_fd(m_fd);
    m_fd = -1;
    m_watchingWrite = false;
    if (m_bus) {
        // No flush: a bus that stopped reading must not hold the program.
        sd_bus_close_unref(m_bus);
        m_bus = nullptr;
    }
}

void SessionBus::onSocket(int, void* self) {
    static_cast<SessionBus*>(self)->process();
}

void SessionBus::onTimeout(void* self) {
    static_cast<SessionBus*>(self)->process();
}

void SessionBus::process() {
    // A handler may open a nested loop (a message box); the bus is served
    // again once the outer pass is over.
    if (!m_bus || m_processing)
        return;
    m_processing = true;
    int r;
    // Passes continue while sd-bus reports work done, and stop once it is idle, fails, or the bus
    // was closed during a pass.
    do {
        r = sd_bus_process(m_bus, nullptr);
    } while (r > 0 && m_bus);
    m_processing = false;
    if (r < 0) {
        // The bus went away: the player goes on without it.
        close();
        return;
    }
    rearm();
}

// While processing runs, the pass's own closing rearm covers any new output.
void SessionBus::flush() {
    if (m_bus && !m_processing)
        rearm();
}

void SessionBus::rearm() {
    if (!m_bus)
        return;
    int events = sd_bus_get_events(m_bus);
    if (events < 0) {
        close();
        return;
    }
    bool wantWrite = (events & POLLOUT) != 0;
    // m_watchingWrite keeps the add and remove of the write watch paired.
    if (wantWrite && !m_watchingWrite)
        Fl::add_fd(m_fd, FL_WRITE, onSocket, this);
    else if (!wantWrite && m_watchingWrite)
        Fl::remove_fd(m_fd, FL_WRITE);
    m_watchingWrite = wantWrite;

    Fl::remove_timeout(onTimeout, this);
    uint64_t until = 0;
    // The deadline is an absolute monotonic time in microseconds, and UINT64_MAX means none. For
    // example, until = now + 250000 gives a 0.25 s timeout; a deadline already past fires at once.
    if (sd_bus_get_timeout(m_bus, &until) >= 0 && until != UINT64_MAX) {
        uint64_t now = nowMicroseconds();
        double delay = until > now ? double(until - now) / 1e6 : 0.0;
        Fl::add_timeout(delay, onTimeout, this);
    }
}

void SessionBus::requestName(const std::string& name,
                             std::function<void(const std::string&)> done) {
    // A later call replaces a callback that is still waiting.
    m_nameDone = std::move(done);
    askName(name);
}

void SessionBus::askName(const std::string& name) {
    m_name = name;
    if (!m_bus || sd_bus_request_name_async(m_bus, nullptr, name.c_str(), 0, onNameReply, this) < 0)
        nameSettled("");
}

int SessionBus::onNameReply(sd_bus_message* reply, void* self, sd_bus_error*) {
    auto* s = static_cast<SessionBus*>(self);
    uint32_t answer = 0;
    // Only answers 1 and 4 count as owned. An error reply or any other answer is a refusal.
    bool owned = !sd_bus_message_is_method_error(reply, nullptr) &&
                 sd_bus_message_read(reply, "u", &answer) >= 0 &&
                 (answer == PrimaryOwner || answer == AlreadyOwner);
    if (owned)
        s->nameSettled(s->m_name);
    else if (s->m_name.find(".instance") == std::string::npos)
        s->askName(s->m_name + ".instance" + std::to_string(getpid())); // another copy runs
    else
        s->nameSettled("");
    return 0;
}

void SessionBus::nameSettled(const std::string& owned) {
    // The callback is taken out before it runs, so it fires at most once and may itself start a
    // new request.
    auto done = std::move(m_nameDone);
    m_nameDone = nullptr;
    if (done)
        done(owned);
}
