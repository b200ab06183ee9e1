// The spectrum drawer on an in-memory bitmap the size of the paint box
// (225 x 120, baseline row 118) with this program's settings: bars 5 px
// wide with a 1 px gap, dark grey bars, red peak markers, falling 3 and 1
// pixels per frame, cleared to the button face colour.
#include "audio/snd_channel_visualiser.h"
#include "fake_snd.h"
#include "graph/dispatcher.h"
#include "platform/ui/bitmap.h"
#include "recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using Log = std::vector<std::string>;

namespace {
constexpr Color Face = 0xF0F0F0;
constexpr Color Bar = 0x2D2D2D;
constexpr Color Peak = 0x0000FD;
constexpr int Baseline = 118;

// Stands in for the paint box: answers its drawing bitmap.
class BitmapSource : public Element {
public:
    Bitmap bitmap{225, 120};
    void image(TData& value, uint16_t) { value = TData::Object(&bitmap); }
};
} // namespace

class Spectrum : public ::testing::Test {
protected:
    FakeSnd snd;
    uint32_t channelHandle = 7;
    BitmapSource box;
    THISND_ChannelVisibleSpectrum spectrum;
    Recorder drawn{snd, "Drawn"};

    void SetUp() override {
        spectrum.Channel = &channelHandle;
        spectrum.BackColor = clBtnFace;
        spectrum.BarColor = 2960685;
        spectrum.PeakColor = 253;
        spectrum.BitmapInput = makeLink<&BitmapSource::image>(&box);
        spectrum.Drawn = drawn.link();
        enableDispatch();
    }
    void TearDown() override { disableDispatch(); }

    // One frame with bin `bin` at magnitude m and every other bin silent.
    void frame(int bin, float m) {
        snd.fft.fill(0.0f);
        snd.fft[5 + bin] = m;
        draw();
    }
    void draw() {
        TData v;
        spectrum.Draw(v, 0);
    }
    Color at(int x, int y) const { return box.bitmap.pixel(x, y); }

    // Column x of the bitmap, rows top..bottom inclusive, all one colour.
    void expectColumn(int x, int top, int bottom, Color c) {
        for (int y = top; y <= bottom; ++y) {
            ASSERT_EQ(at(x, y), c) << "x " << x << " y " << y;
        }
    }
    int countNot(Color c) const {
        int n = 0;
        for (int y = 0; y < box.bitmap.height(); ++y) {
            for (int x = 0; x < box.bitmap.width(); ++x) {
                n += at(x, y) != c;
            }
        }
        return n;
    }
};

TEST_F(Spectrum, AFrameAsksTheLibraryInOrder) {
    draw();
    EXPECT_EQ(snd.take(),
              (Log{"SND_ChannelIsActive(7)", "SND_ChannelGetData(7,0x80000022)", "Drawn"}));
}

TEST_F(Spectrum, WorkedExampleBarFallsByThreePeakByOne) {
    frame(3, 0.1f);
    EXPECT_EQ(spectrum.Bars[3], 50);
    EXPECT_EQ(spectrum.Peaks[3], 50);
    const int bars[] = {47, 44, 41};
    const int peaks[] = {49, 48, 47};
    for (int k = 0; k < 3; ++k) {
        frame(3, 0.0f);
        EXPECT_EQ(spectrum.Bars[3], bars[k]);
        EXPECT_EQ(spectrum.Peaks[3], peaks[k]);
    }
    // A bar reaches 0 after 17 frames of silence, its peak after 50; neither goes below.
    for (int k = 3; k < 60; ++k) {
        frame(3, 0.0f);
    }
    EXPECT_EQ(spectrum.Bars[3], 0);
    EXPECT_EQ(spectrum.Peaks[3], 0);
}

TEST_F(Spectrum, MagnitudeToHeight) {
    const struct {
        float m;
        int height;
    } cases[] = {
        {0.1f, 50},
        {0.2f, 100},
        {0.5f, 100},
        {1000.0f, 100},
        {-0.1f, 50},
        {0.003f, 1},
        {0.0019f, 0},
        {std::numeric_limits<float>::infinity(), 100},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m);
        spectrum.Bars.fill(0);
        spectrum.Peaks.fill(0);
        frame(0, c.m);
        EXPECT_EQ(spectrum.Bars[0], c.height);
        EXPECT_EQ(spectrum.Peaks[0], c.height);
    }
}

