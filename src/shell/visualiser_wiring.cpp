// The spectrum feature: 30 frames a second while a stream plays.
#include "shell/features.h"

namespace spectrum {

namespace {
constexpr Color kBarColor = 0x2D2D2D;  // dark grey bars
constexpr Color kPeakColor = 0x0000FD; // red peak markers (0x00BBGGRR)
} // namespace

void setUpSpectrum(THISND_ChannelVisibleSpectrum& spectrum) {
    spectrum.BackColor = clBtnFace;
    spectrum.BarWidth = 5;
    spectrum.MaxHeight = 100;
    spectrum.BarColor = kBarColor;
    spectrum.PeakColor = kPeakColor;
    spectrum.DrawStyle = 1; // bars
    spectrum.BinStep = 1;
    spectrum.ClearFirst = 1;
    spectrum.PeakFall = 1;
    spectrum.BarFall = 3;
    spectrum.ShowPeaks = 1;
}

void setUpTimer(THITimer& timer) {
    timer.interval = 33;
    timer.autoStop = 0;
    timer.catchUp = 0;
    timer.setEnabled(true);
}

void wire(const Parts& p, LinkPlan& links) {
    // clang-format off
    links.add(19, p.spectrum, "BitmapInput", p.spectrum.BitmapInput, door<&THIPaintBox::image>(&p.box, 0, "image"));
    links.add(20, p.box, "onDraw", p.box.onDraw, door<&THISND_ChannelVisibleSpectrum::Draw>(&p.spectrum, 0, "Draw"));
    links.add(21, p.timer, "onTimer", p.timer.onTimer, door<&THIPaintBox::refresh>(&p.box, 0, "refresh"));
    // clang-format on
}

} // namespace spectrum
