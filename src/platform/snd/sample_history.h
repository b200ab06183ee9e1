// What was written to the sound server, mixed to mono, long enough to cover
// the whole output buffer, so that the spectrum can be taken of what is
// heard now (the played position) rather than of what was decoded last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace snd {

class SampleHistory {
public:
    explicit SampleHistory(size_t capacity = 16384) : m_ring(capacity, 0) {}

    // Empties the history and makes room for `capacity` frames.
    void resize(size_t capacity);
    // Interleaved 16-bit frames; channels are averaged.
    void push(const int16_t* pcm, size_t frames, int channels);
    void clear();
    // Frames pushed so far.
    uint64_t written() const { return m_written; }
    // Copies, as floats in -1..1, the `count` frames that end `behind`
    // frames before the newest; frames never written (or already
    // overwritten) are zeros.
    void copy_ending(uint64_t behind, float* out, size_t count) const;

private:
    std::vector<int16_t> m_ring;
    uint64_t m_written{0};
};

} // namespace snd
