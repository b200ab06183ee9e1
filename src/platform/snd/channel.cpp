// The stream object and its network thread.
#include "platform/snd/channel.h"

#include <algorithm>
#include <cstring>

namespace snd {
namespace {

constexpr int open_pending = -1000;
constexpr int open_aborted = -1001; // the stream was freed during its open
constexpr uint32_t download_callback_id = 0xFFFFFFFFu;
constexpr int max_retries = 5; // reconnects of a dropped live stream
constexpr int retry_delay_ms[max_retries] = {0, 500, 1000, 2000, 4000};
constexpr uint64_t healthy_connection_bytes = 32 * 1024; // resets the retry count
constexpr size_t max_probe_bytes = 96 * 1024;            // fed without a frame: not MPEG audio
constexpr size_t feed_chunk = 4096;
constexpr int max_frames_dropped_at_join = 4;
// The longest the network thread sleeps with nothing to wake it.
constexpr int idle_poll_ms = 1000;
// A server that sends nothing for this long is reconnected.
constexpr auto silence_limit = std::chrono::seconds(10);
// Less than this left to hear counts as played out.
constexpr uint64_t played_out_us = 20'000;
// The spectrum's history covers the sound server's largest buffer.
constexpr size_t history_seconds = 3;

int error_from_curl(CURLcode code) {
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return SND_ERROR_TIMEOUT;
    case CURLE_OUT_OF_MEMORY:
        return SND_ERROR_MEM;
    default:
        return SND_ERROR_FILEOPEN;
    }
}

// Types we can rule out as MPEG audio; anything else goes to the decoder,
// which has the last word.
bool surely_not_mpeg(const std::string& type) {
    static const char* const others[] = {"audio/aac",       "audio/aacp",
                                         "audio/x-aac",     "audio/ogg",
                                         "application/ogg", "audio/opus",
                                         "audio/flac",      "audio/x-flac",
                                         "audio/wav",       "audio/x-wav",
                                         "audio/webm",      "application/json",
                                         "application/xml", "application/xhtml+xml",
                                         "application/pdf"};
    if (type.starts_with("text/") || type.starts_with("video/") || type.starts_with("image/"))
        return true;
    return std::find(std::begin(others), std::end(others), type) != std::end(others);
}

bool is_mpeg_type(const std::string& type) {
    return type == "audio/mpeg" || type == "audio/mp3" || type == "audio/mpeg3" ||
           type == "audio/x-mpeg" || type == "audio/x-mp3" || type == "audio/mpg" ||
           type == "audio/x-mpeg-3" || type == "audio/mp2" || type == "audio/x-mp2";
}

} // namespace

Channel::Channel(uint32_t handle, PulseContext& pulse, uint32_t flags, SND_DOWNLOADPROC* proc,
                 void* user)
    : m_pulse(pulse), m_handle(handle), m_flags(flags), m_proc(proc), m_user(user),
      m_sink(pulse, &Channel::on_sink_wake, this), m_open_result(open_pending) {}

Channel::~Channel() {
    PulseLock lock(m_pulse);
    m_sink.close();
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
    return m_open_result == open_aborted ? SND_ERROR_UNKNOWN : m_open_result;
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
        enter(Playback::Stopped);
    }
    m_http.wakeup();
}

void Channel::play() {
    bool reconnect;
    {
        std::lock_guard lock(m_mutex);
        // The server let go of the stream while it was stopped: what is
        // buffered is stale, so the network thread starts afresh.
        reconnect = m_source == Source::Dropped;
        m_reconnect_request = m_reconnect_request || reconnect;
    }
    {
        PulseLock lock(m_pulse);
        if (m_playback == Playback::Stopped)
            enter(reconnect ? Playback::Waiting : Playback::Playing);
    }
    m_http.wakeup();
}

void Channel::stop() {
    {
        PulseLock lock(m_pulse);
        enter(Playback::Stopped);
    }
    m_http.wakeup();
}

// Every change of the playback state, with what it does to the sound
// server's stream: only a playing channel has one.
void Channel::enter(Playback next) {
    if (next != Playback::Playing) {
        m_sink.close();
        m_history.clear();
    }
    m_playback = next;
}

