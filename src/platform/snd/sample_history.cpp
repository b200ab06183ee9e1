#include "platform/snd/sample_history.h"

#include <algorithm>

namespace snd {

void SampleHistory::resize(size_t capacity) {
    m_ring.assign(std::max<size_t>(capacity, 1), 0);
    m_written = 0;
}

void SampleHistory::push(const int16_t* pcm, size_t frames, int channels) {
    const size_t n = m_ring.size();
    size_t at = size_t(m_written % n);
    for (size_t f = 0; f < frames; ++f) {
        int sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += pcm[f * size_t(channels) + size_t(c)];
        m_ring[at] = int16_t(sum / channels);
        if (++at == n)
            at = 0;
    }
    m_written += frames;
}

void SampleHistory::clear() {
    std::fill(m_ring.begin(), m_ring.end(), int16_t(0));
    m_written = 0;
}

void SampleHistory::copy_ending(uint64_t behind, float* out, size_t count) const {
    const uint64_t n = m_ring.size();
    // Position (in frames since the start) of the first frame wanted; may be
    // "negative", i.e. before anything was written.
    const int64_t from = int64_t(m_written) - int64_t(behind) - int64_t(count);
    // Frames before `oldest` were never written or are overwritten.
    const int64_t oldest = m_written > n ? int64_t(m_written - n) : 0;
    size_t at = from >= oldest ? size_t(uint64_t(from) % n) : 0;
    for (size_t i = 0; i < count; ++i) {
        const int64_t pos = from + int64_t(i);
        if (pos < oldest || uint64_t(pos) >= m_written) {
            out[i] = 0.0f;
            continue;
        }
        if (pos == oldest && from < oldest)
            at = size_t(uint64_t(pos) % n); // the first present frame after missing ones
        out[i] = float(m_ring[at]) * (1.0f / 32768.0f);
        if (++at == n)
            at = 0;
    }
}

} // namespace snd
