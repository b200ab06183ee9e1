// The sound-server side of a stream: its play state, the server stream that
// exists only while it plays, the volume the listener set, and what was
// written lately (for the spectrum of what is heard now).
//
// Thread use: playback() from any thread; everything else with the pulse
// lock held (PulseLock). feed() runs on the stream's network thread.
#pragma once

#include "platform/snd/pulse_sink.h"
#include "platform/snd/sample_history.h"
#include "platform/snd/stream_decoder.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <vector>

namespace snd {

class ChannelOutput {
public:
    using Clock = std::chrono::steady_clock;
    // What the caller sees: stopped (also before the first play and after
    // the end), waiting for enough audio to play, or playing. Only a
    // playing output has a stream on the sound server.
    enum class Playback { Stopped, Waiting, Playing };

    // `wake` runs on PulseAudio's thread when the server wants data; it
    // must only hand work over.
    ChannelOutput(PulseContext& pulse, PulseSink::WakeCallback* wake, void* user);
    ~ChannelOutput();
    ChannelOutput(const ChannelOutput&) = delete;
    ChannelOutput& operator=(const ChannelOutput&) = delete;

    Playback playback() const { return m_playback; }
    // Every change of the play state, with what it does to the server's
    // stream.
    void enter(Playback next);
    void set_volume(float volume);

    // While playing: writes decoded audio as the server asks for it,
    // opening the server's stream for it, and once everything written has
    // been heard, stalls (Waiting) or, when `finished` says no more audio
    // will come, stops. `rebuffered` lets a waiting output play again.
    // True when it stopped because all there was has been played.
    // While the sound server is away, decoded audio is dropped at the pace
    // of the clock instead, so that the sound comes back live, and a new
    // server stream is made as soon as the server is back.
    bool feed(StreamDecoder& decoder, bool rebuffered, bool finished);
    // When feed() needs another look though nothing wakes the thread.
    std::optional<Clock::time_point> wake_at() const { return m_wake_at; }
    // The `count` frames being heard now, mono, as floats in -1..1.
    void heard_now(float* out, size_t count) const;

private:
    void run_dry(bool finished, bool& ended);
    void drop_while_away(StreamDecoder& decoder);
    bool sink_for(AudioFormat format);
    size_t write_from(StreamDecoder& decoder, size_t room);

    PulseContext& m_pulse;
    PulseSink m_sink;
    SampleHistory m_history;
    std::atomic<Playback> m_playback{Playback::Stopped};
    float m_volume{1.0f};
    std::optional<Clock::time_point> m_wake_at;
    // Playing with the server away: since when, and the frames dropped since.
    std::optional<Clock::time_point> m_away_since;
    uint64_t m_away_frames{0};
    std::vector<int16_t> m_converted; // a frame in the server stream's channel count
};

} // namespace snd
