// PulseAudio plumbing. The buffer targets are asked for with
// PA_STREAM_ADJUST_LATENCY; the played position comes from the server's
// timing of the stream (interpolated between its updates). The volume is
// passed when the stream connects and set again once it is live, so that no
// volume a server saved for the role replaces the library's own.
#include "platform/snd/pulse_sink.h"

#include "platform/snd/identity.h"
#include "platform/snd/server_socket.h"

#include <algorithm>
#include <cstdlib>
#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>
#include <sstream>

namespace snd {
namespace {

// From Play: a small target, so the first sound comes at once.
constexpr uint64_t start_target_us = 50'000;
constexpr uint64_t start_request_us = 20'000;
// Once this much has been heard, the large target: two seconds queued,
// refilled a quarter second at a time. The server gives the sink about
// (target - 2 x request) / 2 of latency, here 750 ms, so it mixes a few times
// a second; with requests as long as half the target it would leave the sink
// almost none and wake hundreds of times a second.
constexpr uint64_t steady_after_us = 300'000;
constexpr uint64_t large_target_us = 2'000'000;
constexpr uint64_t large_request_us = 250'000;
// After running dry, sound resumes as soon as this much is queued again.
constexpr uint64_t prebuffer_us = 20'000;
// A server that accepts the connection and never answers.
constexpr pa_usec_t connect_deadline_us = 3'000'000;

struct Deadline {
    pa_threaded_mainloop* loop;
    bool passed;
};

// PulseAudio's name for a sample format (encoding, rate, channels).
using SampleFormat = pa_sample_spec;

SampleFormat sample_format_of(const AudioFormat& format) {
    return SampleFormat{PA_SAMPLE_S16LE, uint32_t(format.rate), uint8_t(format.channels)};
}

pa_buffer_attr buffer_attr(uint64_t target_us, uint64_t request_us,
                           const SampleFormat& sample_format) {
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(pa_usec_to_bytes(target_us, &sample_format));
    attr.prebuf = uint32_t(pa_usec_to_bytes(prebuffer_us, &sample_format));
    attr.minreq = uint32_t(pa_usec_to_bytes(request_us, &sample_format));
    attr.fragsize = uint32_t(-1);
    return attr;
}

pa_cvolume volume_of(float volume, int channels) {
    pa_cvolume cv;
    pa_cvolume_set(&cv, unsigned(channels), pa_sw_volume_from_linear(double(volume)));
    return cv;
}

} // namespace

PulseContext* PulseContext::connect() {
    auto* pulse = new PulseContext;
    if (pulse->first_connect())
        return pulse;
    delete pulse;
    return nullptr;
}

pa_context* PulseContext::new_context() {
    pa_proplist* props = pa_proplist_new();
    const std::string name = mixer_name();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, name.c_str());
    pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "music");
    pa_context* ctx =
        pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop), name.c_str(), props);
    pa_proplist_free(props);
    if (ctx)
        pa_context_set_state_callback(ctx, &PulseContext::state_callback, this);
    return ctx;
}

// Waits for the server, at most a few seconds. No flag: the user's
// client.conf decides about autospawn, as for any PulseAudio client.
bool PulseContext::first_connect() {
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop)
        return false;
    pa_threaded_mainloop_set_name(m_loop, "snd-pulse");
    m_context = new_context();
    bool ready = false;
    if (m_context && pa_context_connect(m_context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) >= 0) {
        pa_threaded_mainloop_lock(m_loop);
        Deadline deadline{m_loop, false};
        pa_time_event* timer = pa_context_rttime_new(
            m_context, pa_rtclock_now() + connect_deadline_us,
            [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* user) {
                auto* d = static_cast<Deadline*>(user);
                d->passed = true;
                pa_threaded_mainloop_signal(d->loop, 0);
            },
            &deadline);
        if (timer && pa_threaded_mainloop_start(m_loop) >= 0) {
            while (!deadline.passed) {
                pa_context_state_t state = pa_context_get_state(m_context);
                if (state == PA_CONTEXT_READY) {
                    ready = true;
                    break;
                }
                if (!PA_CONTEXT_IS_GOOD(state))
                    break;
                pa_threaded_mainloop_wait(m_loop);
            }
        }
        if (timer)
            pa_threaded_mainloop_get_api(m_loop)->time_free(timer);
        if (ready) {
            m_timer = pa_context_rttime_new(
                m_context, PA_USEC_INVALID,
                [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
                    static_cast<PulseContext*>(self)->reconnect();
                },
                this);
            m_following = m_timer != nullptr;
            ready = m_following;
            remember_server();
        }
        pa_threaded_mainloop_unlock(m_loop);
    }
    if (!ready) {
        pa_threaded_mainloop_stop(m_loop);
        if (m_context) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        pa_threaded_mainloop_free(m_loop);
        return false;
    }
    return true;
}