TEST_F(Spectrum, APeakNeverFallsBelowARisingBar) {
    frame(1, 0.1f);    // 50 / 50
    frame(1, 0.0f);    // 47 / 49
    frame(1, 0.0982f); // n = 49: equals the peak, which takes it; the bar rises to it
    EXPECT_EQ(spectrum.Bars[1], 49);
    EXPECT_EQ(spectrum.Peaks[1], 49);
    frame(1, 0.09f); // n = 45: both fall
    EXPECT_EQ(spectrum.Bars[1], 46);
    EXPECT_EQ(spectrum.Peaks[1], 48);
}

TEST_F(Spectrum, BarStyleDrawsBarsWithPeakMarkersAbove) {
    frame(3, 0.1f);
    // The marker at the bar's top row is covered by the bar.
    for (int x = 18; x <= 22; ++x) {
        expectColumn(x, 0, Baseline - 51, Face);
        expectColumn(x, Baseline - 50, Baseline - 1, Bar);
        expectColumn(x, Baseline, 119, Face);
    }
    expectColumn(23, 0, 119, Face); // the gap

    frame(3, 0.0f); // bar 47, peak 49
    for (int x = 18; x <= 22; ++x) {
        expectColumn(x, 0, Baseline - 50, Face);
        expectColumn(x, Baseline - 49, Baseline - 49, Peak);
        expectColumn(x, Baseline - 48, Baseline - 48, Face);
        expectColumn(x, Baseline - 47, Baseline - 1, Bar);
    }
    expectColumn(17, 0, 119, Face);
    expectColumn(23, 0, 119, Face);
}

TEST_F(Spectrum, SilenceLeavesMarkersOnTheBaseline) {
    frame(0, 0.0f);
    // Every visible bin: a 5 px red marker on row 118, nothing else.
    EXPECT_EQ(countNot(Face), 37 * 5 + 3);
    for (int x = 0; x < 225; ++x) {
        const bool gap = x % 6 == 5;
        EXPECT_EQ(at(x, Baseline), gap ? Face : Peak) << x;
    }
}

TEST_F(Spectrum, BinsBeyondTheBoxAreClipped) {
    snd.fft.fill(0.2f);
    draw();
    // Bin 37 starts at x = 222 and shows 3 of its 5 columns.
    expectColumn(224, Baseline - 100, Baseline - 1, Bar);
    expectColumn(221, 0, 119, Face);
    EXPECT_EQ(snd.take().back(), "Drawn");
}

TEST_F(Spectrum, LineStyleDrawsOneColumnPerBinWithABarColouredDot) {
    spectrum.DrawStyle = 0;
    frame(2, 0.1f);
    frame(2, 0.0f); // line 47, dot 49
    // The line runs up from the baseline and leaves out its end point.
    expectColumn(2, 0, Baseline - 50, Face);
    expectColumn(2, Baseline - 49, Baseline - 49, Bar);
    expectColumn(2, Baseline - 48, Baseline - 47, Face);
    expectColumn(2, Baseline - 46, Baseline, Bar);
    expectColumn(2, Baseline + 1, 119, Face);
    // Every other bin has a dot on the baseline; all 129 fit.
    for (int x = 0; x < 129; ++x) {
        if (x != 2) {
            EXPECT_EQ(at(x, Baseline), Bar) << x;
        }
    }
    EXPECT_EQ(countNot(Face), 128 + 1 + 47);
}

TEST_F(Spectrum, OtherStylesPaintNothingButStillMoveTheBars) {
    spectrum.DrawStyle = 2;
    frame(4, 0.1f);
    EXPECT_EQ(countNot(Face), 0);
    EXPECT_EQ(spectrum.Bars[4], 50);
}

TEST_F(Spectrum, NotPlayingLeavesOnlyTheClearColourAndKeepsTheBars) {
    frame(3, 0.1f);
    snd.take();
    const struct {
        uint32_t active;
        uint32_t handle;
    } cases[] = {{SND_ACTIVE_STOPPED, 7},
                 {SND_ACTIVE_STALLED, 7},
                 {SND_ACTIVE_PAUSED, 7},
                 {SND_ACTIVE_STOPPED, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.active);
        snd.activeResult = c.active;
        channelHandle = c.handle;
        draw();
        EXPECT_EQ(countNot(Face), 0);
        EXPECT_EQ(snd.take(), (Log{"SND_ChannelIsActive(" + std::to_string(c.handle) + ")"}));
        EXPECT_EQ(spectrum.Bars[3], 50);
        EXPECT_EQ(spectrum.Peaks[3], 50);
    }
}

TEST_F(Spectrum, AFailedFftRequestIsSilence) {
    snd.fft.fill(0.5f);
    snd.getDataResult = -1;
    draw();
    EXPECT_EQ(spectrum.Bars[0], 0);
    EXPECT_EQ(spectrum.Peaks[10], 0);
}

