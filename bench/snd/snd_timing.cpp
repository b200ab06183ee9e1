// snd_timing AUDIO.mp3 [ROUNDS]: times the library's calls against a local
// test station, with the default sink recorded by parec. Run it under
// scripts/with-test-world. Prints, for each figure, the median and the worst
// of ROUNDS rounds (default 5), in milliseconds:
//   open       SND_StreamCreateURL of the local stream
//   first      SND_ChannelPlay on an opened stream -> first loud sample seen
//   volume     SND_ChannelSetAttribute(0.5)        -> first half-level block
//   stop       SND_ChannelStop                     -> first silent block
//   free       SND_StreamFree on a playing stream (the call itself)
//   silent     SND_StreamCreateURL of a server that accepts and never
//              answers, with a 1500 ms network timeout, until it fails
//   headonly   the same with a server that sends a head and then nothing
// Times seen through parec include its ~10 ms of recording latency.
#include "platform/snd/snd.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

int spawn_with_stdout(std::vector<std::string> argv, int& out_fd) {
    int p[2];
    if (pipe(p) != 0)
        return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, p[1], 1);
    posix_spawn_file_actions_addclose(&fa, p[0]);
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(p[1]);
    out_fd = p[0];
    return pid;
}

// Watches the sink's monitor block by block (10 ms) and answers when a
// condition on a block's peak first holds after a given moment.
class Monitor {
public:
    Monitor() {
        const char* sink = std::getenv("RADIO_VL_SINK");
        m_pid = spawn_with_stdout({"parec", "-d", std::string(sink ? sink : "") + ".monitor",
                                   "--raw", "--format=s16le", "--rate=44100", "--channels=2",
                                   "--latency-msec=10"},
                                  m_fd);
        m_thread = std::thread([this] { loop(); });
    }
    ~Monitor() {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_thread.join();
        close(m_fd);
    }
    // Milliseconds from `since` to the first block (arriving after `since`)
    // whose peak satisfies `test`; -1 after 5 s.
    double wait_for(Clock::time_point since, const std::function<bool(int)>& test) {
        auto end = since + std::chrono::seconds(5);
        while (Clock::now() < end) {
            {
                std::lock_guard lock(m_mutex);
                for (auto& [t, peak] : m_blocks)
                    if (t >= since && test(peak))
                        return std::chrono::duration<double, std::milli>(t - since).count();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return -1;
    }
    int recent_peak() {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::lock_guard lock(m_mutex);
        int peak = 0;
        for (size_t i = m_blocks.size() > 20 ? m_blocks.size() - 20 : 0; i < m_blocks.size(); ++i)
            peak = std::max(peak, m_blocks[i].second);
        return peak;
    }

private:
    void loop() {
        std::vector<int16_t> buf(441 * 2);
        size_t have = 0;
        for (;;) {
            ssize_t n =
                read(m_fd, reinterpret_cast<char*>(buf.data()) + have, buf.size() * 2 - have);
            if (n <= 0)
                return;
            have += size_t(n);
            if (have < buf.size() * 2)
                continue;
            int peak = 0;
            for (int16_t s : buf)
                peak = std::max(peak, std::abs(int(s)));
            std::lock_guard lock(m_mutex);
            m_blocks.emplace_back(Clock::now(), peak);
            have = 0;
        }
    }
    int m_pid{-1};
    int m_fd{-1};
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::pair<Clock::time_point, int>> m_blocks;
};

// A loopback server that accepts every connection, sends `head` (possibly
// nothing) and then holds the connection open, silent, until it goes.
class SilentServer {
public:
    explicit SilentServer(std::string head) : m_head(std::move(head)) {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(m_fd, 16) != 0 ||
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] {
            for (;;) {
                int c = accept(m_fd, nullptr, nullptr);
                if (c < 0)
                    return; // the listening socket was shut down
                if (!m_head.empty())
                    (void)!write(c, m_head.data(), m_head.size());
                m_held.push_back(c);
            }
        });
    }
    ~SilentServer() {
        shutdown(m_fd, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        close(m_fd);
        for (int c : m_held)
            close(c);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/stream"; }

private:
    std::string m_head;
    int m_fd{-1};
    int m_port{0};
    std::thread m_thread;
    std::vector<int> m_held;
};

double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

void report(const char* name, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty() || v.front() < 0) {
        std::printf("%-8s failed\n", name);
        return;
    }
    std::printf("%-8s median %7.2f ms   worst %7.2f ms\n", name, v[v.size() / 2], v.back());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: snd_timing AUDIO.mp3 [ROUNDS]\n");
        return 2;
    }
    int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    int station_out = -1;
    int station = spawn_with_stdout(
        {TEST_STATION, "--port", "0", "--audio", argv[1], "--title", "Bench", "--duration", "600"},
        station_out);
    std::string line;
    char c;
    while (read(station_out, &c, 1) == 1 && c != '\n')
        line += c;
    if (line.rfind("listening ", 0) != 0) {
        std::fprintf(stderr, "snd_timing: the test station did not start\n");
        return 1;
    }
    std::string url = "http://127.0.0.1:" + line.substr(10) + "/128";
    if (!SND_Init(-1, 44100, 0, nullptr, nullptr)) {
        std::fprintf(stderr, "snd_timing: SND_Init failed: %d\n", SND_ErrorGetCode());
        return 1;
    }
    Monitor monitor;
    std::vector<double> open, first, volume, stop, free_;
    // Round 0 warms up: an idle null sink renders in 2 s blocks until a
    // stream asks for less, which would time the sink, not the library.
    for (int r = -1; r < rounds; ++r) {
        if (r == 0) {
            open.clear(), first.clear(), volume.clear(), stop.clear(), free_.clear();
        }
        auto t = Clock::now();
        uint32_t h = SND_StreamCreateURL(url.c_str(), 0, 0, nullptr, nullptr);
        open.push_back(h ? ms_since(t) : -1);
        if (!h)
            break;
        t = Clock::now();
        SND_ChannelPlay(h, false);
        first.push_back(monitor.wait_for(t, [](int p) { return p > 1000; }));
        int full = monitor.recent_peak();
        t = Clock::now();
        SND_ChannelSetAttribute(h, SND_ATTRIB_VOL, 0.5f);
        volume.push_back(monitor.wait_for(t, [&](int p) { return p < full * 6 / 10; }));
        SND_ChannelSetAttribute(h, SND_ATTRIB_VOL, 1.0f);
        monitor.recent_peak();
        t = Clock::now();
        SND_ChannelStop(h);
        stop.push_back(monitor.wait_for(t, [](int p) { return p < 50; }));
        SND_ChannelPlay(h, false);
        monitor.recent_peak();
        t = Clock::now();
        SND_StreamFree(h);
        free_.push_back(ms_since(t));
        monitor.recent_peak();
    }
    report("open", open);
    report("first", first);
    report("volume", volume);
    report("stop", stop);
    report("free", free_);

    // How long an open of a silent server takes to fail, against its deadline.
    constexpr uint32_t deadline_ms = 1500;
    SND_SetConfig(SND_CONFIG_NET_TIMEOUT, deadline_ms);
    for (const auto& [name, head] :
         {std::pair<const char*, std::string>{"silent", ""},
          {"headonly", "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n"}}) {
        SilentServer server(head);
        std::vector<double> took;
        for (int r = 0; r < rounds; ++r) {
            auto t = Clock::now();
            uint32_t h = SND_StreamCreateURL(server.url().c_str(), 0, 0, nullptr, nullptr);
            bool timed_out = h == 0 && SND_ErrorGetCode() == SND_ERROR_TIMEOUT;
            took.push_back(timed_out ? ms_since(t) : -1);
            if (h)
                SND_StreamFree(h);
        }
        report(name, took);
    }
    kill(station, SIGTERM);
    waitpid(station, nullptr, 0);
    return 0;
}
