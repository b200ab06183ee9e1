// MPEG audio (MP3, MP2) decoding through libmpg123 in feed mode: compressed
// bytes go in as they arrive, whole frames of 16-bit PCM come out. libmpg123
// finds the next frame after damaged data by itself and reports a new format
// when the sample rate or channel count changes mid-stream.
#pragma once

#include <cstddef>
#include <cstdint>

struct mpg123_handle_struct;

namespace snd {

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

private:
    void open();
    void close();

    mpg123_handle_struct* m_handle{nullptr};
    AudioFormat m_format;
};

} // namespace snd
