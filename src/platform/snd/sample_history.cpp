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
    const int64_t n = int64_t(m_ring.size());
    const int64_t written = int64_t(m_written);
    // Positions (frames since the start) of the frames wanted, [from, to);
    // only [first, last) of them are still in the ring, the rest are zeros.
    const int64_t from = written - int64_t(behind) - int64_t(count);
    const int64_t to = from + int64_t(count);
    const int64_t first = std::min(std::max({from, written - n, int64_t(0)}), to);
    const int64_t last = std::max(std::min(written, to), first);
    std::fill(out, out + (first - from), 0.0f);
    std::fill(out + (last - from), out + count, 0.0f);
    // The ring's frames in at most two runs: up to its end, then from its start.
    for (int64_t pos = first; pos < last;) {
        const int64_t at = pos % n;
        const int64_t run = std::min(n - at, last - pos);
        float* dst = out + (pos - from);
        for (int64_t k = 0; k < run; ++k)
            dst[k] = float(m_ring[size_t(at + k)]) * (1.0f / 32768.0f);
        pos += run;
    }
}

} // namespace snd