bool PulseContext::ready() const {
    return pa_context_get_state(m_context) == PA_CONTEXT_READY;
}

void PulseContext::state_callback(pa_context* context, void* self) {
    static_cast<PulseContext*>(self)->state_changed(context);
}

// On PulseAudio's thread, with the lock held.
void PulseContext::state_changed(pa_context* context) {
    pa_threaded_mainloop_signal(m_loop, 0);
    if (!m_following || context != m_context)
        return;
    pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY) {
        m_retry.reset();
        m_watch.reset();
        remember_server();
        pa_context_rttime_restart(m_context, m_timer, PA_USEC_INVALID);
        tell_listeners();
    } else if (!PA_CONTEXT_IS_GOOD(state)) {
        tell_listeners();
        try_again_later();
    }
}

void PulseContext::try_again_later() {
    auto now = Backoff::Clock::now();
    m_retry.schedule(now); // the policy is endless
    auto wait = std::chrono::duration_cast<std::chrono::microseconds>(m_retry.due() - now);
    pa_context_rttime_restart(m_context, m_timer, pa_rtclock_now() + pa_usec_t(wait.count()));
}

// The timer, or the server's socket come back: an attempt is due, or the
// last one has not got anywhere within its deadline. A new context takes the
// old one's place.
void PulseContext::reconnect() {
    if (ready())
        return;
    if (!m_socket_path.empty()) {
        if (wait_for_socket())
            return;
        if (!socket_answers(m_socket_path)) {
            try_again_later();
            return;
        }
    }
    pa_context* next = new_context();
    if (!next) {
        try_again_later();
        return;
    }
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = next;
    pa_context_rttime_restart(m_context, m_timer, pa_rtclock_now() + connect_deadline_us);
    // A refusal on the spot has already failed the context, and its state
    // callback has asked for the next attempt.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0 &&
        PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)))
        try_again_later();
}

// A local server's socket that is not there: nothing is tried until it is
// (a server binds its socket before it listens, so one that is there may
// still refuse; that try fails and the timer takes over). True when waiting
// for it now.
bool PulseContext::wait_for_socket() {
    if (!m_watch) {
        m_watch = std::make_unique<SocketWatch>(
            pa_threaded_mainloop_get_api(m_loop), m_socket_path,
            [](void* self) { static_cast<PulseContext*>(self)->socket_appeared(); }, this);
    }
    // Armed first, then looked at: a socket that comes in between is heard.
    if (!m_watch->arm() || socket_present(m_socket_path))
        return false;
    pa_context_rttime_restart(m_context, m_timer, PA_USEC_INVALID);
    return true;
}

void PulseContext::socket_appeared() {
    switch (pa_context_get_state(m_context)) {
    case PA_CONTEXT_CONNECTING:
    case PA_CONTEXT_AUTHORIZING:
    case PA_CONTEXT_SETTING_NAME:
    case PA_CONTEXT_READY:
        return; // an attempt is under way, its deadline on the timer
    default:
        reconnect();
    }
}

// The server this context reached. A local socket is waited for by watching
// it; any other address (tcp:, or a list of addresses in PULSE_SERVER, where
// another may answer first) is tried on the timer alone.
void PulseContext::remember_server() {
    std::istringstream configured(std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "");
    std::string first, second;
    const bool list = bool(configured >> first >> second);
    std::string path = list ? std::string() : local_socket(pa_context_get_server(m_context));
    m_socket_path = std::move(path);
}

void PulseContext::tell_listeners() {
    for (const Listener& listener : m_listeners)
        listener.wake(listener.user);
}

void PulseContext::add_listener(WakeCallback* wake, void* user) {
    m_listeners.push_back({wake, user});
}

void PulseContext::remove_listener(void* user) {
    std::erase_if(m_listeners, [&](const Listener& l) { return l.user == user; });
}

PulseLock::PulseLock(PulseContext& pulse) : m_pulse(pulse) {
    pa_threaded_mainloop_lock(pulse.loop());
}

PulseLock::~PulseLock() {
    pa_threaded_mainloop_unlock(m_pulse.loop());
}

PulseSink::PulseSink(PulseContext& pulse, WakeCallback* wake, void* user)
    : m_pulse(pulse), m_wake(wake), m_user(user) {
    PulseLock lock(m_pulse);
    m_pulse.add_listener(&PulseSink::wake_owner, this);
}

PulseSink::~PulseSink() {
    PulseLock lock(m_pulse);
    close();
    m_pulse.remove_listener(this);
}

// The stream's state: an open waits for it to be ready; a stream that goes
// bad later (its server went away) is its owner's news.
void PulseSink::state_callback(pa_stream* stream, void* self) {
    auto* sink = static_cast<PulseSink*>(self);
    pa_threaded_mainloop_signal(sink->m_pulse.loop(), 0);
    if (stream == sink->m_stream && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
        wake_owner(self);
}

bool PulseSink::failed() const {
    return m_stream && !PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream));
}

