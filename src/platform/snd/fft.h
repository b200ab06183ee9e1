// The spectrum of what is heard: a 1024-point real FFT (KISS FFT) answered as
// 512 magnitudes, scaled so that a full-scale sine centred on bin k gives 1.0
// in bin k (bin k is k * rate / 1024 Hz).
#pragma once

#include <cstddef>

struct kiss_fftr_state;

namespace snd {

class Fft1024 {
public:
    static constexpr size_t size = 1024;
    static constexpr size_t bins = size / 2;

    Fft1024();
    ~Fft1024();
    Fft1024(const Fft1024&) = delete;
    Fft1024& operator=(const Fft1024&) = delete;

    // `samples`: 1024 mono samples in -1..1. `hann`: apply a Hann window
    // (without it the samples are used as they are).
    void magnitudes(const float* samples, float* out, bool hann = false);

private:
    kiss_fftr_state* m_config{nullptr};
};

} // namespace snd
