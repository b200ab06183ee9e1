// One stream: its network thread, its buffers, its output and what the
// caller can see of it (play state, volume, metadata, syncs, spectrum).
//
// The network thread reads the connection, strips the ICY metadata, keeps a
// few seconds of compressed audio and, while the stream plays, decodes just
// ahead of the sound server's requests. Callbacks (syncs, download) run on it.
// The public methods are called from any thread; free(), stop() and
// remove_sync() act at once and, once they return, no callback of what they
// removed runs any more (called from inside such a callback, they do not
// wait for it).
#pragma once

#include "platform/snd/fft.h"
#include "platform/snd/http_source.h"
#include "platform/snd/icy_reader.h"
#include "platform/snd/mp3_decoder.h"
#include "platform/snd/playlist.h"
#include "platform/snd/pulse_sink.h"
#include "platform/snd/sample_history.h"
#include "platform/snd/snd.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace snd {

struct OpenConfig {
    uint32_t timeout_ms{5000};
    bool playlists{false};
};

class Channel : public std::enable_shared_from_this<Channel>,
                private HttpSource::Listener,
                private IcyReader::Sink {
public:
    Channel(uint32_t handle, PulseContext& pulse, uint32_t flags, SND_DOWNLOADPROC* proc,
            void* user);
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Starts the network thread and waits until the stream can play or has
    // failed: SND_OK or an error code. The stream is created stopped.
    int open(const std::string& url, const OpenConfig& config);
    void free();
    void play();
    void stop();
    void set_volume(float volume);
    bool add_sync(uint32_t id, SND_SYNCPROC* proc, void* user);
    bool remove_sync(uint32_t id);
    // The current metadata text; false when none has come.
    bool meta(std::string& text) const;
    uint32_t activity() const;
    // 512 magnitudes of the 1024 samples being heard now.
    void spectrum(float* out, bool hann);

private:
    using Clock = std::chrono::steady_clock;
    // What the response being read turns out to be.
    enum class Phase { Head, Audio, Playlist, Failed };
    // What the caller sees: stopped (also before the first play and after
    // the end), waiting for enough audio to play, or playing. Changed only
    // through enter(), with the pulse lock held; only a playing channel has
    // a stream on the sound server.
    enum class Playback { Stopped, Waiting, Playing };
    // Where the audio comes from: a connection being read, a reconnect
    // about to be tried, a connection the server closed while the channel
    // was stopped (the next play starts afresh), or nothing more to come.
    enum class Source { Reading, Retrying, Dropped, Finished };
    struct Sync {
        uint32_t id;
        SND_SYNCPROC* proc;
        void* user;
    };

    // Network thread.
    void run(std::string url);
    int open_phase(const std::string& url);
    int connect(const std::string& url, int depth, std::set<std::string>& visited);
    bool start_transfer(const std::string& url, bool allow_playlist, long connect_timeout_ms);
    bool pump(int timeout_ms);
    void main_loop();
    int next_wake_ms() const;
    bool silent_too_long() const;
    void set_source(Source source);
    void handle_requests();
    void handle_transfer_end();
    void schedule_retry();
    void classify(const char* data, size_t size);
    void fail_transfer(int code);
    void on_header_line(std::string_view line) override;
    bool on_body(const char* data, size_t size) override;
    void on_audio(const char* data, size_t size) override;
    void on_meta(std::string_view text) override;
    void on_lost_place() override;
    bool decode_next();
    void enter(Playback next);
    void feed_output();
    bool decoded_frame_at_hand();
    void run_dry();
    bool sink_for_frame();
    size_t write_frame(size_t room);
    void flow_control();
    size_t buffered() const { return m_buffer.size() - m_buffer_pos; }
    size_t byte_rate() const;
    size_t buffer_cap() const;
    bool rebuffered() const;
    long ms_left() const;
    void download_callback(const void* data, uint32_t length);
    void fire_meta_syncs();
    bool enter_callback(uint32_t id);
    void leave_callback();
    static void on_sink_wake(void* self);

    PulseContext& m_pulse;
    const uint32_t m_handle;
    const uint32_t m_flags;
    SND_DOWNLOADPROC* const m_proc;
    void* const m_user;
    OpenConfig m_config;

    // Network thread only.
    HttpSource m_http;
    IcyReader m_icy;
    Mp3Decoder m_decoder;
    Clock::time_point m_deadline;
    Phase m_phase{Phase::Head};
    int m_phase_error{SND_OK};
    PlaylistKind m_playlist_kind{PlaylistKind::None};
    std::string m_playlist_text;
    bool m_allow_playlist{false};
    bool m_live{true};
    bool m_got_meta{false};
    bool m_meta_broken{false}; // the connection's metadata lost its place
    uint64_t m_connection_bytes{0};
    size_t m_probe_bytes{0};
    std::string m_stream_url;
    int m_retries{0};
    Clock::time_point m_retry_at;
    Clock::time_point m_last_data; // the last body bytes of the connection
    std::optional<Clock::time_point> m_wake_at; // the output needs a look then
    std::vector<char> m_buffer; // compressed audio from m_buffer_pos on
    size_t m_buffer_pos{0};
    // Where in m_buffer one connection's audio ends and the next one's
    // begins, oldest first.
    std::deque<size_t> m_joins;
    int m_frames_to_drop{0}; // decoded after a join, before the decoder has its bearings
    std::vector<int16_t> m_pcm; // the decoded frame being written
    size_t m_pcm_pos{0};
    AudioFormat m_pcm_format;
    std::vector<int16_t> m_converted; // the frame in the server stream's channel count

    // Under the pulse lock.
    PulseSink m_sink;
    SampleHistory m_history;
    std::atomic<Playback> m_playback{Playback::Stopped};

    // Under m_mutex.
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::thread::id m_thread_id;
    bool m_quit{false};
    bool m_reconnect_request{false};
    Source m_source{Source::Reading}; // written by the network thread only
    float m_volume{1.0f};
    bool m_has_meta{false};
    std::string m_meta;
    std::vector<Sync> m_syncs;
    bool m_in_callback{false};
    uint32_t m_callback_id{0};
    int m_open_result;

    std::mutex m_fft_mutex;
    Fft1024 m_fft;
};

} // namespace snd