bool PulseSink::open(AudioFormat format, float volume) {
    close();
    if (!format.valid() || format.channels > 2 || !m_pulse.ready())
        return false;
    SampleFormat sample_format = sample_format_of(format);
    pa_channel_map map;
    pa_channel_map_init_auto(&map, sample_format.channels, PA_CHANNEL_MAP_DEFAULT);
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "music");
    const std::string name = mixer_name();
    pa_proplist_sets(props, PA_PROP_MEDIA_NAME, name.c_str());
    pa_stream* s =
        pa_stream_new_with_proplist(m_pulse.context(), name.c_str(), &sample_format, &map, props);
    pa_proplist_free(props);
    if (!s)
        return false;
    pa_stream_set_state_callback(s, &PulseSink::state_callback, this);
    pa_buffer_attr attr = buffer_attr(start_target_us, start_request_us, sample_format);
    auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                   PA_STREAM_AUTO_TIMING_UPDATE);
    pa_cvolume cv = volume_of(volume, format.channels);
    if (pa_stream_connect_playback(s, nullptr, &attr, flags, &cv, nullptr) < 0) {
        pa_stream_unref(s);
        return false;
    }
    for (;;) {
        pa_stream_state_t state = pa_stream_get_state(s);
        if (state == PA_STREAM_READY)
            break;
        if (!PA_STREAM_IS_GOOD(state)) {
            pa_stream_set_state_callback(s, nullptr, nullptr);
            pa_stream_unref(s);
            return false;
        }
        pa_threaded_mainloop_wait(m_pulse.loop());
    }
    // The server wants data, or ran out of it.
    pa_stream_set_underflow_callback(
        s, [](pa_stream*, void* self) { wake_owner(self); }, this);
    pa_stream_set_write_callback(
        s, [](pa_stream*, size_t, void* self) { wake_owner(self); }, this);
    m_stream = s;
    m_format = format;
    m_written_frames = 0;
    m_relaxed = false;
    // A sound server may have put a volume it saved for the role in place
    // of ours (PipeWire's session manager does): ours is the one heard.
    set_volume(volume);
    return true;
}

void PulseSink::wake_owner(void* self) {
    auto* sink = static_cast<PulseSink*>(self);
    sink->m_wake(sink->m_user);
}

void PulseSink::close() {
    if (!m_stream)
        return;
    pa_stream_set_write_callback(m_stream, nullptr, nullptr);
    pa_stream_set_underflow_callback(m_stream, nullptr, nullptr);
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
    m_format = {};
    m_written_frames = 0;
}

size_t PulseSink::writable() const {
    if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return 0;
    size_t n = pa_stream_writable_size(m_stream);
    return n == size_t(-1) ? 0 : n;
}

bool PulseSink::write(const void* data, size_t bytes) {
    if (!m_stream || pa_stream_write(m_stream, data, bytes, nullptr, 0, PA_SEEK_RELATIVE) != 0)
        return false;
    m_written_frames += bytes / (2 * size_t(m_format.channels));
    m_played_out = false;
    return true;
}

void PulseSink::play_out() {
    if (!m_stream || m_played_out)
        return;
    m_played_out = true;
    if (pa_operation* op = pa_stream_trigger(m_stream, nullptr, nullptr))
        pa_operation_unref(op);
}

void PulseSink::set_volume(float volume) {
    if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return;
    pa_cvolume cv = volume_of(volume, m_format.channels);
    // The server applies a sink input's volume when it mixes, not to what
    // is queued, so the change is heard within one render block.
    if (pa_operation* op = pa_context_set_sink_input_volume(
            m_pulse.context(), pa_stream_get_index(m_stream), &cv, nullptr, nullptr))
        pa_operation_unref(op);
}

uint64_t PulseSink::played_frames() const {
    pa_usec_t usec = 0;
    if (!m_stream || pa_stream_get_time(m_stream, &usec) < 0)
        return 0;
    uint64_t frames = usec * uint64_t(m_format.rate) / 1'000'000;
    return std::min(frames, m_written_frames);
}

uint64_t PulseSink::queued_us() const {
    if (!m_stream)
        return 0;
    return (m_written_frames - played_frames()) * 1'000'000 / uint64_t(m_format.rate);
}

bool PulseSink::relax_when_steady() {
    if (!m_stream || m_relaxed ||
        played_frames() * 1'000'000 < steady_after_us * uint64_t(m_format.rate))
        return false;
    m_relaxed = true;
    pa_buffer_attr attr =
        buffer_attr(large_target_us, large_request_us, sample_format_of(m_format));
    if (pa_operation* op = pa_stream_set_buffer_attr(m_stream, &attr, nullptr, nullptr))
        pa_operation_unref(op);
    return true;
}

} // namespace snd