void Channel::set_volume(float volume) {
    {
        std::lock_guard lock(m_mutex);
        m_volume = volume;
    }
    PulseLock lock(m_pulse);
    m_sink.set_volume(volume);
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
    switch (m_playback.load()) {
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
        // The window ends at the played position: what is heard now, not
        // what was written last (up to the whole output buffer later).
        PulseLock lock(m_pulse);
        uint64_t behind = 0;
        if (m_sink.is_open())
            behind = m_sink.written_frames() - m_sink.played_frames();
        m_history.copy_ending(behind, samples, Fft1024::size);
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
    static_cast<Channel*>(self)->m_http.wakeup();
}

// ---- Network thread: open ---------------------------------------------------

void Channel::run(std::string url) {
    {
        std::lock_guard lock(m_mutex);
        m_thread_id = std::this_thread::get_id();
    }
    m_deadline = Clock::now() + std::chrono::milliseconds(m_config.timeout_ms);
    int result = open_phase(url);
    {
        std::lock_guard lock(m_mutex);
        m_open_result = result;
    }
    m_cv.notify_all();
    if (result == SND_OK)
        main_loop();
    m_http.stop();
    PulseLock lock(m_pulse);
    enter(Playback::Stopped);
}

long Channel::ms_left() const {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now());
    return std::max<long>(0, long(left.count()));
}

int Channel::open_phase(const std::string& url) {
    if (!m_http.ok() || !m_decoder.ok())
        return SND_ERROR_MEM;
    if (!is_http_url(url))
        return SND_ERROR_FILEOPEN;
    std::set<std::string> visited;
    int result = connect(url, 0, visited);
    if (result != SND_OK)
        return result;

    // The format is known from the first decoded frame.
    while (!decode_next()) {
        if (m_probe_bytes > max_probe_bytes + m_decoder.tag_bytes())
            return SND_ERROR_FORMAT;
        if (m_http.state() != HttpSource::State::Running && buffered() == 0)
            return SND_ERROR_FORMAT;
        if (ms_left() == 0)
            return SND_ERROR_TIMEOUT;
        if (!pump(int(ms_left())))
            return open_aborted;
    }

    // Where the server announces metadata, wait for its first block (at most
    // a second) so that the title is there when the caller learns of the
    // stream. It becomes the current text without a sync.
    if (m_icy.metaint() > 0) {
        auto until = std::min(m_deadline, Clock::now() + std::chrono::seconds(1));
        while (!m_got_meta && m_http.state() == HttpSource::State::Running) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            if (left.count() <= 0)
                break;
            if (!pump(int(left.count())))
                return open_aborted;
        }
        // A burst too short to carry the next block leaves the first one
        // held back: it is the best title there is when the stream opens.
        if (!m_got_meta)
            m_icy.release_held(*this);
    }

    // The sound server gets a stream only once the channel plays; that it
    // is there and takes this format is checked now.
    if (!m_pulse.alive() || m_pcm_format.channels > 2)
        return SND_ERROR_DEVICE;
    return SND_OK;
}

// Opens `url`; for a playlist, its entries in order until one plays.
int Channel::connect(const std::string& url, int depth, std::set<std::string>& visited) {
    if (depth > max_playlist_depth)
        return SND_ERROR_FORMAT;
    visited.insert(url);
    if (ms_left() == 0)
        return SND_ERROR_TIMEOUT;
    if (!start_transfer(url, true, ms_left()))
        return SND_ERROR_FILEOPEN;
    for (;;) {
        if (m_phase == Phase::Audio) {
            m_stream_url = url;
            return SND_OK;
        }
        if (m_phase == Phase::Failed) {
            m_http.stop();
            return m_phase_error;
        }
        if (m_http.state() != HttpSource::State::Running) {
            if (m_phase == Phase::Playlist)
                break;
            int code =
                m_http.head_too_large() ? SND_ERROR_FILEOPEN : error_from_curl(m_http.result());
            if (m_http.state() == HttpSource::State::Done) // a head and no body
                code = m_http.response().status >= 300 ? SND_ERROR_FILEOPEN : SND_ERROR_FORMAT;
            m_http.stop();
            return code;
        }
        if (ms_left() == 0) {
            m_http.stop();
            return SND_ERROR_TIMEOUT;
        }
        if (!pump(int(ms_left())))
            return open_aborted;
    }

    std::string base = m_http.effective_url();
    std::vector<std::string> entries =
        parse_playlist(m_playlist_text, m_playlist_kind, base.empty() ? url : base);
    m_http.stop();
    // No entry played: the servers it names cannot be reached when every
    // entry tried failed so; otherwise it holds nothing playable.
    bool any_unreachable = false, all_unreachable = true;
    size_t tried = 0;
    for (const std::string& entry : entries) {
        if (tried++ == max_playlist_entries)
            break;
        if (visited.count(entry))
            continue; // a playlist naming itself or an earlier one
        int result = connect(entry, depth + 1, visited);
        if (result == SND_OK || result == SND_ERROR_TIMEOUT || result == open_aborted)
            return result;
        any_unreachable = any_unreachable || result == SND_ERROR_FILEOPEN;
        all_unreachable = all_unreachable && result == SND_ERROR_FILEOPEN;
    }
    return any_unreachable && all_unreachable ? SND_ERROR_FILEOPEN : SND_ERROR_FORMAT;
}

