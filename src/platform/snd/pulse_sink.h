// Output through PulseAudio (PipeWire's pulse server too): one context on a
// threaded main loop for the whole library, made again whenever the server
// comes back, and one playback stream per playing channel.
//
// Thread use: every PulseSink method and every pa_* call needs the main
// loop's lock (PulseLock). The request callback runs on the main loop's
// thread with the lock held and must only hand work over.
#pragma once

#include "platform/snd/mp3_decoder.h"
#include "platform/snd/reconnect_policy.h"
#include "platform/snd/server_socket.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_time_event;

namespace snd {

// The library's one context. It follows the sound server: when the server
// goes away (restarted, crashed), the context's state callback notices at
// once and a new context connects as the sound server retry policy says,
// until the server is back. A server on a local socket that is gone is
// waited for by watching for the socket (no wake-up at all meanwhile); any
// other, or a socket that is there but refuses, is tried on a timer. Every sink is told when the
// server goes and when it is back, so its owner can act.
class PulseContext {
public:
    using WakeCallback = void(void* user);

    // Connects to the default server; nullptr when there is none or it does
    // not answer within a few seconds. The context is meant to live for the
    // rest of the process.
    static PulseContext* connect();

    pa_threaded_mainloop* loop() const { return m_loop; }
    // The current connection; a new one after the server came back. With
    // the lock held.
    pa_context* context() const { return m_context; }
    // Connected to the server now. With the lock held.
    bool ready() const;

    // `wake(user)` runs on PulseAudio's thread, with the lock held, each time
    // the server goes away or is back. Add and remove with the lock held.
    void add_listener(WakeCallback* wake, void* user);
    void remove_listener(void* user);

private:
    PulseContext() = default;
    pa_context* new_context();
    bool first_connect();
    static void state_callback(pa_context* context, void* self);
    void state_changed(pa_context* context);
    void try_again_later();
    void reconnect();
    bool wait_for_socket();
    void socket_appeared();
    void tell_listeners();
    void remember_server();

    pa_threaded_mainloop* m_loop{nullptr};
    pa_context* m_context{nullptr};
    pa_time_event* m_timer{nullptr}; // the next attempt, or the current one's deadline
    bool m_following{false};         // set once the first connect succeeded
    Backoff m_retry{sound_server_retry};
    struct Listener {
        WakeCallback* wake;
        void* user;
    };
    std::vector<Listener> m_listeners;
    // The server's socket when it is a local one: a connect() to it says
    // cheaply whether the server is back, before a whole new context tries;
    // while it is missing, the watch waits for it.
    std::string m_socket_path;
    std::unique_ptr<SocketWatch> m_watch;
};

class [[nodiscard]] PulseLock {
public:
    explicit PulseLock(PulseContext& pulse);
    ~PulseLock();
    PulseLock(const PulseLock&) = delete;
    PulseLock& operator=(const PulseLock&) = delete;

private:
    PulseContext& m_pulse;
};

// One playback stream on the sound server. It exists only while the channel
// plays: a stream that is merely corked still keeps the server working.
// Opened with a small target (about 50 ms) so the first sound comes at once,
// it is relaxed to a large one (two seconds) once playback is steady, so
// that neither we nor the server wake often and a busy machine does not
// break the sound. The volume is the stream's own, applied by the server
// when it mixes, so a change is heard at once whatever is queued.
class PulseSink {
public:
    using WakeCallback = void(void* user);

    // `wake` runs on PulseAudio's thread when the server wants data or ran
    // out of it; it must only hand work over.
    PulseSink(PulseContext& pulse, WakeCallback* wake, void* user);
    ~PulseSink();
    PulseSink(const PulseSink&) = delete;
    PulseSink& operator=(const PulseSink&) = delete;

    // Creates the playback stream and waits until it is ready. The lock
    // must be held exactly once (the wait releases it meanwhile).
    bool open(AudioFormat format, float volume);
    // Disconnects the stream: whatever is queued is dropped, at once.
    void close();
    bool is_open() const { return m_stream != nullptr; }
    // The open stream was lost (its server went away).
    bool failed() const;
    AudioFormat format() const { return m_format; }

    // Bytes the server wants now (0 when closed or failed).
    size_t writable() const;
    bool write(const void* data, size_t bytes);
    void set_volume(float volume);
    // Frames written since the stream opened, and of those the ones the
    // listener has heard by now, as the server's timing of the stream says.
    uint64_t written_frames() const { return m_written_frames; }
    uint64_t played_frames() const;
    // Microseconds of written audio not yet heard.
    uint64_t queued_us() const;
    // Plays what is queued even when it is less than the pre-buffer that
    // playback waits for after running dry (once per dry spell).
    void play_out();
    // Relaxes the target to the large one, once the first sound has been
    // heard; true when it did so now.
    bool relax_when_steady();

private:
    static void wake_owner(void* self);
    static void state_callback(pa_stream* stream, void* self);

    PulseContext& m_pulse;
    WakeCallback* m_wake;
    void* m_user;
    pa_stream* m_stream{nullptr};
    AudioFormat m_format;
    uint64_t m_written_frames{0};
    bool m_relaxed{false};
    bool m_played_out{false};
};

} // namespace snd
