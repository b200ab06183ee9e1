#include "desktop/title_notifier.h"

#include "program_info.h"

#include "desktop/session_bus.h"

#include <systemd/sd-bus.h>

#include <time.h>

namespace {

constexpr const char* Server = "org.freedesktop.Notifications";
constexpr const char* ServerPath = "/org/freedesktop/Notifications";
// How long an ending program waits for the server, at most, to learn its
// last notice's id and have that notice closed.
constexpr uint64_t CloseWaitUs = 500000;

uint64_t nowUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000 + uint64_t(ts.tv_nsec) / 1000;
}

} // namespace

TitleNotifier::TitleNotifier(SessionBus& bus, std::string iconUri)
    : m_bus(bus), m_iconUri(std::move(iconUri)) {}

TitleNotifier::~TitleNotifier() {
    closeLast();
    sd_bus_slot_unref(m_pending);
}

void TitleNotifier::closeLast() {
    if (!m_bus.alive())
        return;
    sd_bus* bus = m_bus.bus();
    uint64_t deadline = nowUs() + CloseWaitUs;
    // A notice still on its way is shown soon: its answer gives its id.
    // No newer title is sent now.
    m_waiting = false;
    while (m_pending) {
        int r = sd_bus_process(bus, nullptr);
        if (r < 0)
            return;
        if (r > 0)
            continue;
        uint64_t now = nowUs();
        if (now >= deadline || sd_bus_wait(bus, deadline - now) < 0)
            return;
    }
    if (m_id == 0)
        return;
    uint64_t now = nowUs();
    sd_bus_message* call = nullptr;
    if (now < deadline &&
        sd_bus_message_new_method_call(bus, &call, Server, ServerPath, Server,
                                       "CloseNotification") >= 0 &&
        sd_bus_message_append(call, "u", m_id) >= 0)
        sd_bus_call(bus, call, deadline - now, nullptr, nullptr);
    sd_bus_message_unref(call);
    m_id = 0;
}

void TitleNotifier::notify(const std::string& title, const std::string& channel) {
    if (m_pending) {
        m_nextTitle = title;
        m_nextChannel = channel;
        m_waiting = true;
        return;
    }
    send(title, channel);
}

void TitleNotifier::send(const std::string& title, const std::string& channel) {
    if (!m_bus.alive())
        return;
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints,
    // expire_timeout): no actions; the hint names our menu entry, where a
    // server finds the program's name and icon; -1: the server's own time.
    int r = sd_bus_call_method_async(m_bus.bus(), &m_pending, Server, ServerPath, Server, "Notify",
                                     onReply, this, "susssasa{sv}i", kProgramName, m_id,
                                     m_iconUri.c_str(), title.c_str(), channel.c_str(), 0, 1,
                                     "desktop-entry", "s", "radio-vl", -1);
    if (r < 0)
        m_pending = nullptr;
    m_bus.flush();
}

int TitleNotifier::onReply(sd_bus_message* reply, void* self, sd_bus_error*) {
    auto* n = static_cast<TitleNotifier*>(self);
    n->m_pending = sd_bus_slot_unref(n->m_pending);
    uint32_t id = 0;
    if (!sd_bus_message_is_method_error(reply, nullptr) && sd_bus_message_read(reply, "u", &id) > 0)
        n->m_id = id;
    if (n->m_waiting) {
        n->m_waiting = false;
        n->send(n->m_nextTitle, n->m_nextChannel);
    }
    return 0;
}