bool Channel::start_transfer(const std::string& url, bool allow_playlist, long connect_timeout_ms) {
    m_phase = Phase::Head;
    m_phase_error = SND_OK;
    m_playlist_text.clear();
    m_allow_playlist = allow_playlist;
    m_connection_bytes = 0;
    m_meta_broken = false;
    m_last_data = Clock::now();
    set_source(Source::Reading);
    return m_http.start(url, connect_timeout_ms, *this);
}

bool Channel::pump(int timeout_ms) {
    m_http.poll(std::max(0, timeout_ms));
    flow_control();
    std::lock_guard lock(m_mutex);
    return !m_quit;
}

// ---- Network thread: the response -------------------------------------------

void Channel::on_header_line(std::string_view line) {
    if (!(m_flags & SND_STREAM_STATUS))
        return;
    std::string text(line); // zero-terminated for the callback
    download_callback(text.c_str(), 0);
}

void Channel::fail_transfer(int code) {
    m_phase = Phase::Failed;
    m_phase_error = code;
}

void Channel::classify(const char* data, size_t size) {
    const HttpResponse& response = m_http.response();
    if (response.status >= 300) {
        fail_transfer(SND_ERROR_FILEOPEN);
        return;
    }
    std::string_view body(data, size);
    // A header-less answer may still be a Shoutcast refusal ("ICY 404 ...").
    if (response.status == 0 && body.starts_with("ICY ") && !body.starts_with("ICY 200")) {
        fail_transfer(SND_ERROR_FILEOPEN);
        return;
    }
    const std::string& type = response.content_type.substr(0, response.content_type.find(';'));
    PlaylistKind kind = PlaylistKind::None;
    if (!is_mpeg_type(type)) {
        kind = playlist_kind(type, m_http.effective_url());
        if (kind == PlaylistKind::None &&
            (type.empty() || type.starts_with("text/") || type == "application/octet-stream"))
            kind = sniff_playlist(body);
    }
    if (kind != PlaylistKind::None) {
        if (m_allow_playlist && m_config.playlists) {
            m_phase = Phase::Playlist;
            m_playlist_kind = kind;
        } else {
            fail_transfer(SND_ERROR_FORMAT);
        }
        return;
    }
    if (surely_not_mpeg(type)) {
        fail_transfer(SND_ERROR_FORMAT);
        return;
    }
    m_phase = Phase::Audio;
    m_live = response.content_length < 0;
    m_icy.reset(parse_metaint(response.metaint));
}

bool Channel::on_body(const char* data, size_t size) {
    if (m_phase == Phase::Head)
        classify(data, size);
    switch (m_phase) {
    case Phase::Playlist: {
        size_t room = max_playlist_bytes - m_playlist_text.size();
        m_playlist_text.append(data, std::min(room, size));
        // A playlist that never ends is cut at the limit and read as it is.
        return m_playlist_text.size() < max_playlist_bytes;
    }
    case Phase::Audio:
        m_icy.push(data, size, *this);
        return !m_meta_broken;
    default:
        return false;
    }
}

void Channel::on_audio(const char* data, size_t size) {
    m_last_data = Clock::now();
    m_buffer.insert(m_buffer.end(), data, data + size);
    m_connection_bytes += size;
    download_callback(data, uint32_t(size));
}

void Channel::on_lost_place() {
    // Audio read as metadata or the reverse: the rest of this connection
    // cannot be trusted. A reconnect finds the block boundaries again.
    m_meta_broken = true;
}

