// Compressed audio in, decoded frames out, with clean joins between
// connections.
#include "platform/snd/stream_decoder.h"

#include <algorithm>
#include <functional>

namespace snd {
namespace {

constexpr size_t feed_chunk = 4096;
// A connection starts anywhere (a server's burst begins wherever its queue
// holds a block, seldom at a frame's start). Its first frames refer to bits
// of frames it never sent and come out silent, and the first that sounds
// lacks the half window that cancels its aliasing, so it sounds louder than
// the programme: up to this many are dropped, the first sounding one
// included.
constexpr int max_frames_dropped_at_join = 4;
// The first connection's are dropped only with this much audio (a share of
// a second) at hand behind them: the time they took is then made up at once,
// and a stream that comes at the pace of the clock is not left short.
constexpr size_t first_drop_cushion_divisor = 4;
// The old connection's last bytes sought in the new one: longer than the
// largest MPEG audio frame, so that a match is the same stretch of the
// station's stream, not a repeated frame.
constexpr size_t splice_signature_bytes = 2048;
// How far into the new connection they are sought: well past a server's
// burst.
constexpr size_t splice_window_bytes = 256 * 1024;

bool has_sound(const int16_t* pcm, size_t samples) {
    return std::any_of(pcm, pcm + samples, [](int16_t v) { return v != 0; });
}

} // namespace

void StreamDecoder::append(const char* data, size_t size) {
    m_buffer.insert(m_buffer.end(), data, data + size);
    if (!m_signature.empty())
        seek_splice();
}

void StreamDecoder::mark_join() {
    // The old connection's bytes still at hand: from its own join, or from
    // the oldest kept when that join has been passed.
    size_t old_start = m_joins.empty() ? 0 : m_joins.back();
    size_t old_bytes = m_buffer.size() - old_start;
    m_signature.clear();
    m_sought = 0;
    if (old_bytes >= splice_signature_bytes && m_buffer.size() > m_buffer_pos)
        m_signature.assign(m_buffer.end() - ptrdiff_t(splice_signature_bytes), m_buffer.end());
    m_joins.push_back(m_buffer.size());
}

void StreamDecoder::seek_splice() {
    const size_t join = m_joins.back();
    const size_t arrived = m_buffer.size() - join;
    const size_t window = std::min(arrived, splice_window_bytes);
    if (window < m_sought + m_signature.size())
        return;
    auto from = m_buffer.begin() + ptrdiff_t(join + m_sought);
    auto to = m_buffer.begin() + ptrdiff_t(join + window);
    std::boyer_moore_horspool_searcher searcher(m_signature.begin(), m_signature.end());
    auto match = std::search(from, to, searcher);
    if (match != to) {
        // The new connection goes on exactly where the old one ended: its
        // bytes up to there are dropped, and with them the join.
        m_buffer.erase(m_buffer.begin() + ptrdiff_t(join), match + ptrdiff_t(m_signature.size()));
        m_joins.pop_back();
        m_signature.clear();
        return;
    }
    if (window == splice_window_bytes) {
        m_signature.clear();
        return;
    }
    // A match may still start in the last bytes searched.
    m_sought = window - (m_signature.size() - 1);
}

void StreamDecoder::clear() {
    m_buffer.clear();
    m_buffer_pos = 0;
    m_joins.clear();
    m_signature.clear();
    m_frames_to_drop = 0;
    m_first_connection = true;
    m_start_undecided = false;
    m_pcm.clear();
    m_pcm_pos = 0;
    m_decoder.reset();
}

size_t StreamDecoder::byte_rate() const {
    int kbps = m_decoder.bitrate_kbps();
    return kbps > 0 ? size_t(kbps) * 125 : 16000;
}

size_t StreamDecoder::frames_left() const {
    return m_format.valid() ? (m_pcm.size() - m_pcm_pos) / size_t(m_format.channels) : 0;
}

void StreamDecoder::consume(size_t frames) {
    m_pcm_pos = std::min(m_pcm.size(), m_pcm_pos + frames * size_t(m_format.channels));
    // Once anything of it has been written, the opening stays as it is.
    if (frames > 0)
        m_start_undecided = false;
}

bool StreamDecoder::has_cushion() const {
    return buffered() >= byte_rate() / first_drop_cushion_divisor;
}

bool StreamDecoder::frame_at_hand() {
    // The first frame came before the audio behind it (a burst arrives in
    // several reads, and an open decodes as soon as a frame is whole): if
    // that audio has come by the time the frame is to be written, the
    // opening is dropped after all, this frame counting as its first.
    if (m_start_undecided && m_pcm_pos == 0 && has_cushion()) {
        m_start_undecided = false;
        m_frames_to_drop =
            has_sound(m_pcm.data(), m_pcm.size()) ? 0 : max_frames_dropped_at_join - 1;
        m_pcm.clear();
    }
    return m_pcm_pos < m_pcm.size() || decode_next();
}

bool StreamDecoder::decode_next() {
    for (;;) {
        const int16_t* pcm = nullptr;
        size_t frames = 0;
        Mp3Decoder::Status status = m_decoder.decode(pcm, frames);
        if (status == Mp3Decoder::Status::Frame && m_first_connection) {
            m_first_connection = false;
            if (has_cushion())
                m_frames_to_drop = max_frames_dropped_at_join;
            else
                m_start_undecided = true;
        }
        if (status == Mp3Decoder::Status::Frame && m_frames_to_drop > 0) {
            // Dropped up to and with the first frame that has sound.
            --m_frames_to_drop;
            if (has_sound(pcm, frames * size_t(m_decoder.format().channels)))
                m_frames_to_drop = 0;
            continue;
        }
        if (status == Mp3Decoder::Status::Frame) {
            m_format = m_decoder.format();
            m_pcm.assign(pcm, pcm + frames * size_t(m_format.channels));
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
            // Decoding has reached the join: too late to splice.
            if (m_joins.empty())
                m_signature.clear();
            m_decoder.reset();
            m_first_connection = false;
            m_start_undecided = false;
            m_frames_to_drop = max_frames_dropped_at_join;
            continue;
        }
        size_t take = std::min(until_join, feed_chunk);
        if (take == 0)
            return false;
        m_decoder.feed(m_buffer.data() + m_buffer_pos, take);
        m_buffer_pos += take;
        if (!m_format.valid())
            m_probe_bytes += take;
        if (m_buffer_pos >= 64 * 1024 && m_buffer_pos * 2 >= m_buffer.size()) {
            m_buffer.erase(m_buffer.begin(), m_buffer.begin() + ptrdiff_t(m_buffer_pos));
            for (size_t& join : m_joins)
                join -= m_buffer_pos;
            m_buffer_pos = 0;
        }
    }
}

} // namespace snd
