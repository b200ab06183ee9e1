// MPEG audio (MP3, MP2) decoding through libmpg123 in feed mode: compressed
// bytes go in as they arrive, whole frames of 16-bit PCM come out. libmpg123
// finds the next frame after damaged data by itself and reports a new format
// when the sample rate or channel count changes mid-stream. An ID3v2 tag at
// the start (cover art can make it megabytes long) is skipped as its own
// header says, so it is neither decoded nor counted as audio being sought.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct mpg123_handle_struct;

namespace snd {

// The whole length of the ID3v2 tag (header, body and footer) whose 10-byte
// header starts `data`; 0 when those bytes are not such a header.
size_t id3v2_tag_length(const uint8_t* data, size_t size);

struct AudioFormat {
    long rate{0};
    int channels{0};
    bool valid() const { return rate > 0 && channels > 0; }
    bool operator==(const AudioFormat&) const = default;
};

class Mp3Decoder {
public:
    enum class Status { Frame, NeedMore, Error };

    Mp3Decoder();
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    bool ok() const { return m_handle != nullptr; }
    bool feed(const void* data, size_t size);
    // Decodes the next frame. On Frame, `pcm` holds `frames` interleaved
    // samples per channel in format(), valid until the next call.
    Status decode(const int16_t*& pcm, size_t& frames);
    AudioFormat format() const { return m_format; }
    // Bitrate of the last frame in kbit/s (0 before the first frame).
    int bitrate_kbps() const;
    // Drops all state: the next bytes are a new stream.
    void reset();
    // Bytes of ID3v2 tags skipped at the start since the last reset.
    size_t tag_bytes() const { return m_tag_bytes; }

private:
    void open();
    void close();
    bool feed_decoder(const unsigned char* data, size_t size);

    mpg123_handle_struct* m_handle{nullptr};
    AudioFormat m_format;
    bool m_at_start{true}; // still where a tag may begin
    std::string m_head;    // the first bytes, until they show a tag or not
    size_t m_skip{0};      // bytes of the current tag still to drop
    size_t m_tag_bytes{0};
};

} // namespace snd
