// libmpg123 set up for radio: 16-bit output at whatever rate and channel
// count the stream has, quiet, resyncing over any amount of garbage.
#include "platform/snd/mp3_decoder.h"

#include <algorithm>
#include <mpg123.h>
#include <mutex>

namespace snd {
namespace {

constexpr size_t id3_header_size = 10;

} // namespace

size_t id3v2_tag_length(const uint8_t* d, size_t size) {
    // "ID3", major and minor version (never 0xFF), flags, then the body's
    // size in four bytes of seven bits each; a footer repeats the header.
    if (size < id3_header_size || d[0] != 'I' || d[1] != 'D' || d[2] != '3' || d[3] == 0xFF ||
        d[4] == 0xFF)
        return 0;
    size_t body = 0;
    for (int i = 6; i < 10; ++i) {
        if (d[i] & 0x80)
            return 0;
        body = body << 7 | d[i];
    }
    const bool footer = (d[5] & 0x10) != 0;
    return id3_header_size + body + (footer ? id3_header_size : 0);
}

Mp3Decoder::Mp3Decoder() {
    open();
}

Mp3Decoder::~Mp3Decoder() {
    close();
}

void Mp3Decoder::open() {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    int err = MPG123_OK;
    m_handle = mpg123_new(nullptr, &err);
    if (!m_handle)
        return;
    mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // A live stream may start mid-frame or carry damage: search as far as it
    // takes. The caller bounds how much it feeds before giving up.
    mpg123_param(m_handle, MPG123_RESYNC_LIMIT, -1, 0.0);
    mpg123_format_none(m_handle);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(m_handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open_feed(m_handle) != MPG123_OK) {
        mpg123_delete(m_handle);
        m_handle = nullptr;
    }
}

void Mp3Decoder::close() {
    if (m_handle) {
        mpg123_delete(m_handle);
        m_handle = nullptr;
    }
    m_format = {};
    m_at_start = true;
    m_head.clear();
    m_skip = 0;
    m_tag_bytes = 0;
}

void Mp3Decoder::reset() {
    close();
    open();
}

bool Mp3Decoder::feed(const void* data, size_t size) {
    if (!m_handle)
        return false;
    auto* p = static_cast<const unsigned char*>(data);
    while (m_at_start && size > 0) {
        if (m_skip > 0) {
            size_t n = std::min(m_skip, size);
            m_skip -= n;
            m_tag_bytes += n;
            p += n;
            size -= n;
            continue;
        }
        // Gather a header's worth, or until the bytes cannot begin one.
        static const char id3[] = "ID3";
        while (size > 0 && m_head.size() < id3_header_size &&
               (m_head.size() >= 3 || char(*p) == id3[m_head.size()])) {
            m_head += char(*p++);
            --size;
        }
        if (m_head.size() < id3_header_size && size == 0)
            break; // too few bytes yet to tell
        size_t tag =
            id3v2_tag_length(reinterpret_cast<const uint8_t*>(m_head.data()), m_head.size());
        if (tag > 0) {
            // Another tag may follow this one.
            m_skip = tag - id3_header_size;
            m_tag_bytes += id3_header_size;
            m_head.clear();
            continue;
        }
        m_at_start = false;
        std::string head = std::move(m_head);
        m_head.clear();
        if (!head.empty() &&
            !feed_decoder(reinterpret_cast<const unsigned char*>(head.data()), head.size()))
            return false;
    }
    return size == 0 || feed_decoder(p, size);
}

bool Mp3Decoder::feed_decoder(const unsigned char* data, size_t size) {
    return mpg123_feed(m_handle, data, size) == MPG123_OK;
}

Mp3Decoder::Status Mp3Decoder::decode(const int16_t*& pcm, size_t& frames) {
    if (!m_handle)
        return Status::Error;
    for (;;) {
        off_t num = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        int rc = mpg123_decode_frame(m_handle, &num, &audio, &bytes);
        if (rc == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(m_handle, &rate, &channels, &encoding);
            m_format = {rate, channels};
            continue;
        }
        if (rc == MPG123_OK) {
            if (bytes == 0 || !m_format.valid())
                continue;
            pcm = reinterpret_cast<const int16_t*>(audio);
            frames = bytes / (sizeof(int16_t) * size_t(m_format.channels));
            return Status::Frame;
        }
        if (rc == MPG123_NEED_MORE)
            return Status::NeedMore;
        return Status::Error;
    }
}

int Mp3Decoder::bitrate_kbps() const {
    mpg123_frameinfo info{};
    if (!m_handle || mpg123_info(m_handle, &info) != MPG123_OK)
        return 0;
    return info.bitrate;
}

} // namespace snd
