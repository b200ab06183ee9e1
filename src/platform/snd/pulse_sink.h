// Output through PulseAudio (PipeWire's pulse server too): one context on a
// threaded main loop for the whole library, one playback stream per channel.
// Streams are small-buffered (about 50 ms) so that play is heard, stop is
// silent and a volume change is heard at once.
//
// Thread use: every PulseSink method and every pa_* call needs the main
// loop's lock (PulseLock). The request callback runs on the main loop's
// thread with the lock held and must only hand work over.
#pragma once

#include "platform/snd/mp3_decoder.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

namespace snd {

class PulseContext {
public:
    // Connects to the default server; nullptr when there is none. The context
    // is meant to live for the rest of the process.
    static PulseContext* connect();

    pa_threaded_mainloop* loop() const { return m_loop; }
    pa_context* context() const { return m_context; }
    bool alive() const;

private:
    PulseContext() = default;
    pa_threaded_mainloop* m_loop{nullptr};
    pa_context* m_context{nullptr};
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

class PulseSink {
public:
    using RequestCallback = void(void* user);

    PulseSink(PulseContext& pulse, RequestCallback* on_request, void* user);
    ~PulseSink();
    PulseSink(const PulseSink&) = delete;
    PulseSink& operator=(const PulseSink&) = delete;

    // Creates the playback stream, corked or not, and waits until it is
    // ready. The lock must be held exactly once (the wait releases it).
    bool open(AudioFormat format, float volume, bool corked);
    void close();
    bool is_open() const { return m_stream != nullptr; }
    AudioFormat format() const { return m_format; }

    // Bytes the server wants now (0 when closed or failed).
    size_t writable() const;
    bool write(const void* data, size_t bytes);
    void set_corked(bool corked);
    void flush();
    void set_volume(float volume);
    // Time from what was written last to what is heard now, in microseconds.
    uint64_t latency_us() const;
    // True once after the server ran out of audio.
    bool take_underflow();
    // Doubles the buffer (up to a quarter second) after an underflow that
    // was ours, not the network's: a loaded machine cannot keep 50 ms fed.
    void grow_buffer();

private:
    PulseContext& m_pulse;
    RequestCallback* m_on_request;
    void* m_user;
    pa_stream* m_stream{nullptr};
    AudioFormat m_format;
    uint64_t m_target_us;
    bool m_underflow{false};
};

} // namespace snd
