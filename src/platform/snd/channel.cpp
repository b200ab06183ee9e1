// The stream object and its network thread.
#include "platform/snd/channel.h"

#include <algorithm>

namespace snd {
namespace {

constexpr int open_pending = -1000;
constexpr uint32_t download_callback_id = 0xFFFFFFFFu;
// Fed to the decoder without a frame coming out: not MPEG audio.
constexpr size_t max_probe_bytes = 96 * 1024;
// The longest the network thread sleeps with nothing to wake it.
constexpr int idle_poll_ms = 1000;

} // namespace

Channel::Channel(uint32_t handle, PulseContext& pulse, uint32_t flags, SND_DOWNLOADPROC* proc,
                 void* user)
    : m_pulse(pulse), m_handle(handle), m_flags(flags), m_proc(proc), m_user(user),
      m_output(pulse, &Channel::on_sink_wake, this), m_open_result(open_pending) {}

Channel::~Channel() {
    PulseLock lock(m_pulse);
    m_output.enter(Playback::Stopped);
}

// ---- Calls from any thread -------------------------------------------------

int Channel::open(const std::string& url, const OpenConfig& config) {
    m_config = config;
    try {
        std::thread([self = shared_from_this(), url] { self->run(url); }).detach();
    } catch (const std::system_error&) {
        return SND_ERROR_MEM;
    }
    std::unique_lock lock(m_mutex);
    // The network thread keeps the deadline itself; this is only a backstop.
    auto backstop = std::chrono::milliseconds(config.timeout_ms) + std::chrono::seconds(3);
    if (!m_cv.wait_for(lock, backstop, [&] { return m_open_result != open_pending; })) {
        lock.unlock();
        free();
        return SND_ERROR_TIMEOUT;
    }
    return m_open_result == StationConnection::aborted ? SND_ERROR_UNKNOWN : m_open_result;
}

void Channel::free() {
    {
        std::unique_lock lock(m_mutex);
        if (m_quit)
            return;
        m_quit = true;
        if (std::this_thread::get_id() != m_thread_id)
            m_cv.wait(lock, [&] { return !m_in_callback; });
    }
    {
        PulseLock lock(m_pulse);
        m_output.enter(Playback::Stopped);
    }
    m_station.wakeup();
}

void Channel::play() {
    // The server let go of the stream while it was stopped: what is
    // buffered is stale, so the network thread starts afresh.
    bool reconnect = m_station.source() == Source::Dropped;
    {
        std::lock_guard lock(m_mutex);
        m_reconnect_request = m_reconnect_request || reconnect;
    }
    {
        PulseLock lock(m_pulse);
        if (m_output.playback() == Playback::Stopped)
            m_output.enter(reconnect ? Playback::Waiting : Playback::Playing);
    }
    m_station.wakeup();
}

void Channel::stop() {
    {
        PulseLock lock(m_pulse);
        m_output.enter(Playback::Stopped);
    }
    m_station.wakeup();
}

void Channel::set_volume(float volume) {
    PulseLock lock(m_pulse);
    m_output.set_volume(volume);
}

bool Channel::add_sync(uint32_t id, SND_SYNCPROC* proc, void* user) {
    std::lock_guard lock(m_mutex);
    if (m_quit)
        return false;
    m_syncs.push_back({id, proc, user});
    return true;
}

bool Channel::remove_sync(uint32_t id) {
    std::unique_lock lock(m_mutex);
    auto it =
        std::find_if(m_syncs.begin(), m_syncs.end(), [&](const Sync& s) { return s.id == id; });
    if (it == m_syncs.end())
        return false;
    m_syncs.erase(it);
    if (std::this_thread::get_id() != m_thread_id)
        m_cv.wait(lock, [&] { return !(m_in_callback && m_callback_id == id); });
    return true;
}

bool Channel::meta(std::string& text) const {
    std::lock_guard lock(m_mutex);
    if (!m_has_meta)
        return false;
    text = m_meta;
    return true;
}

uint32_t Channel::activity() const {
    switch (m_output.playback()) {
    case Playback::Playing:
        return SND_ACTIVE_PLAYING;
    case Playback::Waiting:
        return SND_ACTIVE_STALLED;
    default:
        return SND_ACTIVE_STOPPED;
    }
}

void Channel::spectrum(float* out, bool hann) {
    float samples[Fft1024::size];
    {
        PulseLock lock(m_pulse);
        m_output.heard_now(samples, Fft1024::size);
    }
    std::lock_guard lock(m_fft_mutex);
    m_fft.magnitudes(samples, out, hann);
}

// ---- Callbacks --------------------------------------------------------------

bool Channel::enter_callback(uint32_t id) {
    std::lock_guard lock(m_mutex);
    if (m_quit)
        return false;
    m_in_callback = true;
    m_callback_id = id;
    return true;
}

void Channel::leave_callback() {
    {
        std::lock_guard lock(m_mutex);
        m_in_callback = false;
        m_callback_id = 0;
    }
    m_cv.notify_all();
}

void Channel::download_callback(const void* data, uint32_t length) {
    if (!m_proc || !enter_callback(download_callback_id))
        return;
    m_proc(data, length, m_user);
    leave_callback();
}

void Channel::fire_meta_syncs() {
    std::vector<uint32_t> ids;
    {
        std::lock_guard lock(m_mutex);
        for (const Sync& s : m_syncs)
            ids.push_back(s.id);
    }
    for (uint32_t id : ids) {
        Sync sync{};
        {
            std::lock_guard lock(m_mutex);
            if (m_quit)
                return;
            auto it = std::find_if(m_syncs.begin(), m_syncs.end(),
                                   [&](const Sync& s) { return s.id == id; });
            if (it == m_syncs.end())
                continue; // removed meanwhile
            sync = *it;
            m_in_callback = true;
            m_callback_id = id;
        }
        sync.proc(id, m_handle, 0, sync.user);
        leave_callback();
    }
}

void Channel::on_sink_wake(void* self) {
    // On PulseAudio's thread: only wake the network thread, which writes.
    static_cast<Channel*>(self)->m_station.wakeup();
}

// ---- Network thread: open ---------------------------------------------------

void Channel::run(std::string url) {
    {
        std::lock_guard lock(m_mutex);
        m_thread_id = std::this_thread::get_id();
    }
    int result = open_phase(url);
    {
        std::lock_guard lock(m_mutex);
        m_open_result = result;
    }
    m_cv.notify_all();
    if (result == SND_OK)
        main_loop();
    m_station.stop();
    PulseLock lock(m_pulse);
    m_output.enter(Playback::Stopped);
}

int Channel::open_phase(const std::string& url) {
    auto deadline = Clock::now() + std::chrono::milliseconds(m_config.timeout_ms);
    if (!m_station.ok() || !m_decoder.ok())
        return SND_ERROR_MEM;
    if (!is_http_url(url))
        return SND_ERROR_FILEOPEN;
    int result = m_station.open(url, deadline, m_config.playlists);
    if (result != SND_OK)
        return result;

    // The format is known from the first decoded frame.
    while (!m_decoder.frame_at_hand()) {
        if (m_decoder.no_frame_within(max_probe_bytes))
            return SND_ERROR_FORMAT;
        if (!m_station.running() && m_decoder.buffered() == 0)
            return SND_ERROR_FORMAT;
        if (m_station.ms_left() == 0)
            return SND_ERROR_TIMEOUT;
        if (!wait(int(m_station.ms_left())))
            return StationConnection::aborted;
    }

    // Where the server announces metadata, wait for its first block (at most
    // a second) so that the title is there when the caller learns of the
    // stream. It becomes the current text without a sync.
    if (m_station.metaint() > 0) {
        auto until = std::min(deadline, Clock::now() + std::chrono::seconds(1));
        while (!m_station.got_meta() && m_station.running()) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            if (left.count() <= 0)
                break;
            if (!wait(int(left.count())))
                return StationConnection::aborted;
        }
        // A burst too short to carry the next block leaves the first one
        // held back: it is the best title there is when the stream opens.
        if (!m_station.got_meta())
            m_station.release_held_meta();
    }

