#include "desktop/title_notifier.h"

#include "program_info.h"

#include "desktop/session_bus.h"

#include <systemd/sd-bus.h>

TitleNotifier::TitleNotifier(SessionBus& bus, std::string iconUri)
    : m_bus(bus), m_iconUri(std::move(iconUri)) {}

TitleNotifier::~TitleNotifier() {
    sd_bus_slot_unref(m_pending);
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
    int r = sd_bus_call_method_async(
        m_bus.bus(), &m_pending, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
        "org.freedesktop.Notifications", "Notify", onReply, this, "susssasa{sv}i", kProgramName, m_id,
        m_iconUri.c_str(), title.c_str(), channel.c_str(), 0, 1, "desktop-entry", "s", "radio-vl",
        -1);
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
