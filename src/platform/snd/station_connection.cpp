// Reading the station: the open (playlists included), the answer's kind,
// flow control and the reconnects of a live stream.
#include "platform/snd/station_connection.h"

#include "platform/snd/snd.h"

#include <algorithm>

namespace snd {
namespace {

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

// ---- The open -----------------------------------------------------------------

int StationConnection::open(const std::string& url, Clock::time_point deadline, bool playlists) {
    m_deadline = deadline;
    m_timeout_ms = std::max<long>(1, ms_left());
    m_playlists = playlists;
    std::set<std::string> visited;
    return connect(url, 0, visited);
}

long StationConnection::ms_left() const {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now());
    return std::max<long>(0, long(left.count()));
}

// Opens `url`; for a playlist, its entries in order until one plays.
int StationConnection::connect(const std::string& url, int depth, std::set<std::string>& visited) {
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
        if (!m_events.wait(int(ms_left())))
            return aborted;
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
        if (result == SND_OK || result == SND_ERROR_TIMEOUT || result == aborted)
            return result;
        any_unreachable = any_unreachable || result == SND_ERROR_FILEOPEN;
        all_unreachable = all_unreachable && result == SND_ERROR_FILEOPEN;
    }
    return any_unreachable && all_unreachable ? SND_ERROR_FILEOPEN : SND_ERROR_FORMAT;
}

bool StationConnection::start_transfer(const std::string& url, bool allow_playlist,
                                       long connect_timeout_ms) {
    m_phase = Phase::Head;
    m_phase_error = SND_OK;
    m_playlist_text.clear();
    m_allow_playlist = allow_playlist;
    m_connection_bytes = 0;
    m_meta_broken = false;
    m_last_data = Clock::now();
    m_source = Source::Reading;
    return m_http.start(url, connect_timeout_ms, *this);
}

void StationConnection::release_held_meta() {
    m_icy.release_held(*this);
}

// ---- The answer ---------------------------------------------------------------

void StationConnection::on_header_line(std::string_view line) {
    m_events.on_header_line(line);
}

void StationConnection::fail_transfer(int code) {
    m_phase = Phase::Failed;
    m_phase_error = code;
}

void StationConnection::classify(const char* data, size_t size) {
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
        if (m_allow_playlist && m_playlists) {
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

bool StationConnection::on_body(const char* data, size_t size) {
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

void StationConnection::on_audio(const char* data, size_t size) {
    m_last_data = Clock::now();
    m_connection_bytes += size;
    m_events.on_audio(data, size);
}

void StationConnection::on_lost_place() {
    // Audio read as metadata or the reverse: the rest of this connection
    // cannot be trusted. A reconnect finds the block boundaries again.
    m_meta_broken = true;
}

void StationConnection::on_meta(std::string_view text) {
    m_got_meta = true;
    m_events.on_meta(text);
}

// ---- Reading on ---------------------------------------------------------------

void StationConnection::tend(bool playing) {
    if (m_source == Source::Reading && m_http.state() != HttpSource::State::Running)
        end_transfer(playing);
    // A stopped stream we no longer read from: notice when the server lets
    // go of it, so that the next play starts afresh.
    if (m_source == Source::Reading && !playing && m_http.paused() && m_http.peer_closed())
        end_transfer(playing);
    if (silent_too_long())
        end_transfer(playing);
    if (m_source == Source::Retrying && Clock::now() >= m_retry.due()) {
        // The new connection's audio starts a new stream for the decoder.
        m_events.on_new_connection();
        // A failed start is seen as an ended transfer on the next turn.
        start_transfer(m_stream_url, false, m_timeout_ms);
    }
}

void StationConnection::restart() {
    m_http.stop();
    m_retry.reset();
    start_transfer(m_stream_url, false, m_timeout_ms);
}

void StationConnection::end_transfer(bool playing) {
    bool had_audio = m_phase == Phase::Audio;
    // The connection's last block has no next block to vouch for it; it was
    // read whole and in step so far, so it is the station's last title.
    if (!m_meta_broken)
        m_icy.release_held(*this);
    m_http.stop();
    if (!m_live) {
        m_source = Source::Finished;
    } else {
        if (m_connection_bytes >= healthy_connection_bytes)
            m_retry.reset();
        if (!playing)
            m_source = Source::Dropped;
        else if (m_retry.schedule(Clock::now()))
            m_source = Source::Retrying;
        else
            m_source = Source::Finished;
    }
    if (had_audio)
        m_events.on_audio_end();
}

bool StationConnection::silent_too_long() const {
    return m_source == Source::Reading && m_phase == Phase::Audio &&
           m_http.state() == HttpSource::State::Running && !m_http.paused() &&
           Clock::now() - m_last_data >= network_silence_limit;
}

std::optional<StationConnection::Clock::time_point> StationConnection::next_due() const {
    std::optional<Clock::time_point> due;
    if (m_source == Source::Retrying)
        due = m_retry.due();
    if (m_source == Source::Reading && !m_http.paused()) {
        auto silent_at = m_last_data + network_silence_limit;
        due = due ? std::min(*due, silent_at) : silent_at;
    }
    return due;
}

void StationConnection::flow_control(size_t buffered, size_t byte_rate) {
    if (m_phase != Phase::Audio || m_http.state() != HttpSource::State::Running)
        return;
    // A few seconds of audio, and at least a metadata interval so that a
    // block is always read whole.
    size_t cap = std::clamp<size_t>(4 * byte_rate, 64 * 1024, 1024 * 1024);
    cap = std::max(cap, m_icy.metaint() + 8192);
    // Reading resumes a quarter second below the cap, not far below it: what
    // the server sent while we paused arrives at once on resume, and a burst
    // of more than a second would carry two title changes into one read,
    // where the second hides the first from a listener that reads the
    // current title after each change.
    size_t gap = std::clamp<size_t>(byte_rate / 4, 2048, cap / 4);
    if (!m_http.paused() && buffered >= cap) {
        m_http.set_paused(true);
    } else if (m_http.paused() && buffered + gap <= cap) {
        m_http.set_paused(false);
        // Nothing was read while paused, however much the station sent: its
        // silence counts from now. A pause can outlast the silence limit (a
        // reconnect's burst on top of a full buffer at a low bitrate), and
        // counted from the last read, the limit would drop the connection
        // at once, with all it sent meanwhile still unread in the socket.
        m_last_data = Clock::now();
    }
}

} // namespace snd
