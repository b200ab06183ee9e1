// libmpg123 set up for radio: 16-bit output at whatever rate and channel
// count the stream has, quiet, resyncing over any amount of garbage.
#include "platform/snd/mp3_decoder.h"

#include <mpg123.h>
#include <mutex>

namespace snd {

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
}

void Mp3Decoder::reset() {
    close();
    open();
}

bool Mp3Decoder::feed(const void* data, size_t size) {
    if (!m_handle)
        return false;
    return mpg123_feed(m_handle, static_cast<const unsigned char*>(data), size) == MPG123_OK;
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
