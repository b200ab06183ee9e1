// Test support for the SND suites: test audio made with sox and lame, the
// test station and small canned servers on 127.0.0.1, a recorder of the
// null sink's monitor, and waiting for conditions with generous bounds.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace snd_test {

// Waits until `condition` holds, at most `bound`; true if it held.
bool wait_until(const std::function<bool()>& condition,
                std::chrono::milliseconds bound = std::chrono::seconds(20));

// A private scratch folder for the test run.
const std::string& scratch_dir();

// An MP3 file (CBR 128 kbps, 44.1 kHz stereo) of what sox makes of
// `synth` (the arguments after "synth"), made once per `name`.
std::string synth_mp3(const std::string& name, const std::vector<std::string>& synth);

// An MP3 file (CBR 128 kbps) of a sine tone, made once per set of arguments.
// Without the bit reservoir each frame holds all of its own bits, so frames
// of two such files can be mixed.
enum class Reservoir { Used, None };
std::string tone_mp3(double freq_hz, int seconds, int rate = 44100, int channels = 2,
                     double volume = 0.5, Reservoir reservoir = Reservoir::Used);

// Runs a command; its exit status, stdout in `out`. Each of `extra_env`
// ("NAME=value") takes the place of the variable of that name; a bare
// "NAME" removes it.
int run_command(const std::vector<std::string>& argv, std::string* out = nullptr,
                const std::vector<std::string>& extra_env = {});

// The test station as a child process; stopped by the destructor.
class Station {
public:
    explicit Station(const std::vector<std::string>& args);
    ~Station();
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    int port() const { return m_port; }
    std::string url(const std::string& path = "/128") const;
    // Requests the station has logged so far.
    int requests() const;

private:
    int m_pid{-1};
    int m_port{0};
    std::string m_err_path;
};

// The forward proxy as a child process, routing each of `routes`
// ("http://HOST:PORT/PATH=http://127.0.0.1:PORT2/PATH2"); stopped by the
// destructor.
class ForwardProxy {
public:
    explicit ForwardProxy(const std::vector<std::string>& routes);
    ~ForwardProxy();
    ForwardProxy(const ForwardProxy&) = delete;
    ForwardProxy& operator=(const ForwardProxy&) = delete;

    // The value of http_proxy that sends requests through it.
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    int m_pid{-1};
    int m_port{0};
};

// A loopback server that answers every request with the same bytes, then
// closes, or holds the connection open when `hold` is set. Serves until
// destroyed.
class CannedServer {
public:
    CannedServer(std::string response, bool hold = false);
    ~CannedServer();
    CannedServer(const CannedServer&) = delete;
    CannedServer& operator=(const CannedServer&) = delete;

    int port() const { return m_port; }
    std::string url(const std::string& path = "/") const;
    int requests() const { return m_requests; }

private:
    void serve();

    std::string m_response;
    bool m_hold;
    int m_listen{-1};
    int m_wake[2]{-1, -1};
    int m_port{0};
    std::atomic<int> m_requests{0};
    std::vector<int> m_held;
    std::thread m_thread;
};

// A port on 127.0.0.1 where nothing listens.
int closed_port();

// Certificates made with openssl for this run in the scratch folder: an
// authority of its own (`name` keeps sets apart) and a server certificate it
// signed for 127.0.0.1.
struct Certificates {
    std::string ca; // the authority's certificate: what a client trusts
    std::string cert;
    std::string key;
};
const Certificates& certificates(const std::string& name);

// stunnel4 on 127.0.0.1 speaking TLS with `certs` in front of the plain
// server at `target_port`; stopped by the destructor.
class TlsTerminator {
public:
    TlsTerminator(int target_port, const Certificates& certs);
    ~TlsTerminator();
    TlsTerminator(const TlsTerminator&) = delete;
    TlsTerminator& operator=(const TlsTerminator&) = delete;

    std::string url(const std::string& path = "/128") const;

private:
    int m_pid{-1};
    int m_port{0};
};

// The sound server's streams for playback made while alive, as
// `pactl subscribe` reports them.
class NewServerStreams {
public:
    NewServerStreams();
    ~NewServerStreams();
    NewServerStreams(const NewServerStreams&) = delete;
    NewServerStreams& operator=(const NewServerStreams&) = delete;

    // False when the subscription could not be shown to work.
    bool ready() const { return m_ready; }
    int count() const { return m_count; }

private:
    int m_pid{-1};
    int m_fd{-1};
    std::atomic<bool> m_ready{false};
    std::atomic<int> m_count{0};
    std::thread m_thread;
};

// Records the null sink's monitor (s16le, 44.1 kHz, stereo) while alive.
class Recorder {
public:
    Recorder();
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    bool ok() const { return m_pid > 0; }
    // Frames recorded so far.
    size_t frames() const;
    // Left-channel samples of frames [from, from + count); waits for them.
    std::vector<int16_t> left(size_t from, size_t count);
    // When frame `frame` reached the sink, from its place in the recording
    // and the blocks that came soonest after it (its own block may come late).
    std::chrono::steady_clock::time_point time_of(size_t frame) const;

private:
    void read_loop();

    int m_pid{-1};
    int m_fd{-1};
    mutable std::mutex m_mutex;
    std::vector<int16_t> m_left;
    // (arrival, frames recorded by then) for every read
    std::vector<std::pair<std::chrono::steady_clock::time_point, size_t>> m_arrivals;
    std::thread m_thread;
};

constexpr size_t rate = 44100;

// The frequency of a tone in `s` from the median period between upward
// zero crossings; 0 when there is none.
double frequency_of(const std::vector<int16_t>& s);
int peak_of(const std::vector<int16_t>& s);
// Index of the first sample whose magnitude exceeds `threshold`, or npos.
size_t first_loud(const std::vector<int16_t>& s, int threshold = 1000);

} // namespace snd_test
