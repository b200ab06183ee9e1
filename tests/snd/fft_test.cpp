/*
 * Checks the 1024-point magnitude spectrum and the mono sample history. sine() builds 1024 samples
 * holding a whole number of cycles, so all of a tone's energy lands in one bin. The FFT tests
 * check that each of the 512 output bins is scaled so a sine of amplitude A reads A in its own
 * bin. The history test pushes interleaved int16 frames and then reads windows that end a given
 * number of frames before the newest. Frames never written, or already overwritten, read back as
 * silence.
 */
#include "platform/snd/fft.h"
#include "platform/snd/sample_history.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

// When bin is whole, exactly that many periods fit in 1024 samples; bin 23, for example, gives 23
// full periods. No energy then leaks into neighbouring bins.
std::vector<float> sine(double bin, double amplitude) {
    std::vector<float> s(1024);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = float(amplitude * std::sin(2 * std::numbers::pi * bin * double(i) / 1024.0));
    return s;
}

TEST(Fft, FullScaleSineOnABinGivesOne) {
    snd::Fft1024 fft;
    float out[512];
    for (double bin : {1.0, 23.0, 100.0, 511.0}) {
        for (double amplitude : {1.0, 0.5}) {
            SCOPED_TRACE(testing::Message() << "bin " << bin << " amplitude " << amplitude);
            fft.magnitudes(sine(bin, amplitude).data(), out);
            // For both amplitudes tried, the bin's value equals the amplitude itself, so the
            // output is normalised rather than a raw sum.
            EXPECT_NEAR(out[size_t(bin)], amplitude, 1e-3);
            float others = 0;
            for (size_t k = 0; k < 512; ++k)
                if (k != size_t(bin))
                    others = std::max(others, out[k]);
            // Every other bin stays below 1e-3. That holds only because each test bin is a whole
            // number of periods.
            EXPECT_LT(others, 1e-3);
        }
    }
}

TEST(Fft, SilenceIsZeroAndTheWindowIsOptional) {
    snd::Fft1024 fft;
    float out[512];
    std::vector<float> zero(1024, 0.0f);
    fft.magnitudes(zero.data(), out);
    for (float v : out)
        EXPECT_EQ(v, 0.0f);
    // A Hann window halves a centred sine's peak.
    fft.magnitudes(sine(40, 1.0).data(), out, true);
    EXPECT_NEAR(out[40], 0.5, 1e-3);
}

TEST(SampleHistory, MixesToMonoAndAnswersWhatIsHeard) {
    // The history holds 8 frames; frames pushed beyond that take the place of the oldest.
    snd::SampleHistory history(8);
    const int16_t stereo[] = {16384, 0, -32768, -32768, 100, 100};
    // The history holds 3 frames of 2 channels, mixed by averaging each pair: (16384+0)/2 = 8192
    // gives 0.25, the two -32768 give -1.0, and the two 100 give 100/32768.
    history.push(stereo, 3, 2);
    EXPECT_EQ(history.written(), 3u);
    float out[4];
    // The first argument counts frames not yet heard; 0 ends the window at the newest frame. Only
    // 3 frames exist for 4 slots, so slot 0 is silence.
    history.copy_ending(0, out, 4);
    EXPECT_EQ(out[0], 0.0f); // before anything was written
    EXPECT_FLOAT_EQ(out[1], 0.25f);
    EXPECT_FLOAT_EQ(out[2], -1.0f);
    EXPECT_FLOAT_EQ(out[3], 100.0f / 32768.0f);
    // One frame still in the output buffer: the window ends one earlier.
    history.copy_ending(1, out, 2);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[1], -1.0f);
    // Overwritten frames read as silence.
    std::vector<int16_t> mono(10, 3276);
    // This brings written to 13, and only frames 5 to 12 are still held. A 12-frame window covers
    // frames 1 to 12, so its first 4 are zero. 3276/32768 is about 0.1.
    history.push(mono.data(), 10, 1);
    float all[12];
    history.copy_ending(0, all, 12);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(all[i], 0.0f);
    EXPECT_NEAR(all[11], 0.1f, 1e-4);
    // Across the ring's end, frames come back in the order they were pushed.
    std::vector<int16_t> ramp(13);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = int16_t(1000 * (i + 1));
    // This brings written to 26, and frames 18 to 25 are held. Ending 2 early with 10 slots covers
    // frames 14 to 23, so slots 0 to 3 fall on overwritten frames.
    history.push(ramp.data(), ramp.size(), 1);
    history.copy_ending(2, all, 10);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(all[i], 0.0f) << i; // overwritten
    for (int i = 4; i < 10; ++i)
        EXPECT_FLOAT_EQ(all[i], float(1000 * (i + 2)) / 32768.0f) << i;
}

} // namespace
