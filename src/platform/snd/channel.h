// One stream: what the caller can see of it (play state, volume, metadata,
// syncs, spectrum) and the network thread that runs it.
//
// The network thread ties the stream's units together: the station's
// connection (station_connection), the compressed audio and its decoder
// (stream_decoder) and the sound server's side (channel_output). It reads
// the connection, keeps a few seconds of compressed audio and, while the
// stream plays, decodes just ahead of the sound server's requests.
// Callbacks (syncs, download) run on it. The public methods are called from
// any thread; free(), stop() and remove_sync() act at once and, once they
// return, no callback of what they removed runs any more (called from
// inside such a callback, they do not wait for it).
#pragma once

#include "platform/snd/channel_output.h"
#include "platform/snd/fft.h"
#include "platform/snd/snd.h"
#include "platform/snd/station_connection.h"
#include "platform/snd/stream_decoder.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace snd {

struct OpenConfig {
    uint32_t timeout_ms{5000};
    bool playlists{false};
};

class Channel : public std::enable_shared_from_this<Channel>, private StationConnection::Events {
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
    using Playback = ChannelOutput::Playback;
    using Source = StationConnection::Source;
    struct Sync {
        uint32_t id;
        SND_SYNCPROC* proc;
        void* user;
    };

    // Network thread.
    void run(std::string url);
    int open_phase(const std::string& url);
    void main_loop();
    int next_wake_ms() const;
    void handle_requests();
    void feed_output();
    bool rebuffered() const;
    bool wait(int timeout_ms) override;
    void on_header_line(std::string_view line) override;
    void on_audio(const char* data, size_t size) override;
    void on_meta(std::string_view text) override;
    void on_new_connection() override;
    void on_audio_end() override;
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
    StationConnection m_station{*this};
    StreamDecoder m_decoder;

    // Under the pulse lock.
    ChannelOutput m_output;

    // Under m_mutex.
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::thread::id m_thread_id;
    bool m_quit{false};
    bool m_reconnect_request{false};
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
