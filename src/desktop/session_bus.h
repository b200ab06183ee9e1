// A connection to the session bus that lives in the FLTK message loop: its
// socket is watched with Fl::add_fd and its timeouts are FLTK timeouts, so
// bus messages are handled on the GUI thread between window events, with no
// thread and no second loop. Nothing here ever blocks: the name is asked for
// asynchronously, and a bus that goes away only ends the connection.
// GUI thread only.
#pragma once

#include <systemd/sd-bus.h>

#include <functional>
#include <memory>
#include <string>

class SessionBus {
public:
    // Null when there is no session bus to connect to.
    static std::unique_ptr<SessionBus> connect();
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    sd_bus* bus() const { return m_bus; }
    bool alive() const { return m_bus != nullptr; }

    // Asks for `name`; when another client holds it, for
    // `name + ".instance" + pid`. `done` gets the name owned, or "" when
    // neither could be had.
    void requestName(const std::string& name, std::function<void(const std::string&)> done);

    // Call after sending from outside a bus callback: writes what is queued
    // and watches the socket for what the bus now waits for.
    void flush();

private:
    explicit SessionBus(sd_bus* bus);
    static void onSocket(int fd, void* self);
    static void onTimeout(void* self);
    void process();
    void rearm();
    void close();
    void askName(const std::string& name);
    static int onNameReply(sd_bus_message* reply, void* self, sd_bus_error* error);
    void nameSettled(const std::string& owned);

    sd_bus* m_bus = nullptr;
    int m_fd = -1;
    bool m_watchingWrite = false;
    bool m_processing = false;
    std::function<void(const std::string&)> m_nameDone;
    std::string m_name;
};
