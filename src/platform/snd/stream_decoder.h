// The decoder's side of a stream: the compressed audio of one connection
// after another, kept a few seconds ahead, and the decoded frame being
// written. Where one connection's audio ends and the next one's begins, the
// old connection's unfinished frame is dropped and decoding starts afresh,
// so no frame is ever made of two connections' bytes. Better still, when
// the new connection's first bytes (a server's burst: the last seconds it
// sent) hold the old connection's last bytes, the new connection is spliced
// on right after them, as long as decoding has not reached the join: the
// bytes are then the station's one continuous stream, nothing is heard
// twice and the reconnect adds no lag. A connection's first
// frames, which cannot sound right yet, are dropped too; the first
// connection's only while enough audio is at hand behind them, as with a
// server's burst, so that a stream arriving at the pace of the clock loses
// none of its time.
//
// Thread use: the stream's network thread only.
#pragma once

#include "platform/snd/mp3_decoder.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace snd {

class StreamDecoder {
public:
    bool ok() const { return m_decoder.ok(); }

    // Compressed audio as it arrives.
    void append(const char* data, size_t size);
    // What is appended from now on comes from a new connection.
    void mark_join();
    // Drops everything: buffered audio, joins and the frame at hand.
    void clear();
    // Compressed bytes not yet decoded.
    size_t buffered() const { return m_buffer.size() - m_buffer_pos; }
    // The stream's compressed bytes per second (a guess before any frame).
    size_t byte_rate() const;
    // True when more than `limit` bytes, besides the ID3v2 tags skipped,
    // went in before any frame came out: the stream is not MPEG audio.
    bool no_frame_within(size_t limit) const {
        return m_probe_bytes > limit + m_decoder.tag_bytes();
    }

    // True when a decoded frame has samples left to write, decoding the
    // next one from the buffer if needed.
    bool frame_at_hand();
    // The frame at hand and where writing has got to in it.
    AudioFormat format() const { return m_format; }
    const int16_t* samples_left() const { return m_pcm.data() + m_pcm_pos; }
    size_t frames_left() const;
    // `frames` of the frame at hand have been written.
    void consume(size_t frames);

private:
    bool decode_next();
    bool has_cushion() const;
    void seek_splice();

    Mp3Decoder m_decoder;
    std::vector<char> m_buffer; // compressed audio from m_buffer_pos on
    size_t m_buffer_pos{0};
    // Where in m_buffer one connection's audio ends and the next one's
    // begins, oldest first.
    std::deque<size_t> m_joins;
    // The old connection's last bytes, sought in the new connection's from
    // the last join on while that join is still ahead of decoding; empty
    // when there is nothing to seek.
    std::vector<char> m_signature;
    // Bytes after the last join searched through, less the overlap a match
    // split across reads needs.
    size_t m_sought{0};
    int m_frames_to_drop{0};       // decoded after a join, before the decoder has its bearings
    bool m_first_connection{true}; // no frame decoded since the start or a clear
    // The first connection's first frame was kept for want of audio behind
    // it, and nothing of it has been written yet.
    bool m_start_undecided{false};
    size_t m_probe_bytes{0};
    std::vector<int16_t> m_pcm; // the decoded frame being written
    size_t m_pcm_pos{0};
    AudioFormat m_format;
};

} // namespace snd
