// One spectrum frame. Every bar and line stands on the baseline two pixels
// above the bitmap's bottom edge; FFT values 0 to 4 are never shown, and a
// magnitude of 0.2 already reaches the full height (m x 500).
#include "audio/snd_channel_visualiser.h"

#include "audio/snd_api.h"
#include "graph/dispatcher.h"

#include <cmath>
#include <cstdint>

namespace {
constexpr int FftValues = 512;
constexpr int FirstShownValue = 5;
constexpr double HeightPerMagnitude = 500.0;
constexpr uint32_t FftRequest = SND_DATA_FFT1024 | SND_DATA_FFT_NOWINDOW; // 0x80000022
} // namespace

bool THISND_ChannelVisibleSpectrum::atRest() const {
    return m_stopped && m_stoppedAtChanges == sndChannelChanges();
}

void THISND_ChannelVisibleSpectrum::Draw(TData& value, uint16_t) {
    m_stopped = false;
    Target = static_cast<Bitmap*>(readObject(value, BitmapInput, nullptr));
    const uint32_t handle = Channel ? *Channel : 0;
    const auto* background =
        static_cast<const Bitmap*>(readObject(value, BackgroundInput, nullptr));
    if (Target == nullptr || Target->empty()) {
        return; // nothing to paint into
    }
    Bitmap& bitmap = *Target;
    const int width = bitmap.width();
    const int height = bitmap.height();
    const int baseline = height - 2;
    Canvas canvas(bitmap);

    if (ClearFirst != 0) {
        canvas.setPenColor(BackColor);
        canvas.setBrushColor(BackColor);
        canvas.rectangle(0, 0, width, height);
        if (background != nullptr) {
            bitmap.draw(*background, 0, 0);
        }
    }

    SndApi& snd = sndApi();
    const uint32_t active = snd.ChannelIsActive(handle);
    if (active != SND_ACTIVE_PLAYING) {
        m_stopped = active == SND_ACTIVE_STOPPED && background == nullptr;
        m_stoppedAtChanges = sndChannelChanges();
        return;
    }
    float fft[FftValues] = {};
    if (snd.ChannelGetData(handle, fft, FftRequest) < 0) {
        // A failed request leaves the buffer undefined: show silence.
        for (float& m : fft) {
            m = 0.0f;
        }
    }
    canvas.setPenColor(BarColor);

    for (int i = 0; i < BinCount; ++i) {
        // A step too large for the 512 values reads the bins beyond as silence.
        const int at = FirstShownValue + i * BinStep;
        double m = at < FftValues ? std::fabs(fft[at]) : 0.0;
        if (std::isnan(m)) {
            m = 0.0;
        }
        const double scaled = m * HeightPerMagnitude;
        int32_t n =
            scaled < static_cast<double>(MaxHeight) ? static_cast<int32_t>(scaled) : MaxHeight;

        Peaks[i] = n >= Peaks[i] ? n : Peaks[i] - PeakFall;
        Bars[i] = n >= Bars[i] ? n : Bars[i] - BarFall;
        if (Peaks[i] < 0) {
            Peaks[i] = 0;
        }
        if (Bars[i] < 0) {
            Bars[i] = 0;
        }

        if (DrawStyle == 0) {
            canvas.line(i, baseline, i, baseline - Bars[i]);
            if (ShowPeaks != 0) {
                canvas.setPixel(i, baseline - Peaks[i], BarColor);
            }
        } else if (DrawStyle == 1) {
            const int x = i * (BarWidth + 1);
            if (ShowPeaks != 0) {
                canvas.setPenColor(PeakColor);
                canvas.line(x, baseline - Peaks[i], x + BarWidth, baseline - Peaks[i]);
            }
            canvas.setPenColor(BarColor);
            canvas.setBrushColor(BarColor);
            canvas.rectangle(x, baseline - Bars[i], x + BarWidth, baseline);
        }
    }
    fireNull(Drawn);
}
