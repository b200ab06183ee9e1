// The spectrum feature: 30 frames a second while a stream plays, and no
// ticks while they would change nothing on the screen.
#include "shell/features.h"

#include "audio/snd_api.h"

namespace {
constexpr Color kBarColor = 0x2D2D2D;  // dark grey bars
constexpr Color kPeakColor = 0x0000FD; // red peak markers (0x00BBGGRR)
} // namespace

void setUpSpectrum(const PlayerElements& e) {
    if (THISND_ChannelVisibleSpectrum* spectrum = e.Spectrum) {
        spectrum->BackColor = clBtnFace;
        spectrum->BarWidth = 5;
        spectrum->MaxHeight = 100;
        spectrum->BarColor = kBarColor;
        spectrum->PeakColor = kPeakColor;
        spectrum->DrawStyle = 1; // bars
        spectrum->BinStep = 1;
        spectrum->ClearFirst = 1;
        spectrum->PeakFall = 1;
        spectrum->BarFall = 3;
        spectrum->ShowPeaks = 1;
    }
    setUpTimer(e.SpectrumTimer, 33);
}

void wireSpectrum(const PlayerElements& e, LinkPlan& links) {
    // clang-format off
    links.add(19, *e.Spectrum, "BitmapInput", e.Spectrum->BitmapInput, door<&THIPaintBox::image>(e.SpectrumBox, 0, "image"));
    links.add(20, *e.SpectrumBox, "onDraw", e.SpectrumBox->onDraw, door<&THISND_ChannelVisibleSpectrum::Draw>(e.Spectrum, 0, "Draw"));
    links.add(21, *e.SpectrumTimer, "onTimer", e.SpectrumTimer->onTimer, door<&THIPaintBox::refresh>(e.SpectrumBox, 0, "refresh"));
    // clang-format on
}

// The spectrum's timer takes no ticks while they would change nothing on the
// screen: while the window cannot be seen (a refresh paints nothing then),
// or while the spectrum shows a stopped channel and nothing has been played,
// stopped, opened or freed since. It wakes when either may have changed;
// a window that shows again is repainted at once by the desktop's request.
void restSpectrumWhenIdle(const PlayerElements& e) {
    THITimer* timer = e.SpectrumTimer;
    THIPaintBox* box = e.SpectrumBox;
    THISND_ChannelVisibleSpectrum* spectrum = e.Spectrum;
    timer->restWhile([box, spectrum] { return !box->onScreen() || spectrum->atRest(); });
    e.MainWindow->setSeenChanged([timer] { timer->wake(); });
    setSndChannelChangeListener([timer] { timer->wake(); });
}

void endSpectrumRest(const PlayerElements& e) {
    setSndChannelChangeListener(nullptr);
    e.MainWindow->setSeenChanged(nullptr);
}
