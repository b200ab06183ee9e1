// The sound server's local socket, seen from outside the server: its path
// in a server address, whether it is there, whether anything listens on it,
// and a watch that says when it appears, so that waiting for a server that
// went away costs no wake-ups at all.
//
// Thread use: a SocketWatch is armed, disarmed and served on the main loop
// whose API it was given (for PulseContext, PulseAudio's thread or under its
// lock).
#pragma once

#include <string>

struct pa_mainloop_api;
struct pa_io_event;

namespace snd {

// The socket path of a server address such as "unix:/run/user/1000/pulse/native"
// or "/tmp/x/native"; empty for any other kind of address (tcp:, a list).
std::string local_socket(const char* server);
// Something is at `path` (a socket, or a link to one, even a dangling one).
bool socket_present(const std::string& path);
// True when something listens on the socket at `path`, or when that cannot
// be told (a path too long for a socket address).
bool socket_answers(const std::string& path);

// Watches the folder of a socket path with inotify, its descriptor served by
// a PulseAudio main loop, and calls `appeared` when something comes to be at
// the path: created (a server binds its socket), moved in, or its attributes
// changed (a server makes its socket reachable for all). A folder on the way
// that is missing is waited for from the nearest one that exists, one step
// down at a time. Should the watch break (the system refuses a new one), it
// disarms itself and calls `appeared` too, so that its owner goes back to
// trying on a timer.
class SocketWatch {
public:
    using Callback = void(void* user);

    SocketWatch(pa_mainloop_api* loop, std::string path, Callback* appeared, void* user);
    ~SocketWatch();
    SocketWatch(const SocketWatch&) = delete;
    SocketWatch& operator=(const SocketWatch&) = delete;

    // Starts watching, if not yet; false when the system will not watch
    // this path (no inotify, too many watches, a folder that cannot be read).
    bool arm();
    void disarm();
    bool armed() const { return m_fd >= 0; }
    const std::string& path() const { return m_path; }

private:
    void read_events();
    bool watch_nearest_folder();

    pa_mainloop_api* m_loop;
    std::string m_path;
    Callback* m_appeared;
    void* m_user;
    int m_fd{-1};
    int m_wd{-1};
    std::string m_watched; // the folder the watch is on
    pa_io_event* m_io{nullptr};
};

} // namespace snd