    // The sound server gets a stream only once the channel plays (a server
    // away now may be back by then); that it takes this format is checked
    // now.
    if (m_decoder.format().channels > 2)
        return SND_ERROR_DEVICE;
    return SND_OK;
}

bool Channel::wait(int timeout_ms) {
    m_station.poll(std::max(0, timeout_ms));
    m_station.flow_control(m_decoder.buffered(), m_decoder.byte_rate());
    std::lock_guard lock(m_mutex);
    return !m_quit;
}

// ---- Network thread: what the connection brings -------------------------------

void Channel::on_header_line(std::string_view line) {
    if (!(m_flags & SND_STREAM_STATUS))
        return;
    std::string text(line); // zero-terminated for the callback
    download_callback(text.c_str(), 0);
}

void Channel::on_audio(const char* data, size_t size) {
    m_decoder.append(data, size);
    download_callback(data, uint32_t(size));
}

void Channel::on_meta(std::string_view text) {
    {
        std::lock_guard lock(m_mutex);
        // Only a changed text is news, also after a reconnect.
        if (m_has_meta && m_meta == text)
            return;
        m_meta.assign(text);
        m_has_meta = true;
    }
    fire_meta_syncs();
}

void Channel::on_new_connection() {
    m_decoder.mark_join();
}

void Channel::on_audio_end() {
    // The null buffer that ends a download.
    download_callback(nullptr, 0);
}

// ---- Network thread: playing ------------------------------------------------

void Channel::main_loop() {
    for (;;) {
        if (!wait(next_wake_ms()))
            return;
        handle_requests();
        m_station.tend(m_output.playback() != Playback::Stopped);
        feed_output();
    }
}

// How long the network thread may sleep when neither the network, the sound
// server nor a caller wakes it.
int Channel::next_wake_ms() const {
    auto until = [](Clock::time_point t) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now());
        return int(std::clamp<long>(long(left.count()), 0, idle_poll_ms));
    };
    int wait = idle_poll_ms;
    if (auto due = m_station.next_due())
        wait = std::min(wait, until(*due));
    if (auto due = m_output.wake_at())
        wait = std::min(wait, until(*due));
    return wait;
}

void Channel::handle_requests() {
    {
        std::lock_guard lock(m_mutex);
        if (!m_reconnect_request)
            return;
        m_reconnect_request = false;
    }
    m_decoder.clear();
    {
        PulseLock lock(m_pulse);
        if (m_output.playback() == Playback::Playing)
            m_output.enter(Playback::Waiting);
    }
    m_station.restart();
}

bool Channel::rebuffered() const {
    if (m_station.source() != Source::Reading)
        return true;
    return m_decoder.buffered() >= std::max<size_t>(m_decoder.byte_rate(), 4096);
}

void Channel::feed_output() {
    PulseLock lock(m_pulse);
    bool finished = m_station.source() == Source::Finished;
    // Everything there was has been played: a live stream starts afresh at
    // its next play.
    if (m_output.feed(m_decoder, rebuffered(), finished) && m_station.live())
        m_station.mark_dropped();
}

} // namespace snd
