/*
 * Test helpers that start external programs and fixtures on loopback ports, make test media, and
 * analyse recorded sound. Children are started with posix_spawnp, with optional environment
 * overrides, and stopped with SIGTERM and then SIGKILL. Audio files and certificates are made with
 * sox, lame and openssl inside one scratch directory per process, and cached by key under a mutex.
 * Station, ForwardProxy and TlsTerminator run servers whose port is learned from a "listening"
 * line or by probing. CannedServer answers connections from its own thread until its destructor
 * writes to a wake pipe. NewServerStreams counts new sink inputs reported by pactl, and Recorder
 * stores the left channel of a sink monitor for frequency_of, peak_of and first_loud.
 */
#include "support.h"

#include "../support/temp_folder.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

// The parent's environment, which spawn copies into each child with extra_env applied.
extern char** environ;

namespace snd_test {
namespace {

// Starts argv[0], searched on PATH, with stdout and stderr moved onto the given descriptors when
// they are non-negative, and returns the child's pid or -1. The char pointers refer into argv and
// env_store, which outlive the call.
int spawn(const std::vector<std::string>& argv, int stdout_fd, int stderr_fd,
          const std::vector<std::string>& extra_env = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on descriptors 1 and 2, so O_CLOEXEC pipe ends passed here still
    // reach the child.
    if (stdout_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1);
    if (stderr_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stderr_fd, 2);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // A variable of `extra_env` takes the place of one of the same name; a
    // bare name removes it.
    auto name_of = [](const std::string& e) { return e.substr(0, e.find('=')); };
    std::vector<std::string> env_store;
    // Example: extra_env {"LANG=C", "HOME"} drops the parent's LANG and HOME here, and only LANG=C
    // is added back below.
    for (char** e = environ; *e; ++e) {
        std::string name = name_of(*e);
        if (std::none_of(extra_env.begin(), extra_env.end(),
                         [&](const std::string& x) { return name_of(x) == name; }))
            env_store.push_back(*e);
    }
    for (const auto& e : extra_env)
        if (e.find('=') != std::string::npos)
            env_store.push_back(e);
    // Filled only after env_store is complete, so no reallocation can move the strings these
    // pointers refer to.
    std::vector<char*> env;
    for (auto& e : env_store)
        env.push_back(e.data());
    env.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp reports failure through its return value, so pid is used only when rc is zero.
    return rc == 0 ? pid : -1;
}

// Gives the child about 2 s (100 polls of 20 ms) to exit on SIGTERM, then kills it and reaps it
// either way, so no zombie is left. A pid <= 0 from a failed spawn is ignored.
void stop_child(int pid) {
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
}

// Binds port 0 so the kernel picks a free loopback port, then reads the chosen port back with
// getsockname. A failed socket call leaves fd at -1, so bind fails and this throws.
int listen_loopback(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0)
        throw std::runtime_error("cannot listen on loopback");
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

} // namespace

// Polls every 10 ms. After the deadline the condition is checked once more, so a condition that
// became true during the last sleep still counts.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
    auto end = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Made once, on the first call, under the thread-safe initialisation of function statics. An empty
// path means creation failed, and every later call throws too.
const std::string& scratch_dir() {
    // Inside the test world when there is one.
    static const char* const world = std::getenv("RADIO_VL_WORLD");
    static const TempFolder dir(world ? std::filesystem::path(world)
                                      : std::filesystem::temp_directory_path());
    if (dir.path().empty())
        throw std::runtime_error("mkdtemp failed");
    return dir.path();
}

int run_command(const std::vector<std::string>& argv, std::string* out,
                const std::vector<std::string>& extra_env) {
    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC) != 0)
        return -1;
    // Even when spawn fails, the write end is closed below, so the read loop sees end of file at
    // once.
    int pid = spawn(argv, pipefd[1], -1, extra_env);
    ::close(pipefd[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    // All output is read before waitpid, so a child that fills the pipe cannot block against a
    // parent that waits.
    while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0)
        text.append(buf, size_t(n));
    ::close(pipefd[0]);
    if (out)
        *out = text;
    if (pid <= 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Shell-style status: the exit code, or 128 plus the signal, so a child killed by SIGKILL (9)
    // gives 137. Pipe or spawn failure gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Cached by name only: a second call with the same name returns the first file even if synth
// differs. Output is 44.1 kHz stereo 16-bit WAV encoded as 128 kbit/s CBR MP3. On failure nothing
// is cached, so a later call tries again.
std::string synth_mp3(const std::string& name, const std::vector<std::string>& synth) {
    static std::mutex mutex;
    static std::map<std::string, std::string> made;
    // Held across the external commands, so two threads never build the same file at once.
    std::lock_guard lock(mutex);
    auto it = made.find(name);
    if (it != made.end())
        return it->second;
    std::string wav = scratch_dir() + "/" + name + ".wav";
    std::string mp3 = scratch_dir() + "/" + name + ".mp3";
    std::vector<std::string> sox = {"sox", "-q", "-n", "-r", "44100", "-c", "2", "-b", "16", wav,
                                    "synth"};
    sox.insert(sox.end(), synth.begin(), synth.end());
    if (run_command(sox) != 0 || run_command({"lame", "--quiet", "--cbr", "-b", "128", wav, mp3}) != 0)
        throw std::runtime_error("cannot make test audio (sox, lame)");
    made[name] = mp3;
    return mp3;
}

// The key covers every parameter. For example 440 Hz, 2 s, 44100 Hz, 2 channels, volume 0.5 and
// Reservoir::None give "440_2_44100_2_0.5_nores".
std::string tone_mp3(double freq_hz, int seconds, int rate_hz, int channels, double volume,
                     Reservoir reservoir) {
    static std::mutex mutex;
    static std::map<std::string, std::string> made;
    std::lock_guard lock(mutex);
    std::ostringstream key;
    key << freq_hz << "_" << seconds << "_" << rate_hz << "_" << channels << "_" << volume
        << (reservoir == Reservoir::None ? "_nores" : "");
    auto it = made.find(key.str());
    if (it != made.end())
        return it->second;
    std::string wav = scratch_dir() + "/tone_" + key.str() + ".wav";
    std::string mp3 = scratch_dir() + "/tone_" + key.str() + ".mp3";
    if (run_command({"sox", "-q", "-n", "-r", std::to_string(rate_hz), "-c",
                     std::to_string(channels), "-b", "16", wav, "synth", std::to_string(seconds),
                     "sine", std::to_string(freq_hz), "vol", std::to_string(volume)}) != 0 ||
        run_command(reservoir == Reservoir::None
                        ? std::vector<std::string>{"lame", "--quiet", "--nores", "--cbr", "-b",
                                                   "128", wav, mp3}
                        : std::vector<std::string>{"lame", "--quiet", "--cbr", "-b", "128", wav,
                                                   mp3}) != 0)
        throw std::runtime_error("cannot make test audio (sox, lame)");
    made[key.str()] = mp3;
    return mp3;
}

namespace {

// Starts one of our tools that prints "listening PORT" once it accepts, its
// stderr into `err_path`; its process id and port.
std::pair<int, int> start_listening(const std::vector<std::string>& argv,
                                    const std::string& err_path) {
    // The log is truncated on each start, so it holds only this run's stderr.
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int pipefd[2];
    if (err < 0 || ::pipe2(pipefd, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot start " + argv[0]);
    int pid = spawn(argv, pipefd[1], err);
    ::close(pipefd[1]);
    ::close(err);
    // Port stays 0 until a line starting "listening " is seen. atoi then reads after its 10
    // characters, so "listening 8123" gives 8123. The loop also ends on end of file, a read error,
    // or 20 s without a byte.
    int port = 0;
    std::string line;
    char c;
    // A bounded read.
    pollfd p{pipefd[0], POLLIN, 0};
    while (port == 0 && ::poll(&p, 1, 20000) > 0 && ::read(pipefd[0], &c, 1) == 1) {
        if (c != '\n') {
            line += c;
            continue;
        }
        // rfind from position 0 only tests whether the line starts with the prefix.
        if (line.rfind("listening ", 0) == 0)
            port = std::atoi(line.c_str() + 10);
        line.clear();
    }
    ::close(pipefd[0]);
    // The child is stopped before throwing, so a failed start leaves no process behind.
    if (port == 0) {
        stop_child(pid);
        throw std::runtime_error(argv[0] + " did not start");
    }
    return {pid, port};
}

} // namespace

// Each station passes "--port 0", learns its real port from start_listening, and keeps its stderr
// log for requests().
Station::Station(const std::vector<std::string>& args) {
    static std::atomic<int> serial{0};
    // The atomic counter gives stations built concurrently distinct log files.
    m_err_path = scratch_dir() + "/station" + std::to_string(serial++) + ".err";
    std::vector<std::string> argv{TEST_STATION, "--port", "0", "--duration", "300"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::tie(m_pid, m_port) = start_listening(argv, m_err_path);
}

Station::~Station() {
    stop_child(m_pid);
}

ForwardProxy::ForwardProxy(const std::vector<std::string>& routes) {
    static std::atomic<int> serial{0};
    std::vector<std::string> argv{FORWARD_PROXY_DIR "/forward-proxy", "--port", "0",
                                  "--duration", "300"};
    // Each route becomes its own "--route" argument pair, in the given order.
    for (const auto& r : routes)
        argv.insert(argv.end(), {"--route", r});
    std::tie(m_pid, m_port) =
        start_listening(argv, scratch_dir() + "/proxy" + std::to_string(serial++) + ".err");
}

ForwardProxy::~ForwardProxy() {
    stop_child(m_pid);
}

std::string Station::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

// Rereads the station's stderr log on each call and counts lines containing " GET ". Only what the
// station has written so far is counted.
int Station::requests() const {
    std::ifstream in(m_err_path);
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        if (line.find(" GET ") != std::string::npos)
            ++n;
    return n;
}

// The socket is listening and m_port is known before the thread starts, so url() works as soon as
// construction returns. m_wake lets the destructor interrupt serve's blocking poll.
CannedServer::CannedServer(std::string response, bool hold)
    : m_response(std::move(response)), m_hold(hold) {
    m_listen = listen_loopback(m_port);
    if (::pipe2(m_wake, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    m_thread = std::thread([this] { serve(); });
}

// The wake byte and the join come before any close, so serve never polls or accepts on a closed
// descriptor. Held connections are closed only here.
CannedServer::~CannedServer() {
    char c = 0;
    (void)!::write(m_wake[1], &c, 1);
    m_thread.join();
    for (int fd : m_held)
        ::close(fd);
    ::close(m_listen);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

std::string CannedServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

// Handles one connection at a time. It reads the request head until a blank line, 16 KiB, or 2 s
// without data. It ignores the head's contents and sends the whole canned response. It then closes
// the connection or, with m_hold, keeps it open.
void CannedServer::serve() {
    for (;;) {
        pollfd p[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // After an interrupted poll the revents stay zero, so the loop simply polls again.
        if (::poll(p, 2, -1) < 0 && errno != EINTR)
            return;
        // Any event on the wake pipe, including hang-up, ends the thread.
        if (p[1].revents)
            return;
        if (!(p[0].revents & POLLIN))
            continue;
        int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Read the request head (bounded in size and time).
        std::string head;
        char buf[1024];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384) {
            pollfd q{fd, POLLIN, 0};
            if (::poll(&q, 1, 2000) <= 0)
                break;
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            head.append(buf, size_t(n));
        }
        // Counted even when the head was incomplete or the client sent nothing.
        ++m_requests;
        size_t sent = 0;
        while (sent < m_response.size()) {
            ssize_t n =
                ::send(fd, m_response.data() + sent, m_response.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += size_t(n);
        }
        // A held connection stays open after the response, so the client never sees the stream
        // end.
        if (m_hold)
            m_held.push_back(fd);
        else
            ::close(fd);
    }
}

// Returns a loopback port that was free a moment ago and has no listener once the socket is
// closed.
int closed_port() {
    int port = 0;
    int fd = listen_loopback(port);
    ::close(fd);
    return port;
}

const Certificates& certificates(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, Certificates> made;
    std::lock_guard lock(mutex);
    auto it = made.find(name);
    if (it != made.end())
        return it->second;
    std::string dir = scratch_dir() + "/tls-" + name;
    // An existing directory is reused.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot make " + dir);
    Certificates c{dir + "/ca.pem", dir + "/server.pem", dir + "/server.key"};
    const std::string ca_key = dir + "/ca.key", request = dir + "/server.csr",
                      extensions = dir + "/server.ext";
    std::ofstream(extensions) << "subjectAltName = IP:127.0.0.1\n"
                                 "basicConstraints = CA:FALSE\n"
                                 "keyUsage = digitalSignature\n"
                                 "extendedKeyUsage = serverAuth\n";
    const std::vector<std::string> key = {"-newkey", "ec", "-pkeyopt",
                                          "ec_paramgen_curve:prime256v1", "-nodes"};
    std::vector<std::string> make_ca = {
        "openssl", "req",  "-x509", "-days", "2", "-subj", "/CN=Radio VL test authority " + name,
        "-keyout", ca_key, "-out",  c.ca};
    make_ca.insert(make_ca.end(), key.begin(), key.end());
    std::vector<std::string> ask = {"openssl", "req", "-subj", "/CN=127.0.0.1",
                                    "-keyout", c.key, "-out",  request};
    ask.insert(ask.end(), key.begin(), key.end());
    if (run_command(make_ca) != 0 || run_command(ask) != 0 ||
        run_command({"openssl", "x509", "-req", "-in", request, "-CA", c.ca, "-CAkey", ca_key,
                     "-CAcreateserial", "-days", "2", "-extfile", extensions, "-out", c.cert}) != 0)
        throw std::runtime_error("cannot make test certificates (openssl)");
    // Stored only after all three openssl commands succeed, so a failure is retried on the next
    // call.
    return made[name] = c;
}

namespace {

// True when a TCP connect to the loopback port succeeds. The connection is closed at once.
bool accepts(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(port));
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

} // namespace

// Writes a stunnel config that takes TLS on m_port and forwards plain TCP to target_port.
// foreground = yes keeps stunnel from detaching, so the spawned pid is the process stop_child
// ends. Its log goes to the config path plus ".log".
TlsTerminator::TlsTerminator(int target_port, const Certificates& certs) {
    static std::atomic<int> serial{0};
    std::string conf = scratch_dir() + "/stunnel" + std::to_string(serial++) + ".conf";
    // stunnel prints no port here, so one is chosen in advance and readiness is found by probing
    // it.
    m_port = closed_port();
    std::ofstream(conf) << "foreground = yes\npid =\nsyslog = no\noutput = " << conf
                        << ".log\n[tls]\naccept = 127.0.0.1:" << m_port
                        << "\nconnect = 127.0.0.1:" << target_port << "\ncert = " << certs.cert
                        << "\nkey = " << certs.key << "\n";
    int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    m_pid = spawn({"stunnel4", conf}, -1, quiet);
    ::close(quiet);
    // stop_child ignores a pid <= 0, so this cleanup is harmless when spawn failed.
    if (m_pid <= 0 || !wait_until([&] { return accepts(m_port); })) {
        stop_child(m_pid);
        throw std::runtime_error("stunnel4 did not start (" + conf + ".log)");
    }
}

TlsTerminator::~TlsTerminator() {
    stop_child(m_pid);
}

std::string TlsTerminator::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(m_port) + path;
}

// A reader thread counts "Event 'new' on sink-input" lines from pactl subscribe. Any complete line
// sets m_ready. If the pipe cannot be made, nothing is started.
NewServerStreams::NewServerStreams() {
    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC) != 0)
        return;
    int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    m_pid = spawn({"pactl", "subscribe"}, pipefd[1], quiet);
    ::close(quiet);
    ::close(pipefd[1]);
    m_fd = pipefd[0];
    m_thread = std::thread([this] {
        std::string line;
        char c;
        while (::read(m_fd, &c, 1) == 1) {
            if (c != '\n') {
                line += c;
                continue;
            }
            if (line.find("Event 'new' on sink-input") != std::string::npos)
                ++m_count;
            m_ready = true;
            line.clear();
        }
    });
    // pactl reports nothing until something changes: changes of our own (a
    // sink made and dropped) until it reports one show that it listens.
    for (int i = 0; i < 20 && !m_ready; ++i) {
        std::string module;
        if (run_command({"pactl", "load-module", "module-null-sink",
                         "sink_name=radio_vl_probe_" + std::to_string(::getpid())},
                        &module) == 0)
            run_command({"pactl", "unload-module", module.substr(0, module.find('\n'))});
        wait_until([&] { return m_ready.load(); }, std::chrono::milliseconds(500));
    }
}

namespace {

// Ends a child whose output a thread of ours reads from `fd`.
void stop_read_child(int pid, std::thread& reader, int fd) {
    // The order matters: ending the child closes its end of the pipe, so the reader's read returns
    // and the join finishes. The fd is closed only after the join, so the thread never reads a
    // closed descriptor.
    if (pid > 0)
        stop_child(pid);
    if (reader.joinable())
        reader.join();
    if (fd >= 0)
        ::close(fd);
}

} // namespace

NewServerStreams::~NewServerStreams() {
    stop_read_child(m_pid, m_thread, m_fd);
}

// Does nothing without RADIO_VL_SINK. Otherwise it records that sink's monitor as raw s16le, 44100
// Hz stereo, asking parec for 10 ms latency.
Recorder::Recorder() {
    const char* sink = std::getenv("RADIO_VL_SINK");
    int pipefd[2];
    if (!sink || ::pipe2(pipefd, O_CLOEXEC) != 0)
        return;
    m_pid = spawn({"parec", "-d", std::string(sink) + ".monitor", "--raw", "--format=s16le",
                   "--rate=44100", "--channels=2", "--latency-msec=10"},
                  pipefd[1], -1);
    ::close(pipefd[1]);
    m_fd = pipefd[0];
    m_thread = std::thread([this] { read_loop(); });
}

Recorder::~Recorder() {
    stop_read_child(m_pid, m_thread, m_fd);
}

// Each frame is 4 bytes, and its first 2 bytes, the left sample, are kept. Bytes of a partial
// frame wait in carry for the next read. For example an 8190-byte read yields 2047 frames with 2
// bytes carried. Each read then logs its arrival time with the total frame count for time_of.
void Recorder::read_loop() {
    std::vector<char> carry;
    char buf[8192];
    ssize_t n;
    while ((n = ::read(m_fd, buf, sizeof buf)) > 0) {
        carry.insert(carry.end(), buf, buf + n);
        size_t frames = carry.size() / 4;
        std::lock_guard lock(m_mutex);
        for (size_t f = 0; f < frames; ++f) {
            int16_t l;
            std::memcpy(&l, carry.data() + f * 4, 2);
            m_left.push_back(l);
        }
        carry.erase(carry.begin(), carry.begin() + ptrdiff_t(frames * 4));
        m_arrivals.emplace_back(std::chrono::steady_clock::now(), m_left.size());
    }
}

// Returns time_point::max while no recorded block has passed the frame yet. Example, with rate
// 44100: a block arriving at T with 44100 frames recorded dates frame 0 at T minus 1 s.
std::chrono::steady_clock::time_point Recorder::time_of(size_t frame) const {
    std::lock_guard lock(m_mutex);
    // Frames reach the sink at the pace of the clock, and a block comes
    // here only after its last frame did, possibly much later (a busy
    // machine, a server that delivers many blocks at once). So each block
    // from the one holding the frame on says the frame came no later than
    // the block's arrival less the frames between: the earliest of these
    // is the time. The recorder asks for 10 ms blocks, so some come within
    // a few ms of their last frame.
    auto at = std::chrono::steady_clock::time_point::max();
    for (const auto& [arrival, recorded] : m_arrivals)
        if (recorded > frame)
            at = std::min(at, arrival - std::chrono::microseconds((recorded - frame) * 1'000'000 /
                                                                  rate));
    return at;
}

size_t Recorder::frames() const {
    std::lock_guard lock(m_mutex);
    return m_left.size();
}

// Waits up to 30 s for the frames, then returns what exists, which may be shorter than count or
// empty.
std::vector<int16_t> Recorder::left(size_t from, size_t count) {
    wait_until([&] { return frames() >= from + count; }, std::chrono::seconds(30));
    std::lock_guard lock(m_mutex);
    size_t end = std::min(m_left.size(), from + count);
    if (from >= end)
        return {};
    return std::vector<int16_t>(m_left.begin() + ptrdiff_t(from), m_left.begin() + ptrdiff_t(end));
}

// A crossing's position is interpolated between samples. For example s[i-1] = -100 and s[i] = 300
// give i-1 + 0.25. Fewer than two crossings give 0. With an even number of periods, nth_element
// picks the upper median.
double frequency_of(const std::vector<int16_t>& s) {
    // The median period between upward zero crossings: a short gap or a
    // phase jump (an underrun, a lost frame) moves a few periods only.
    std::vector<double> periods;
    double last = -1;
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            double at = double(i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]);
            if (last >= 0)
                periods.push_back(at - last);
            last = at;
        }
    }
    if (periods.empty())
        return 0;
    std::nth_element(periods.begin(), periods.begin() + ptrdiff_t(periods.size() / 2),
                     periods.end());
    return double(rate) / periods[periods.size() / 2];
}

// Taking abs on an int means -32768 gives 32768 without overflow.
int peak_of(const std::vector<int16_t>& s) {
    int peak = 0;
    for (int16_t v : s)
        peak = std::max(peak, std::abs(int(v)));
    return peak;
}

// The test is strictly greater than the threshold. std::string::npos means no such sample.
size_t first_loud(const std::vector<int16_t>& s, int threshold) {
    for (size_t i = 0; i < s.size(); ++i)
        if (std::abs(int(s[i])) > threshold)
            return i;
    return std::string::npos;
}

} // namespace snd_test
