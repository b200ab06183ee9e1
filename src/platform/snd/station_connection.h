// The station's side of a stream: the connection that is read, what its
// answer turns out to be (audio, a playlist to follow, or a failure), the
// ICY metadata cut out of the audio, how fast it is read (a few seconds
// ahead, no more), and, for a live stream, a new connection when the old
// one drops or goes silent, as the network retry policy says.
//
// Thread use: the stream's network thread only, except source() and
// wakeup(), which any thread may call.
#pragma once

#include "platform/snd/http_source.h"
#include "platform/snd/icy_reader.h"
#include "platform/snd/playlist.h"
#include "platform/snd/reconnect_policy.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace snd {

class StationConnection : private HttpSource::Listener, private IcyReader::Sink {
public:
    using Clock = std::chrono::steady_clock;
    // Where the audio comes from: a connection being read, a reconnect
    // about to be tried, a connection the server closed while the stream
    // was stopped (the next play starts afresh), or nothing more to come.
    enum class Source { Reading, Retrying, Dropped, Finished };

    // What the connection hands to its stream, on the network thread.
    class Events {
    public:
        // Every header line of every answer, without its line end.
        virtual void on_header_line(std::string_view line) = 0;
        virtual void on_audio(const char* data, size_t size) = 0;
        virtual void on_meta(std::string_view text) = 0;
        // What comes next is a new connection's audio.
        virtual void on_new_connection() = 0;
        // A connection that brought audio has ended.
        virtual void on_audio_end() = 0;
        // Waits up to `timeout_ms` for the network, moving what arrives;
        // false when the stream is being freed.
        virtual bool wait(int timeout_ms) = 0;

    protected:
        ~Events() = default;
    };

    // The open was cut short because the stream is being freed.
    static constexpr int aborted = -1001;

    explicit StationConnection(Events& events) : m_events(events) {}

    bool ok() const { return m_http.ok(); }

    // Connects to `url` until `deadline`, following playlists when
    // `playlists` is set: SND_OK once audio is coming, or an error code.
    int open(const std::string& url, Clock::time_point deadline, bool playlists);
    // Milliseconds left until the open's deadline.
    long ms_left() const;
    // True while a connection is being read.
    bool running() const { return m_http.state() == HttpSource::State::Running; }
    // Set when the server announces metadata, once its first block came.
    size_t metaint() const { return m_icy.metaint(); }
    bool got_meta() const { return m_got_meta; }
    // The connection's last metadata block, held back until the next one
    // vouches for it, is taken as it is.
    void release_held_meta();
    // A file, not a live stream: its end is the end.
    bool live() const { return m_live; }

    Source source() const { return m_source; }
    // One turn of the read loop: notices a connection that ended, dropped
    // while stopped or went silent, and makes a due reconnect. `playing`:
    // the stream plays (or waits to), so a live stream is reconnected now
    // rather than when it next plays.
    void tend(bool playing);
    // Starts afresh on a new connection (the last one was dropped).
    void restart();
    // Nothing more will come of a live stream's dropped connection until
    // the next play starts afresh.
    void mark_dropped() { m_source = Source::Dropped; }
    // Pauses reading once `buffered` compressed bytes are a few seconds'
    // worth at `byte_rate`, and resumes a little below that.
    void flow_control(size_t buffered, size_t byte_rate);
    // When tend() next has something to do, if nothing wakes the thread.
    std::optional<Clock::time_point> next_due() const;

    // Waits for the network (the Events' wait runs this).
    void poll(int timeout_ms) { m_http.poll(timeout_ms); }
    // Cuts a wait short. Any thread.
    void wakeup() { m_http.wakeup(); }
    void stop() { m_http.stop(); }

private:
    enum class Phase { Head, Audio, Playlist, Failed };

    int connect(const std::string& url, int depth, std::set<std::string>& visited);
    bool start_transfer(const std::string& url, bool allow_playlist, long connect_timeout_ms);
    void end_transfer(bool playing);
    bool silent_too_long() const;
    void classify(const char* data, size_t size);
    void fail_transfer(int code);
    void on_header_line(std::string_view line) override;
    bool on_body(const char* data, size_t size) override;
    void on_audio(const char* data, size_t size) override;
    void on_meta(std::string_view text) override;
    void on_lost_place() override;

    Events& m_events;
    HttpSource m_http;
    IcyReader m_icy;
    Clock::time_point m_deadline;
    long m_timeout_ms{5000}; // the open's, also each reconnect's
    bool m_playlists{false};
    Phase m_phase{Phase::Head};
    int m_phase_error{0};
    PlaylistKind m_playlist_kind{PlaylistKind::None};
    std::string m_playlist_text;
    bool m_allow_playlist{false};
    bool m_live{true};
    bool m_got_meta{false};
    bool m_meta_broken{false}; // the connection's metadata lost its place
    uint64_t m_connection_bytes{0};
    std::string m_stream_url;
    Backoff m_retry{network_retry};
    // The last body bytes of the connection, or the end of a pause if later:
    // the silence limit counts from here.
    Clock::time_point m_last_data;
    std::atomic<Source> m_source{Source::Reading};
};

} // namespace snd
