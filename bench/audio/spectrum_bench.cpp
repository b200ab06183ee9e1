// One spectrum frame as the paint box asks for it 30 times a second: the
// activity check, the FFT request (answered by a stand-in library with a
// fixed, busy spectrum) and 129 bins painted as bars on a 225 x 120 bitmap.
#include "audio/snd_api.h"
#include "audio/snd_channel_visible_spectrum.h"
#include "graph/dispatcher.h"
#include "platform/ui/bitmap.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

namespace {

// Answers only what a frame asks: "playing" and a spectrum that moves.
class FrameSnd : public SndApi {
public:
    float fft[512];
    FrameSnd() {
        for (int k = 0; k < 512; ++k) {
            fft[k] = static_cast<float>(0.2 * std::fabs(std::sin(k * 0.37)));
        }
    }
    bool Init(int, uint32_t, uint32_t, void*, const void*) override { return true; }
    bool Start() override { return true; }
    int ErrorGetCode() override { return 0; }
    uint32_t SetConfig(uint32_t, uint32_t v) override { return v; }
    uint32_t StreamCreateURL(const char*, uint32_t, uint32_t, SND_DOWNLOADPROC*, void*) override {
        return 1;
    }
    bool StreamFree(uint32_t) override { return true; }
    uint32_t ChannelSetSync(uint32_t, uint32_t, uint64_t, SND_SYNCPROC*, void*) override {
        return 1;
    }
    bool ChannelRemoveSync(uint32_t, uint32_t) override { return true; }
    bool ChannelPlay(uint32_t, bool) override { return true; }
    bool ChannelStop(uint32_t) override { return true; }
    bool ChannelSetAttribute(uint32_t, uint32_t, float) override { return true; }
    const char* ChannelGetTags(uint32_t, uint32_t) override { return nullptr; }
    uint32_t ChannelIsActive(uint32_t) override { return SND_ACTIVE_PLAYING; }
    int32_t ChannelGetData(uint32_t, void* buffer, uint32_t) override {
        // Alternate loud and silent frames so bars both rise and fall.
        m_odd = !m_odd;
        if (m_odd) {
            std::memcpy(buffer, fft, sizeof fft);
        } else {
            std::memset(buffer, 0, sizeof fft);
        }
        return sizeof fft;
    }

private:
    bool m_odd = false;
};

class BitmapSource : public Element {
public:
    Bitmap bitmap{225, 120};
    void image(TData& value, uint16_t) { value = TData::Object(&bitmap); }
};

void BM_SpectrumFrame(benchmark::State& state) {
    FrameSnd snd;
    setSndApi(&snd);
    enableDispatch();
    uint32_t handle = 1;
    BitmapSource box;
    THISND_ChannelVisibleSpectrum spectrum;
    spectrum.Channel = &handle;
    spectrum.DrawStyle = static_cast<uint8_t>(state.range(0));
    spectrum.BitmapInput = makeLink<&BitmapSource::image>(&box);
    for (auto _ : state) {
        TData v;
        spectrum.Draw(v, 0);
        benchmark::DoNotOptimize(box.bitmap.rgb());
    }
    disableDispatch();
    setSndApi(nullptr);
}
BENCHMARK(BM_SpectrumFrame)->Arg(1)->Arg(0)->ArgName("style");

} // namespace
