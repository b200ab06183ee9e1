// forward-proxy: an HTTP forward proxy on 127.0.0.1 for tests and the demo.
// Clients reach it through http_proxy; each absolute-URI request is routed by
// the --route rules to a local server, sent on in origin form, and the two
// connections are then relayed both ways until either side closes. Requests
// no rule matches get 502. Prints "listening PORT" once ready and exits after
// --duration seconds.
#include "net.h"
#include "routes.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char* usage = "usage: forward-proxy [--port N] --route "
                    "http://HOST:PORT/PATH=http://127.0.0.1:PORT2/PATH2...\n"
                    "       [--duration S]\n";

constexpr size_t max_request_head = 64 * 1024;
constexpr int io_timeout_s = 30;
constexpr int max_connections = 256;

std::vector<proxy::Route> g_routes;
std::atomic<int> g_connections{0};

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "forward-proxy: %s\n%s", message.c_str(), usage);
    std::exit(2);
}

void reply(int fd, int code, const std::string& reason) {
    std::string body = std::to_string(code) + " " + reason + "\n";
    tools::send_all(fd, "HTTP/1.1 " + std::to_string(code) + " " + reason +
                            "\r\nContent-Type: text/plain\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

// Headers that belong to the hop between client and proxy, not to the server.
bool hop_by_hop(const std::string& name) {
    for (const char* h : {"Connection", "Proxy-Connection", "Keep-Alive", "Proxy-Authorization",
                          "Proxy-Authenticate", "TE", "Trailer", "Upgrade"})
        if (tools::iequals(name, h))
            return true;
    return false;
}

// Copies bytes both ways until either side closes or errs.
void relay(int a, int b) {
    pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    char buf[16384];
    for (;;) {
        int n = ::poll(fds, 2, -1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            ssize_t got = ::recv(fds[i].fd, buf, sizeof buf, 0);
            if (got <= 0)
                return;
            if (!tools::send_all(fds[1 - i].fd, buf, static_cast<size_t>(got)))
                return;
        }
    }
}

void serve(int raw_fd) {
    tools::Fd client(raw_fd);
    tools::set_io_timeouts(client.get(), io_timeout_s);
    std::string head, rest;
    if (!tools::read_head(client.get(), max_request_head, head, rest))
        return;
    auto req = tools::parse_request_head(head);
    if (!req) {
        reply(client.get(), 400, "Bad Request");
        return;
    }
    if (req->method == "CONNECT") {
        reply(client.get(), 501, "Not Implemented");
        return;
    }
    auto url = tools::parse_http_url(req->target);
    if (!url) {
        reply(client.get(), 400, "Bad Request");
        return;
    }
    auto target = proxy::route(g_routes, *url);
    if (!target) {
        std::fprintf(stderr, "forward-proxy: no route for %s\n", req->target.c_str());
        reply(client.get(), 502, "Bad Gateway");
        return;
    }
    tools::Fd server = tools::connect_loopback(target->port);
    if (!server.valid()) {
        std::fprintf(stderr, "forward-proxy: %s: cannot connect to port %u\n", req->target.c_str(),
                     unsigned(target->port));
        reply(client.get(), 502, "Bad Gateway");
        return;
    }
    tools::set_io_timeouts(server.get(), io_timeout_s);
    std::fprintf(stderr, "forward-proxy: %s %s -> 127.0.0.1:%u%s\n", req->method.c_str(),
                 req->target.c_str(), unsigned(target->port), target->path.c_str());

    // Host stays as the client sent it, as a real proxy does. The server is
    // asked to close after its answer, so that a client reusing this
    // connection cannot reach the wrong server.
    std::string out = req->method + " " + target->path + " " + req->version + "\r\n";
    for (const auto& [name, value] : req->headers)
        if (!hop_by_hop(name))
            out += name + ": " + value + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += rest;
    if (!tools::send_all(server.get(), out)) {
        reply(client.get(), 502, "Bad Gateway");
        return;
    }
    // Streams are long: only a peer that stops reading for the whole timeout
    // ends the relay, never a quiet server.
    timeval none{};
    ::setsockopt(client.get(), SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
    ::setsockopt(server.get(), SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
    relay(client.get(), server.get());
}

long number(const std::string& option, const std::string& text, long low, long high) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        fail(option + " needs a number, got '" + text + "'");
    long value = std::stol(text);
    if (value < low || value > high)
        fail(option + " must be " + std::to_string(low) + ".." + std::to_string(high));
    return value;
}

} // namespace

int main(int argc, char** argv) {
    long port = 0;
    long duration_s = 600;
    for (int i = 1; i < argc; ++i) {
        std::string opt = argv[i];
        if (opt == "--help" || opt == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (i + 1 >= argc)
            fail("missing value after " + opt);
        std::string val = argv[++i];
        if (opt == "--port")
            port = number(opt, val, 0, 65535);
        else if (opt == "--duration")
            duration_s = number(opt, val, 1, 86400 * 7);
        else if (opt == "--route") {
            std::string error;
            auto r = proxy::parse_route(val, error);
            if (!r)
                fail(error);
            g_routes.push_back(*r);
        } else
            fail("unknown option " + opt);
    }

    std::signal(SIGPIPE, SIG_IGN);
    std::string error;
    tools::Fd listener = tools::listen_loopback(static_cast<uint16_t>(port), error);
    if (!listener.valid())
        fail(error);
    std::thread([fd = listener.get()] {
        for (;;) {
            int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            if (g_connections.fetch_add(1) >= max_connections) {
                g_connections.fetch_sub(1);
                ::close(c);
                continue;
            }
            std::thread([c] {
                serve(c);
                g_connections.fetch_sub(1);
            }).detach();
        }
    }).detach();
    std::printf("listening %u\n", unsigned(tools::local_port(listener.get())));
    std::fflush(stdout);

    std::this_thread::sleep_for(std::chrono::seconds(duration_s));
    std::fflush(nullptr);
    _exit(0);
}
