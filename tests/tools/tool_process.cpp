// Child-process and raw-client helpers for the tools' tests.
#include "tool_process.h"

#include "net.h"

#include "../support/temp_folder.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed to posix_spawn so that the child runs with the test binary's own environment.
extern char** environ;

namespace tools_test {

using Clock = std::chrono::steady_clock;

// Spawns the program with its stdout on a pipe, then reads that pipe line by line until port_count
// "listening PORT" lines have come, 30 s pass, or the pipe ends. If the pipe or the spawn fails,
// m_pid stays -1 and no ports are read, so ready() is false unless port_count is 0.
ToolProcess::ToolProcess(const std::string& program, const std::vector<std::string>& args,
                         size_t port_count)
    : m_expected(port_count) {
    int out[2];
    if (::pipe(out) != 0)
        return;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    tools::Fd reader(out[0]);
    if (m_pid < 0)
        return;
    // Generous: a loaded machine may be slow to start a process.
    auto deadline = Clock::now() + std::chrono::seconds(30);
    std::string text;
    // Polling in 200 ms slices lets the deadline be rechecked even when the child prints nothing.
    // A partial line stays in text for the next read: "listening 8000\nlis" yields 8000 and keeps
    // "lis".
    while (m_ports.size() < m_expected && Clock::now() < deadline) {
        pollfd p{reader.get(), POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0)
            continue;
        char buf[256];
        ssize_t n = ::read(reader.get(), buf, sizeof buf);
        // Zero means end-of-file (the child closed stdout or exited) and negative means an error;
        // either one stops the wait with fewer ports than expected.
        if (n <= 0)
            break;
        text.append(buf, static_cast<size_t>(n));
        size_t nl;
        while ((nl = text.find('\n')) != std::string::npos) {
            std::string line = text.substr(0, nl);
            text.erase(0, nl + 1);
            // Offset 10 skips "listening ", so "listening 8123" gives 8123; a non-numeric tail
            // gives 0.
            if (line.rfind("listening ", 0) == 0)
                m_ports.push_back(static_cast<uint16_t>(std::atoi(line.c_str() + 10)));
        }
    }
}

ToolProcess::~ToolProcess() {
    // Covers both a failed spawn and a child already reaped by wait_exit, so no signal goes to a
    // stale pid.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    int status;
    ::waitpid(m_pid, &status, 0);
}

// Polls waitpid without blocking every 50 ms. Once the child is reaped, m_pid becomes -1 so the
// destructor does nothing; a child killed by SIGTERM (15) gives 128 + 15 = 143. It also returns -1
// at once if there is no child.
int ToolProcess::wait_exit(std::chrono::seconds limit) {
    auto deadline = Clock::now() + limit;
    while (m_pid > 0 && Clock::now() < deadline) {
        int status;
        pid_t r = ::waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            m_pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

Reply fetch(uint16_t port, const std::string& request, size_t body_bytes,
            std::chrono::seconds limit, bool has_head) {
    Reply reply;
    tools::Fd fd = tools::connect_loopback(port);
    if (!fd.valid() || !tools::send_all(fd.get(), request)) {
        reply.closed = true;
        return reply;
    }
    auto deadline = Clock::now() + limit;
    std::string data;
    // Without a head, every received byte counts as body from the start.
    bool head_done = !has_head;
    char buf[16384];
    for (;;) {
        // The head keeps its blank line (4 bytes), and any bytes after it remain in data as the
        // start of the body.
        if (!head_done) {
            size_t end = data.find("\r\n\r\n");
            if (end != std::string::npos) {
                reply.head = data.substr(0, end + 4);
                data.erase(0, end + 4);
                head_done = true;
            }
        }
        // recv takes up to 16384 bytes at a time, so the body can run past body_bytes; with
        // body_bytes 0 the read ends as soon as the head is complete.
        if (head_done && data.size() >= body_bytes)
            break;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fd.get(), POLLIN, 0};
        // The poll timeout is the time left. A timeout or interrupted poll loops back, and the
        // deadline check then ends the read.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        ssize_t n = ::recv(fd.get(), buf, sizeof buf, 0);
        if (n <= 0) {
            reply.closed = true;
            break;
        }
        data.append(buf, static_cast<size_t>(n));
    }
    if (head_done)
        reply.body = data;
    else
        reply.head = data; // an unfinished head, shown by failing checks
    return reply;
}

// Walks ICY framing: metaint audio bytes, one length byte counting 16-byte units, then that many
// metadata bytes. With metaint 4, "AAAA", byte 1, 16 block bytes and "BB" give audio "AAAABB" and
// one block.
IcyParts split_icy(const std::string& body, size_t metaint) {
    IcyParts parts;
    size_t pos = 0;
    while (pos < body.size()) {
        size_t take = std::min(metaint, body.size() - pos);
        parts.audio.append(body, pos, take);
        pos += take;
        // Stops before a length byte when the last audio run is short or the body ends exactly at
        // a block boundary.
        if (take < metaint || pos >= body.size())
            break;
        size_t len = static_cast<unsigned char>(body[pos]) * 16u;
        if (pos + 1 + len > body.size())
            break; // the block is not all here yet
        std::string block = body.substr(pos + 1, len);
        pos += 1 + len;
        // Text ends at the first NUL; any nonzero byte after it marks the block as not well made.
        // A zero length byte gives an empty block, which is accepted.
        size_t text_end = block.find('\0');
        std::string text = block.substr(0, text_end);
        if (text_end != std::string::npos &&
            block.find_first_not_of('\0', text_end) != std::string::npos)
            parts.ok = false;
        if (len > 0 && text.rfind("StreamTitle='", 0) != 0)
            parts.ok = false;
        parts.blocks.push_back(text);
    }
    return parts;
}

// Scans the head line by line and returns the first line whose part before ':' matches name
// case-insensitively, trimmed of trailing CR/spaces and leading spaces. The status line has no
// colon and is skipped. An absent header and an empty value both give "".
std::string header_value(const std::string& head, const std::string& name) {
    size_t pos = 0;
    while (pos < head.size()) {
        size_t nl = head.find('\n', pos);
        std::string line = head.substr(pos, nl == std::string::npos ? nl : nl - pos);
        pos = nl == std::string::npos ? head.size() : nl + 1;
        size_t colon = line.find(':');
        if (colon == std::string::npos || !tools::iequals(line.substr(0, colon), name))
            continue;
        std::string value = line.substr(colon + 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == ' '))
            value.pop_back();
        while (!value.empty() && value.front() == ' ')
            value.erase(0, 1);
        return value;
    }
    return {};
}

// A scratch folder for the test binary, removed when it exits.
const std::string& scratch_dir() {
    // A function-local static is created on the first call and destroyed at program exit.
    static const TempFolder dir;
    return dir.path();
}

// Results are cached per tone; a failed script run caches "" as well, so it is not retried. The
// returned references stay valid because std::map nodes never move.
const std::string& test_mp3(int hz) {
    static std::map<int, std::string> made;
    auto it = made.find(hz);
    if (it != made.end())
        return it->second;
    std::string out = scratch_dir() + "/tone" + std::to_string(hz) + ".mp3";
    std::string cmd = std::string(MAKE_AUDIO_SCRIPT) + " " + out + " " + std::to_string(hz) + " 3";
    if (std::system(cmd.c_str()) != 0)
        out.clear();
    return made.emplace(hz, out).first->second;
}

} // namespace tools_test
