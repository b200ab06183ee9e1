#include "platform/snd/sample_history.h"

#include <algorithm>

namespace snd {

void SampleHistory::resize(size_t capacity) {
    m_ring.assign(std::max<size_t>(capacity, 1), 0);
    m_written = 0;
}

void SampleHistory::push(const int16_t* pcm, size_t frames, int channels) {
    const size_t n = m_ring.size();
    for (size_t f = 0; f < frames; ++f) {
        int sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += pcm[f * size_t(channels) + size_t(c)];
        m_ring[m_written % n] = int16_t(sum / channels);
        ++m_written;
    }
}

void SampleHistory::clear() {
    std::fill(m_ring.begin(), m_ring.end(), int16_t(0));
    m_written = 0;
}

void SampleHistory::copy_ending(uint64_t behind, float* out, size_t count) const {
    const uint64_t n = m_ring.size();
    // Position (in frames since the start) of the first frame wanted; may be
    // "negative", i.e. before anything was written.
    int64_t end = int64_t(m_written) - int64_t(behind);
    for (size_t i = 0; i < count; ++i) {
        int64_t pos = end - int64_t(count) + int64_t(i);
        bool present = pos >= 0 && uint64_t(pos) < m_written && m_written - uint64_t(pos) <= n;
        out[i] = present ? float(m_ring[uint64_t(pos) % n]) * (1.0f / 32768.0f) : 0.0f;
    }
}

} // namespace snd
