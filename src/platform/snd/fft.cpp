// KISS FFT wrapper. |X[k]| of a sine of amplitude A centred on bin k is
// A * N / 2, hence the 2 / N scale.
#include "platform/snd/fft.h"

#include <cmath>
#include <kissfft/kiss_fftr.h>
#include <numbers>

namespace snd {

Fft1024::Fft1024() : m_config(kiss_fftr_alloc(int(size), 0, nullptr, nullptr)) {}

Fft1024::~Fft1024() {
    kiss_fftr_free(m_config);
}

void Fft1024::magnitudes(const float* samples, float* out, bool hann) {
    kiss_fft_scalar in[size];
    kiss_fft_cpx spectrum[size / 2 + 1];
    for (size_t i = 0; i < size; ++i) {
        float w = 1.0f;
        if (hann)
            w = 0.5f - 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * float(i) / float(size));
        in[i] = samples[i] * w;
    }
    if (!m_config) {
        for (size_t k = 0; k < bins; ++k)
            out[k] = 0.0f;
        return;
    }
    kiss_fftr(m_config, in, spectrum);
    const float scale = 2.0f / float(size);
    // Samples are within -1..1, so the squares cannot overflow: a plain
    // square root, several times cheaper than hypot's careful one.
    for (size_t k = 0; k < bins; ++k)
        out[k] = std::sqrt(spectrum[k].r * spectrum[k].r + spectrum[k].i * spectrum[k].i) * scale;
}

} // namespace snd
