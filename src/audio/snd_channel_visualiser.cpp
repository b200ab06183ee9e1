// One spectrum frame. Every bar and line stands on the baseline two pixels
// above the bitmap's bottom edge; FFT values 0 to 4 are never shown, and a
// magnitude of 0.2 already reaches the full height (m x 500).
#include "audio/snd_channel_visualiser.h"

#include "audio/snd_api.h"
#include "graph/dispatcher.h"
#include "platform/ui/scale.h"

#include <cmath>
#include <cstdint>

namespace {
constexpr int FftValues = 512;
constexpr int FirstShownValue = 5;
constexpr double HeightPerMagnitude = 500.0;
constexpr uint32_t FftRequest = SND_DATA_FFT1024 | SND_DATA_FFT_NOWINDOW; // 0x80000022
constexpr int BaselineAboveBottom = 2;

// Where the frame's figures (pixels of the 96-dpi layout: columns from the
// left edge, rows up from the baseline) fall on the bitmap, at the scale it
// carries. Every edge is scaled on its own, so bars keep their one-pixel
// gaps and a marker at a bar's top row lies exactly on it. At scale 1 a
// figure is its pixel.
class Geometry {
public:
    explicit Geometry(const Bitmap& bitmap)
        : m_scale(bitmap.scale()),
          m_baseline(bitmap.height() - scaleEdge(BaselineAboveBottom, m_scale)) {}

    // The left edge of column x.
    int x(int column) const { return scaleEdge(column, m_scale); }
    // The top and the bottom (exclusive) edges of row r above the baseline.
    int rowTop(int row) const { return m_baseline - scaleEdge(row, m_scale); }
    int rowBottom(int row) const { return m_baseline - scaleEdge(row - 1, m_scale); }

private:
    double m_scale;
    int m_baseline; // the top edge of row 0, the baseline's
};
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
    Canvas canvas(bitmap);
    const Geometry at(bitmap);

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

    for (int i = 0; i < BinCount; ++i) {
        // A step too large for the 512 values reads the bins beyond as silence.
        const int value = FirstShownValue + i * BinStep;
        double m = value < FftValues ? std::fabs(fft[value]) : 0.0;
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

        // Rows counted up from the baseline: the line of bin i covers rows
        // 0 to Bars - 1, the bar rows 1 to Bars (it stands on row 0, which
        // it leaves out), a peak marker row Peaks.
        if (DrawStyle == 0) {
            bitmap.fillBox(at.x(i), at.rowTop(Bars[i] - 1), at.x(i + 1), at.rowBottom(0), BarColor);
            if (ShowPeaks != 0) {
                bitmap.fillBox(at.x(i), at.rowTop(Peaks[i]), at.x(i + 1), at.rowBottom(Peaks[i]),
                               BarColor);
            }
        } else if (DrawStyle == 1) {
            const int x = i * (BarWidth + 1);
            if (ShowPeaks != 0) {
                bitmap.fillBox(at.x(x), at.rowTop(Peaks[i]), at.x(x + BarWidth),
                               at.rowBottom(Peaks[i]), PeakColor);
            }
            bitmap.fillBox(at.x(x), at.rowTop(Bars[i]), at.x(x + BarWidth), at.rowBottom(1),
                           BarColor);
        }
    }
    fireNull(Drawn);
}