void Channel::on_meta(std::string_view text) {
    m_got_meta = true;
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

// ---- Network thread: playing ------------------------------------------------

void Channel::main_loop() {
    for (;;) {
        if (!pump(next_wake_ms()))
            return;
        handle_requests();
        if (m_source == Source::Reading && m_http.state() != HttpSource::State::Running)
            handle_transfer_end();
        // A stopped stream we no longer read from: notice when the server
        // lets go of it, so that the next play starts afresh.
        if (m_source == Source::Reading && m_playback == Playback::Stopped && m_http.paused() &&
            m_http.peer_closed())
            handle_transfer_end();
        if (silent_too_long())
            handle_transfer_end();
        if (m_source == Source::Retrying && Clock::now() >= m_retry_at) {
            // The new connection's audio starts a new stream for the decoder.
            m_joins.push_back(m_buffer.size());
            // A failed start is seen as an ended transfer on the next turn.
            start_transfer(m_stream_url, false, long(m_config.timeout_ms));
        }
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
    if (m_source == Source::Retrying)
        wait = std::min(wait, until(m_retry_at));
    if (m_source == Source::Reading && !m_http.paused())
        wait = std::min(wait, until(m_last_data + silence_limit));
    if (m_wake_at)
        wait = std::min(wait, until(*m_wake_at));
    return wait;
}

bool Channel::silent_too_long() const {
    return m_source == Source::Reading && m_phase == Phase::Audio &&
           m_http.state() == HttpSource::State::Running && !m_http.paused() &&
           Clock::now() - m_last_data >= silence_limit;
}

void Channel::set_source(Source source) {
    std::lock_guard lock(m_mutex);
    m_source = source;
}

void Channel::handle_requests() {
    {
        std::lock_guard lock(m_mutex);
        if (!m_reconnect_request)
            return;
        m_reconnect_request = false;
    }
    m_http.stop();
    m_buffer.clear();
    m_buffer_pos = 0;
    m_joins.clear();
    m_pcm.clear();
    m_pcm_pos = 0;
    m_decoder.reset();
    m_retries = 0;
    {
        PulseLock lock(m_pulse);
        if (m_playback == Playback::Playing)
            enter(Playback::Waiting);
    }
    start_transfer(m_stream_url, false, long(m_config.timeout_ms));
}

void Channel::handle_transfer_end() {
    bool had_audio = m_phase == Phase::Audio;
    // The connection's last block has no next block to vouch for it; it was
    // read whole and in step so far, so it is the station's last title.
    if (!m_meta_broken)
        m_icy.release_held(*this);
    m_http.stop();
    if (!m_live) {
        // A file, not a live stream: its end (or its loss) is the end.
        set_source(Source::Finished);
    } else {
        if (m_connection_bytes >= healthy_connection_bytes)
            m_retries = 0;
        if (m_playback != Playback::Stopped)
            schedule_retry();
        else
            set_source(Source::Dropped);
    }
    // The null buffer that ends a download, once the stream knows what
    // comes next.
    if (had_audio)
        download_callback(nullptr, 0);
}

void Channel::schedule_retry() {
    if (m_retries >= max_retries) {
        set_source(Source::Finished);
        return;
    }
    m_retry_at = Clock::now() + std::chrono::milliseconds(retry_delay_ms[m_retries]);
    ++m_retries;
    set_source(Source::Retrying);
}

size_t Channel::byte_rate() const {
    int kbps = m_decoder.bitrate_kbps();
    return kbps > 0 ? size_t(kbps) * 125 : 16000;
}

size_t Channel::buffer_cap() const {
    size_t cap = std::clamp<size_t>(4 * byte_rate(), 64 * 1024, 1024 * 1024);
    return std::max(cap, m_icy.metaint() + 8192);
}

bool Channel::rebuffered() const {
    if (m_source != Source::Reading)
        return true;
    return buffered() >= std::max<size_t>(byte_rate(), 4096);
}

void Channel::flow_control() {
    if (m_phase != Phase::Audio || m_http.state() != HttpSource::State::Running)
        return;
    // Reading resumes a quarter second below the cap, not far below it: what
    // the server sent while we paused arrives at once on resume, and a burst
    // of more than a second would carry two title changes into one read,
    // where the second hides the first from a listener that reads the
    // current title after each change.
    size_t cap = buffer_cap();
    size_t gap = std::clamp<size_t>(byte_rate() / 4, 2048, cap / 4);
    if (!m_http.paused() && buffered() >= cap)
        m_http.set_paused(true);
    else if (m_http.paused() && buffered() + gap <= cap)
        m_http.set_paused(false);
}

bool Channel::decode_next() {
    for (;;) {
        const int16_t* pcm = nullptr;
        size_t frames = 0;
        Mp3Decoder::Status status = m_decoder.decode(pcm, frames);
        if (status == Mp3Decoder::Status::Frame && m_frames_to_drop > 0) {
            // Dropped up to and with the first frame that has sound.
            --m_frames_to_drop;
            size_t samples = frames * size_t(m_decoder.format().channels);
            if (std::any_of(pcm, pcm + samples, [](int16_t v) { return v != 0; }))
                m_frames_to_drop = 0;
            continue;
        }
        if (status == Mp3Decoder::Status::Frame) {
            m_pcm_format = m_decoder.format();
            m_pcm.assign(pcm, pcm + frames * size_t(m_pcm_format.channels));
            m_pcm_pos = 0;
            return true;
        }
        if (status == Mp3Decoder::Status::Error)
            m_decoder.reset();
        size_t until_join = m_joins.empty() ? buffered() : m_joins.front() - m_buffer_pos;
        if (until_join == 0 && !m_joins.empty()) {
            // Every whole frame of the old connection has been decoded: what
            // the decoder still holds is its unfinished last frame, which the
            // new connection's bytes must not complete.
            m_joins.pop_front();
            m_decoder.reset();
            // The new connection starts anywhere. Its first frames refer to
            // bits of frames it never sent and come out silent, and the first
            // that sounds lacks the half window that cancels its aliasing, so
            // it sounds louder than the programme: all of them are dropped.
            m_frames_to_drop = max_frames_dropped_at_join;
            continue;
        }
        size_t take = std::min(until_join, feed_chunk);
        if (take == 0)
            return false;
        m_decoder.feed(m_buffer.data() + m_buffer_pos, take);
        m_buffer_pos += take;
        if (!m_pcm_format.valid())
            m_probe_bytes += take;
        if (m_buffer_pos >= 64 * 1024 && m_buffer_pos * 2 >= m_buffer.size()) {
            m_buffer.erase(m_buffer.begin(), m_buffer.begin() + ptrdiff_t(m_buffer_pos));
            for (size_t& join : m_joins)
                join -= m_buffer_pos;
            m_buffer_pos = 0;
        }
    }
}

// ---- Network thread: the output ----------------------------------------------

// Keeps the sound server's stream fed while the channel plays, one step at
// a time: wait for enough audio, make sure a decoded frame is at hand, make
// sure the server has a stream for it, write, and once all has been played
// out, stall or end.
void Channel::feed_output() {
    m_wake_at.reset();
    PulseLock lock(m_pulse);
    if (m_playback == Playback::Waiting && rebuffered())
        enter(Playback::Playing);
    if (m_playback != Playback::Playing)
        return;
    m_sink.relax_when_steady();
    size_t want = m_sink.is_open() ? m_sink.writable() : 1;
    while (want > 0) {
        if (!decoded_frame_at_hand()) {
            run_dry();
            return;
        }
        if (!sink_for_frame())
            return;
        size_t written = write_frame(m_sink.writable());
        if (written == 0)
            return;
        want = m_sink.writable();
    }
}

bool Channel::decoded_frame_at_hand() {
    return m_pcm_pos < m_pcm.size() || decode_next();
}

// Nothing more to write: once the server has played everything, the
// channel stalls until the network brings enough again, or it has ended.
void Channel::run_dry() {
    uint64_t queued = m_sink.queued_us();
    if (queued > played_out_us) {
        m_sink.play_out();
        m_wake_at = Clock::now() + std::chrono::microseconds(queued);
        return;
    }
    if (m_source != Source::Finished) {
        enter(Playback::Waiting);
        return;
    }
    // Everything there was has been played.
    enter(Playback::Stopped);
    if (m_live)
        set_source(Source::Dropped);
}

// The server's stream takes the frame's rate; a channel count of its own
// is converted. A new rate waits until the old stream has played out.
bool Channel::sink_for_frame() {
    if (m_sink.is_open() && m_sink.format().rate == m_pcm_format.rate)
        return true;
    if (m_sink.is_open()) {
        uint64_t queued = m_sink.queued_us();
        if (queued > played_out_us) {
            m_sink.play_out();
            m_wake_at = Clock::now() + std::chrono::microseconds(queued);
            return false;
        }
    }
    float volume;
    {
        std::lock_guard guard(m_mutex);
        volume = m_volume;
    }
    m_history.resize(size_t(m_pcm_format.rate) * history_seconds);
    if (!m_sink.open(m_pcm_format, volume))
        return false;
    // The open waits for the server with the lock let go: a Stop meanwhile
    // found no stream to close, and a volume set meanwhile none to take it.
    if (m_playback != Playback::Playing) {
        m_sink.close();
        return false;
    }
    float now;
    {
        std::lock_guard guard(m_mutex);
        now = m_volume;
    }
    if (now != volume)
        m_sink.set_volume(now);
    return true;
}

// Writes as much of the decoded frame as the server takes, at most `room`
// bytes; the number of frames written.
size_t Channel::write_frame(size_t room) {
    const size_t in_channels = size_t(m_pcm_format.channels);
    const size_t out_channels = size_t(m_sink.format().channels);
    size_t frames = std::min((m_pcm.size() - m_pcm_pos) / in_channels, room / (2 * out_channels));
    if (frames == 0)
        return 0;
    const int16_t* start = m_pcm.data() + m_pcm_pos;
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
    m_pcm_pos += frames * in_channels;
    return frames;
}

} // namespace snd
