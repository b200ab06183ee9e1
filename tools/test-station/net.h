// Small POSIX socket helpers shared by the test station and the forward
// proxy: loopback listeners, whole writes, and reading one HTTP request head.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tools {

// Owns one file descriptor and closes it once.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : m_fd(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    ~Fd();

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release();
    void reset(int fd = -1);

private:
    int m_fd{-1};
};

// Binds a TCP listener on 127.0.0.1 only; port 0 picks a free one. On failure
// the returned Fd is invalid and `error` says why.
Fd listen_loopback(uint16_t port, std::string& error);
uint16_t local_port(int fd);
Fd connect_loopback(uint16_t port);

// Sends every byte or fails (peer gone, send timeout); never raises SIGPIPE.
bool send_all(int fd, const void* data, size_t size);
bool send_all(int fd, const std::string& text);

// Both directions time out after `seconds`, so a silent peer cannot hold a
// thread for ever.
void set_io_timeouts(int fd, int seconds);

// Reads up to and including the blank line that ends an HTTP head. Bytes read
// past it are returned in `rest`. False when the peer closes, times out or
// sends more than `cap` bytes without ending the head.
bool read_head(int fd, size_t cap, std::string& head, std::string& rest);

struct RequestHead {
    std::string method;
    std::string target; // as sent: origin form ("/128") or absolute ("http://h:p/128")
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers; // in order, as sent

    // First header of that name (case-insensitive), or empty.
    std::string header(const std::string& name) const;
};

// Parses a request line and header lines; nullopt for anything malformed.
std::optional<RequestHead> parse_request_head(const std::string& head);

struct HttpUrl {
    std::string host; // lower-cased
    uint16_t port{80};
    std::string path; // origin form, at least "/"
};

// Splits "http://host[:port][/path]"; nullopt for other schemes or bad ports.
std::optional<HttpUrl> parse_http_url(const std::string& url);

// The path of a request target, whether it came in origin or absolute form.
std::string origin_path(const std::string& target);

bool iequals(const std::string& a, const std::string& b);

} // namespace tools
