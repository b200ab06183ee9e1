// Tells a new title through the desktop's notification server
// (org.freedesktop.Notifications): the title as the summary, the channel's
// name as the body, the program's icon. Each notice replaces the one before
// rather than stacking. Calls are asynchronous; while one is on its way the
// newest title waits for its answer (which carries the id to replace), so
// titles never overtake each other. The last notice goes with the notifier:
// it is closed when the notifier ends, so none outlives the program. No
// server, or an error: nothing shows and nothing else happens. GUI thread
// only.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <string>

class SessionBus;

class TitleNotifier {
public:
    TitleNotifier(SessionBus& bus, std::string iconUri);
    ~TitleNotifier();
    TitleNotifier(const TitleNotifier&) = delete;
    TitleNotifier& operator=(const TitleNotifier&) = delete;

    void notify(const std::string& title, const std::string& channel);

private:
    static int onReply(sd_bus_message* reply, void* self, sd_bus_error* error);
    void send(const std::string& title, const std::string& channel);
    void closeLast();

    SessionBus& m_bus;
    std::string m_iconUri;
    uint32_t m_id = 0;                // the server's id of our last notice
    sd_bus_slot* m_pending = nullptr; // the call on its way
    bool m_waiting = false;           // a title waits for the pending call
    std::string m_nextTitle, m_nextChannel;
};