TEST_F(Spectrum, ALargeBinStepNeverReadsPastTheFft) {
    spectrum.BinStep = 4;
    snd.fft.fill(0.1f);
    draw();
    EXPECT_EQ(spectrum.Bars[126], 50); // 5 + 126 x 4 = 509
    EXPECT_EQ(spectrum.Bars[127], 0);  // 513: beyond the 512 values
}

TEST_F(Spectrum, BackgroundIsDrawnAfterTheClear) {
    Bitmap picture(2, 2);
    picture.fill(0x00FF00);
    class Source : public Element {
    public:
        Bitmap* bitmap = nullptr;
        void image(TData& value, uint16_t) { value = TData::Object(bitmap); }
    } background;
    background.bitmap = &picture;
    spectrum.BackgroundInput = makeLink<&Source::image>(&background);
    snd.activeResult = SND_ACTIVE_STOPPED;
    draw();
    EXPECT_EQ(at(1, 1), 0x00FF00u);
    EXPECT_EQ(at(2, 2), Face);
}

TEST_F(Spectrum, NoBitmapMeansNoFrameAndNoLibraryCall) {
    spectrum.BitmapInput = Link{};
    draw();
    EXPECT_TRUE(snd.take().empty());
    EXPECT_EQ(spectrum.Target, nullptr);
}

TEST_F(Spectrum, TheBaselineFollowsTheBitmapHeight) {
    box.bitmap.resize(60, 40);
    frame(0, 0.1f);
    expectColumn(0, 0, 37, Bar); // 50 px is more than fits: clipped at the top
    expectColumn(0, 38, 39, Face);
}

// On a bitmap of a scaled desktop (the paint box at 225 x 120 times the
// scale, the scale carried by the bitmap) every edge of the frame grows:
// bars, gaps, markers, the baseline. Each edge is rounded on its own, so
// at 125 % and 150 % bars are 6 or 7 (7 or 8) pixels wide and every gap
// still shows. Bar 0 at 47 with its marker at 49 after two frames.
TEST_F(Spectrum, AtTheDesktopsScaleBarsGapsMarkersAndTheBaselineGrow) {
    const struct {
        double scale;
        int width, height;
        int baselineRows; // rows below the bars
        int barRows;      // bar 0 at 47
        int markerRows;   // the marker's one row at 49
        int faceRows;     // between them: row 48
    } cases[] = {
        {1.0, 225, 120, 2, 47, 1, 1},
        {1.25, 281, 150, 3, 59, 1, 1}, // 47 x 1.25 = 58.75; 49 x 1.25 = 61.25, 48 x = 60
        {1.5, 338, 180, 3, 71, 2, 1},  // 70.5 -> 71; the marker 73.5 -> 74 down to 72
        {2.0, 450, 240, 4, 94, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        box.bitmap.resize(c.width, c.height);
        box.bitmap.setScale(c.scale);
        spectrum.Bars.fill(0);
        spectrum.Peaks.fill(0);
        snd.fft.fill(0.0f);
        snd.fft[5] = 0.1f;
        draw();
        snd.fft[5] = 0.0f;
        draw(); // bar 47, marker 49
        // Down bar 0's first column from the bottom: baseline, bar, face, marker, face.
        int y = c.height - 1;
        auto run = [&](Color colour) {
            int n = 0;
            while (y >= 0 && at(0, y) == colour) {
                ++n;
                --y;
            }
            return n;
        };
        EXPECT_EQ(run(Face), c.baselineRows);
        EXPECT_EQ(run(Bar), c.barRows);
        EXPECT_EQ(run(Face), c.faceRows);
        EXPECT_EQ(run(Peak), c.markerRows);
        EXPECT_EQ(run(Face), y + 1) << "only face above the marker";
        // Silent bars 1 to 37 keep their markers on the baseline: along the
        // baseline's top row, bar 0 and its gap are face, then red and face
        // alternate, a run for each bar and each gap: no gap is ever lost.
        const int row = c.height - c.baselineRows;
        int bars = 0, gaps = 0;
        Color last = at(0, row);
        for (int x = 1; x < c.width; ++x) {
            const Color now = at(x, row);
            if (now != last) {
                bars += now == Peak;
                gaps += now == Face;
            }
            last = now;
        }
        EXPECT_EQ(bars, 37) << "bars 1 to 37, each after a gap";
        EXPECT_EQ(gaps, 36) << "a gap after each of bars 1 to 36 (37 runs off the edge)";
    }
}
