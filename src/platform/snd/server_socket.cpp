// inotify reports names within a watched folder, not paths: the watch sits
// on the socket's folder (or the nearest existing one above it) and every
// batch of events is only a cue to look at the path again. That makes the
// order of events, and events for other names, of no consequence.
#include "platform/snd/server_socket.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <pulse/mainloop-api.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace snd {
namespace {

std::string parent_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool is_folder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::string local_socket(const char* server) {
    if (!server)
        return {};
    std::string address(server);
    if (address.starts_with("unix:"))
        address.erase(0, 5);
    if (!address.starts_with("/") || address.find_first_of(" \t\n") != std::string::npos)
        return {};
    return address;
}

bool socket_present(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool socket_answers(const std::string& path) {
    sockaddr_un addr{};
    if (path.size() >= sizeof addr.sun_path)
        return true;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true;
    bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return answers;
}

SocketWatch::SocketWatch(pa_mainloop_api* loop, std::string path, Callback* appeared, void* user)
    : m_loop(loop), m_path(std::move(path)), m_appeared(appeared), m_user(user) {}

SocketWatch::~SocketWatch() {
    disarm();
}

bool SocketWatch::arm() {
    if (armed())
        return true;
    if (m_path.empty() || m_path.front() != '/')
        return false;
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return false;
    if (watch_nearest_folder()) {
        m_io = m_loop->io_new(
            m_loop, m_fd, PA_IO_EVENT_INPUT,
            [](pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void* self) {
                static_cast<SocketWatch*>(self)->read_events();
            },
            this);
    }
    if (!m_io) {
        disarm();
        return false;
    }
    return true;
}

void SocketWatch::disarm() {
    if (m_io)
        m_loop->io_free(m_io);
    m_io = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_wd = -1;
    m_watched.clear();
}

// The folder the socket would be in, or the nearest one above it that
// exists. In the socket's own folder only the socket's coming matters; above
// it, the next folder down appearing (or coming in by a rename). A folder
// made below the watched one before the watch was in place is looked for
// again once it is.
bool SocketWatch::watch_nearest_folder() {
    const std::string folder = parent_of(m_path);
    for (;;) {
        std::string nearest = folder;
        while (nearest != "/" && !is_folder(nearest))
            nearest = parent_of(nearest);
        if (nearest == m_watched && m_wd >= 0)
            return true;
        if (m_wd >= 0)
            ::inotify_rm_watch(m_fd, m_wd);
        uint32_t mask = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
        if (nearest == folder)
            mask |= IN_ATTRIB;
        m_wd = ::inotify_add_watch(m_fd, nearest.c_str(), mask);
        m_watched = m_wd >= 0 ? nearest : std::string();
        // Gone between the look and the watch (a folder being removed
        // whole): look again, higher up.
        if (m_wd < 0 && (errno == ENOENT || errno == ENOTDIR))
            continue;
        if (m_wd < 0)
            return false;
    }
}

void SocketWatch::read_events() {
    // Drained whole: the descriptor is level-triggered for the loop.
    alignas(inotify_event) std::array<char, 4096> buffer;
    bool folder_gone = false;
    for (;;) {
        ssize_t n = ::read(m_fd, buffer.data(), buffer.size());
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            if (event->wd == m_wd && (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)))
                folder_gone = true;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    if (folder_gone) {
        // A folder moved away keeps its watch: it must not be heard from.
        ::inotify_rm_watch(m_fd, m_wd);
        m_wd = -1;
        m_watched.clear();
    }
    // A folder on the way may have come (or gone): the watch follows.
    if (!watch_nearest_folder()) {
        disarm();
        m_appeared(m_user);
        return;
    }
    if (socket_present(m_path))
        m_appeared(m_user);
}

} // namespace snd
