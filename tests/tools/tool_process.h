// Test helpers for the loopback servers in tools/: start one as a child
// process and learn its ports, and talk to it as a raw HTTP/ICY client.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tools_test {

// A server started for one test; stopped (SIGTERM, then reaped) when the
// object goes. `ports()` are those it printed as "listening PORT".
class ToolProcess {
public:
    ToolProcess(const std::string& program, const std::vector<std::string>& args,
                size_t port_count = 1);
    ~ToolProcess();
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    bool ready() const { return m_ports.size() == m_expected; }
    const std::vector<uint16_t>& ports() const { return m_ports; }
    uint16_t port() const { return m_ports.empty() ? 0 : m_ports[0]; }
    // Waits for the process to end by itself; its exit status, or -1 when it
    // did not end within `limit`.
    int wait_exit(std::chrono::seconds limit);

private:
    pid_t m_pid{-1};
    size_t m_expected;
    std::vector<uint16_t> m_ports;
};

// What a client got: the response head (up to the blank line, or nothing when
// the server sent no head) and the body bytes after it.
struct Reply {
    std::string head;
    std::string body;
    bool closed{false}; // the server closed the connection
};

// Sends `request` to 127.0.0.1:`port` and reads until `body_bytes` of body
// have come, the server closes, or `limit` passes. `has_head`: the answer
// begins with a status line and headers.
Reply fetch(uint16_t port, const std::string& request, size_t body_bytes,
            std::chrono::seconds limit = std::chrono::seconds(20), bool has_head = true);

// Body split by icy-metaint: the audio bytes and the text of every metadata
// block in order ("" for an empty block). `ok` is false when a block's bytes
// do not form a well-made block (not "StreamTitle=", or nonzero padding).
struct IcyParts {
    std::string audio;
    std::vector<std::string> blocks;
    bool ok{true};
};
IcyParts split_icy(const std::string& body, size_t metaint);

// A header's value in a response head (case-insensitive name), or "".
std::string header_value(const std::string& head, const std::string& name);

// A folder private to this test binary, removed at exit.
const std::string& scratch_dir();

// Makes a 3 s test MP3 of a `hz` tone with tools/test-station/make-audio.sh
// (once per tone and test binary) and returns its path; "" on failure.
const std::string& test_mp3(int hz = 1000);

} // namespace tools_test
