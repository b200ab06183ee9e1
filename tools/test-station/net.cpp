// POSIX socket helpers for the loopback test servers.
#include "net.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace tools {

// Takes over the other descriptor and leaves `other` at -1. Any descriptor this object held is
// closed first, through reset.
Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other)
        reset(other.release());
    return *this;
}

Fd::~Fd() {
    reset();
}

// Hands the descriptor to the caller without closing it. The object is left at -1, so its
// destructor closes nothing.
int Fd::release() {
    int fd = m_fd;
    m_fd = -1;
    return fd;
}

// Closes the current descriptor only when it is valid, then adopts `fd`. The default of -1 leaves
// the object empty.
void Fd::reset(int fd) {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

static sockaddr_in loopback_address(uint16_t port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

// Each failure returns a default Fd. The local `fd` still owns the socket, so it is closed on the
// way out.
Fd listen_loopback(uint16_t port, std::string& error) {
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) {
        error = std::string("socket: ") + std::strerror(errno);
        return {};
    }
    // SO_REUSEADDR lets a port still held in TIME_WAIT be bound again. The result of this call is
    // not checked.
    int one = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr = loopback_address(port);
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        error = "bind 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
        return {};
    }
    if (::listen(fd.get(), 64) != 0) {
        error = std::string("listen: ") + std::strerror(errno);
        return {};
    }
    return fd;
}

// After binding port 0, this reads back the port the kernel chose. It returns 0 when getsockname
// fails.
uint16_t local_port(int fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return 0;
    return ntohs(addr.sin_port);
}

// Gives an invalid Fd on any failure, without an error text; errno is left as the failing call set
// it.
Fd connect_loopback(uint16_t port) {
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid())
        return {};
    sockaddr_in addr = loopback_address(port);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return {};
    return fd;
}

// send may write only part of the buffer, so the loop advances until nothing is left. EINTR
// retries, and 0 or any other error returns false. MSG_NOSIGNAL turns a closed peer into EPIPE
// instead of SIGPIPE.
bool send_all(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool send_all(int fd, const std::string& text) {
    return send_all(fd, text.data(), text.size());
}

// Neither setsockopt result is checked. With `seconds` of 0 the socket gets no timeout at all.
void set_io_timeouts(int fd, int seconds) {
    timeval tv{};
    tv.tv_sec = seconds;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// The whole buffer is searched on every round, and the earlier of the two terminators wins.
// Example: "GET / HTTP/1.0\n\nxyz" finds "\n\n" at 14 with skip 2, so `head` is 16 bytes and
// `rest` is "xyz".
bool read_head(int fd, size_t cap, std::string& head, std::string& rest) {
    std::string buf;
    char chunk[4096];
    for (;;) {
        // Accept bare LF line ends too: hand-typed requests use them.
        size_t end = buf.find("\r\n\r\n");
        size_t skip = 4;
        size_t lf = buf.find("\n\n");
        if (lf != std::string::npos && (end == std::string::npos || lf < end)) {
            end = lf;
            skip = 2;
        }
        if (end != std::string::npos) {
            head = buf.substr(0, end + skip);
            rest = buf.substr(end + skip);
            return true;
        }
        // The cap is checked only after the search. A head whose end has already arrived is
        // accepted even when the buffer has grown up to one chunk past `cap`.
        if (buf.size() > cap)
            return false;
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        buf.append(chunk, static_cast<size_t>(n));
    }
}

// Lengths are compared first; the bytes are then compared through std::tolower as unsigned char.
bool iequals(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (std::tolower(x) != std::tolower(y))
            return false;
    }
    return true;
}

// Leading space and tab are dropped, and trailing CR as well. An all-blank string gives an empty
// result.
static std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::string RequestHead::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (iequals(key, name))
            return value;
    return {};
}

// Splits at LF, drops a trailing CR and stops at the first empty line. Example: "GET /128
// HTTP/1.0" gives s1=3 and s2=8, so method "GET", target "/128", version "HTTP/1.0". Header names
// are kept untrimmed, and only values are trimmed.
std::optional<RequestHead> parse_request_head(const std::string& head) {
    RequestHead req;
    size_t pos = 0;
    bool first = true;
    while (pos < head.size()) {
        size_t nl = head.find('\n', pos);
        if (nl == std::string::npos)
            nl = head.size();
        std::string line = head.substr(pos, nl - pos);
        pos = nl + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            break;
        if (first) {
            first = false;
            size_t s1 = line.find(' ');
            size_t s2 = s1 == std::string::npos ? s1 : line.find(' ', s1 + 1);
            if (s1 == std::string::npos || s2 == std::string::npos || s1 == 0 || s2 == s1 + 1)
                return std::nullopt;
            req.method = line.substr(0, s1);
            req.target = line.substr(s1 + 1, s2 - s1 - 1);
            req.version = line.substr(s2 + 1);
            if (req.version.rfind("HTTP/", 0) != 0)
                return std::nullopt;
            continue;
        }
        size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0)
            return std::nullopt;
        req.headers.emplace_back(line.substr(0, colon), trim(line.substr(colon + 1)));
    }
    // Nothing before the blank line means no request line, which is refused.
    if (first)
        return std::nullopt;
    return req;
}

std::optional<HttpUrl> parse_http_url(const std::string& url) {
    static const std::string scheme = "http://";
    if (url.size() < scheme.size() || !iequals(url.substr(0, scheme.size()), scheme))
        return std::nullopt;
    std::string rest = url.substr(scheme.size());
    size_t slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    HttpUrl out;
    out.path = slash == std::string::npos ? "/" : rest.substr(slash);
    size_t colon = authority.rfind(':');
    if (colon != std::string::npos) {
        std::string digits = authority.substr(colon + 1);
        authority.resize(colon);
        // At most five digits are allowed, so std::stoul cannot go out of range before the
        // 1..65535 check.
        if (digits.empty() || digits.size() > 5 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        unsigned long port = std::stoul(digits);
        if (port == 0 || port > 65535)
            return std::nullopt;
        out.port = static_cast<uint16_t>(port);
    }
    if (authority.empty())
        return std::nullopt;
    for (char& c : authority)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out.host = authority;
    return out;
}

// An absolute URL gives its path. Anything else is returned as sent, with an empty target becoming
// "/".
std::string origin_path(const std::string& target) {
    if (auto url = parse_http_url(target))
        return url->path;
    return target.empty() ? "/" : target;
}

} // namespace tools
