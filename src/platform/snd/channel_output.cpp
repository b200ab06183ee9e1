// Feeding the sound server's stream while a channel plays.
#include "platform/snd/channel_output.h"

#include <algorithm>

namespace snd {
namespace {

// While the server is away, how often the clock's share of audio is dropped.
constexpr auto away_step = std::chrono::milliseconds(250);
// Less than this left to hear counts as played out.
constexpr uint64_t played_out_us = 20'000;
// The spectrum's history covers the sound server's largest buffer.
constexpr size_t history_seconds = 3;

} // namespace

ChannelOutput::ChannelOutput(PulseContext& pulse, PulseSink::WakeCallback* wake, void* user)
    : m_pulse(pulse), m_sink(pulse, wake, user) {}

ChannelOutput::~ChannelOutput() = default;

void ChannelOutput::enter(Playback next) {
    if (next != Playback::Playing) {
        m_sink.close();
        m_history.clear();
        m_away_since.reset();
    }
    m_playback = next;
}

void ChannelOutput::set_volume(float volume) {
    m_volume = volume;
    m_sink.set_volume(volume);
}

void ChannelOutput::heard_now(float* out, size_t count) const {
    // The window ends at the played position: what is heard now, not what
    // was written last (up to the whole output buffer later).
    uint64_t behind = 0;
    if (m_sink.is_open())
        behind = m_sink.written_frames() - m_sink.played_frames();
    m_history.copy_ending(behind, out, count);
}

// One step at a time: wait for enough audio, make sure a decoded frame is
// at hand, make sure the server has a stream for it, write, and once all
// has been played out, stall or end.
bool ChannelOutput::feed(StreamDecoder& decoder, bool rebuffered, bool finished) {
    m_wake_at.reset();
    if (m_playback == Playback::Waiting && rebuffered)
        enter(Playback::Playing);
    if (m_playback != Playback::Playing)
        return false;
    if (m_sink.failed()) {
        // The server went away: what it had queued is lost with it, and the
        // spectrum rests until something is heard again.
        m_sink.close();
        m_history.clear();
    }
    if (!m_sink.is_open() && !m_pulse.ready()) {
        drop_while_away(decoder);
        return false;
    }
    m_away_since.reset();
    m_sink.relax_when_steady();
    size_t want = m_sink.is_open() ? m_sink.writable() : 1;
    while (want > 0) {
        if (!decoder.frame_at_hand()) {
            bool ended = false;
            run_dry(finished, ended);
            return ended;
        }
        if (!sink_for(decoder.format()))
            return false;
        if (write_from(decoder, m_sink.writable()) == 0)
            return false;
        want = m_sink.writable();
    }
    return false;
}

// The network goes on as if the sound were heard: the audio the clock says
// would have been played is decoded and dropped, so that the decoder stays
// in step and reading (titles included) goes on at the station's pace.
void ChannelOutput::drop_while_away(StreamDecoder& decoder) {
    auto now = Clock::now();
    if (!m_away_since) {
        m_away_since = now;
        m_away_frames = 0;
    }
    auto away = std::chrono::duration_cast<std::chrono::microseconds>(now - *m_away_since);
    while (decoder.frame_at_hand()) {
        uint64_t due = uint64_t(away.count()) * uint64_t(decoder.format().rate) / 1'000'000;
        if (m_away_frames >= due)
            break;
        m_away_frames += decoder.frames_left();
        decoder.consume(decoder.frames_left());
    }
    m_wake_at = now + away_step;
}

// Nothing more to write: once the server has played everything, the output
// stalls until the network brings enough again, or it has ended.
void ChannelOutput::run_dry(bool finished, bool& ended) {
    uint64_t queued = m_sink.queued_us();
    if (queued > played_out_us) {
        m_sink.play_out();
        m_wake_at = Clock::now() + std::chrono::microseconds(queued);
        return;
    }
    if (!finished) {
        enter(Playback::Waiting);
        return;
    }
    enter(Playback::Stopped);
    ended = true;
}

// The server's stream takes the frame's rate; a channel count of its own
// is converted. A new rate waits until the old stream has played out.
bool ChannelOutput::sink_for(AudioFormat format) {
    if (m_sink.is_open() && m_sink.format().rate == format.rate)
        return true;
    if (m_sink.is_open()) {
        uint64_t queued = m_sink.queued_us();
        if (queued > played_out_us) {
            m_sink.play_out();
            m_wake_at = Clock::now() + std::chrono::microseconds(queued);
            return false;
        }
    }
    float volume = m_volume;
    m_history.resize(size_t(format.rate) * history_seconds);
    if (!m_sink.open(format, volume))
        return false;
    // The open waits for the server with the lock let go: a Stop meanwhile
    // found no stream to close, and a volume set meanwhile none to take it.
    if (m_playback != Playback::Playing) {
        m_sink.close();
        return false;
    }
    if (m_volume != volume)
        m_sink.set_volume(m_volume);
    return true;
}

// Writes as much of the decoded frame as the server takes, at most `room`
// bytes; the number of frames written.
size_t ChannelOutput::write_from(StreamDecoder& decoder, size_t room) {
    const AudioFormat in = decoder.format();
    const size_t in_channels = size_t(in.channels);
    const size_t out_channels = size_t(m_sink.format().channels);
    size_t frames = std::min(decoder.frames_left(), room / (2 * out_channels));
    if (frames == 0)
        return 0;
    const int16_t* start = decoder.samples_left();
    if (in_channels != out_channels) {
        m_converted.resize(frames * out_channels);
        for (size_t f = 0; f < frames; ++f) {
            if (out_channels == 2) {
                m_converted[2 * f] = m_converted[2 * f + 1] = start[f];
            } else {
                m_converted[f] = int16_t((int(start[2 * f]) + int(start[2 * f + 1])) / 2);
            }
        }
        start = m_converted.data();
    }
    if (!m_sink.write(start, frames * out_channels * 2))
        return 0;
    m_history.push(start, frames, int(out_channels));
    decoder.consume(frames);
    return frames;
}

} // namespace snd
