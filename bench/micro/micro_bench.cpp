// The player's hot paths one at a time, each with the real code:
//   - a spectrum frame: the library's 1024-point FFT of what is heard, then
//     Draw with the program's settings on a 225 x 120 bitmap;
//   - a repaint blit: the bitmap copied to a window under X (skipped with no
//     display), whole and as the changed part a typical frame copies;
//   - a title run: charset conversion, the two cuts of the cleaner, the log's
//     add, without the disk and with the save handed to the writer thread;
//   - a log save of 10 000 lines to a memory-backed and to a disk folder
//     (the file read back under its lock and written whole).
#include "audio/snd_api.h"
#include "audio/snd_channel_visualiser.h"
#include "elements/charset.h"
#include "elements/str_list.h"
#include "graph/dispatcher.h"
#include "graph/multi.h"
#include "graph/wiring.h"
#include "platform/os/background_save.h"
#include "platform/snd/fft.h"
#include "platform/ui/bitmap.h"
#include "title/title_cleaner.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace {

// A stand-in library that answers "playing" and computes the FFT request
// with the real FFT unit over a moving mix of tones, as the library does
// over the samples being heard.
class FftSnd : public SndApi {
public:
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
    void HoldMeta(uint32_t, const std::string*) override {}
    uint32_t ChannelIsActive(uint32_t) override { return SND_ACTIVE_PLAYING; }
    int32_t ChannelGetData(uint32_t, void* buffer, uint32_t) override {
        if (m_start + snd::Fft1024::size > m_sound.size())
            m_start = 0;
        m_fft.magnitudes(m_sound.data() + m_start, static_cast<float*>(buffer));
        m_start += 1470; // 33 ms of sound between frames
        return static_cast<int32_t>(snd::Fft1024::bins * sizeof(float));
    }

    FftSnd() : m_sound(44100 * 4) {
        const float twoPi = 2.0f * std::numbers::pi_v<float>;
        for (size_t i = 0; i < m_sound.size(); ++i) {
            float t = float(i) / 44100.0f;
            m_sound[i] =
                0.3f * std::sin(twoPi * 440.0f * t) +
                0.2f * std::sin(twoPi * 1234.0f * t) * (0.5f + 0.5f * std::sin(twoPi * 2.0f * t)) +
                0.1f * std::sin(twoPi * 180.0f * t);
        }
    }

private:
    snd::Fft1024 m_fft;
    std::vector<float> m_sound; // four seconds of a moving mix of tones
    size_t m_start = 0;
};

class BitmapSource : public Element {
public:
    Bitmap bitmap{225, 120};
    void image(TData& value, uint16_t) { value = TData::Object(&bitmap); }
};

void BM_SpectrumFrameWithFft(benchmark::State& state) {
    FftSnd snd;
    setSndApi(&snd);
    enableDispatch();
    uint32_t handle = 1;
    BitmapSource box;
    THISND_ChannelVisibleSpectrum spectrum;
    spectrum.Channel = &handle;
    spectrum.BackColor = clBtnFace;
    spectrum.BarWidth = 5;
    spectrum.MaxHeight = 100;
    spectrum.BarColor = 0x2D2D2D;
    spectrum.PeakColor = 0x0000FD;
    spectrum.DrawStyle = 1;
    spectrum.BinStep = 1;
    spectrum.ClearFirst = 1;
    spectrum.PeakFall = 1;
    spectrum.BarFall = 3;
    spectrum.ShowPeaks = 1;
    spectrum.BitmapInput = makeLink<&BitmapSource::image>(&box);
    for (auto _ : state) {
        TData v;
        spectrum.Draw(v, 0);
        benchmark::DoNotOptimize(box.bitmap.rgb());
    }
    disableDispatch();
    setSndApi(nullptr);
}
BENCHMARK(BM_SpectrumFrameWithFft);

// The FFT request alone, to tell its share of a frame.
void BM_Fft1024(benchmark::State& state) {
    snd::Fft1024 fft;
    std::vector<float> samples(snd::Fft1024::size), out(snd::Fft1024::bins);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::sin(float(i) * 0.1f) * 0.5f;
    for (auto _ : state) {
        fft.magnitudes(samples.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Fft1024);

// A window to copy into; null without a display.
Fl_Window* blitWindow() {
    static Fl_Window* window = []() -> Fl_Window* {
        if (!std::getenv("DISPLAY"))
            return nullptr;
        Fl::visual(FL_RGB);
        auto* w = new Fl_Window(0, 0, 344, 196, "micro_bench");
        w->end();
        w->show();
        for (int i = 0; i < 200 && !w->visible(); ++i)
            Fl::wait(0.01);
        Fl::flush();
        return w;
    }();
    return window;
}

// range(0), range(1): the size of the part copied, from (0, 0) of the bitmap.
void BM_RepaintBlit(benchmark::State& state) {
    Fl_Window* w = blitWindow();
    if (!w) {
        state.SkipWithError("no display");
        return;
    }
    Bitmap bitmap(225, 120);
    bitmap.fill(clBtnFace);
    Canvas canvas(bitmap);
    canvas.setPenColor(0x2D2D2D);
    canvas.setBrushColor(0x2D2D2D);
    for (int i = 0; i < 38; ++i)
        canvas.rectangle(i * 6, 118 - (i * 7) % 100, i * 6 + 5, 118);
    const int cw = static_cast<int>(state.range(0)), ch = static_cast<int>(state.range(1));
    w->make_current();
    for (auto _ : state) {
        fl_draw_image(bitmap.rgb(), 110, 40, cw, ch, 3, bitmap.width() * 3);
        // The server's share too: the copy is done when the server answers.
        XSync(fl_display, False);
    }
}
BENCHMARK(BM_RepaintBlit)->Args({225, 120})->Args({120, 100})->Unit(benchmark::kMicrosecond);

// The title box: what the chain writes into it and reads from it.
class TitleBox : public Element {
public:
    std::string text;
    void setText(TData& value, uint16_t) { text = value.is(DataKind::Str) ? value.strValue : ""; }
    void get(TData& value, uint16_t) { value = TData::Str(text); }
};

std::filesystem::path scratchData(const char* base) {
    std::filesystem::path dir = std::filesystem::path(base) / "radio-vl-micro-bench";
    std::filesystem::create_directories(dir);
    ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
    return dir;
}

// range(0): 0 = the log only in memory, 1 = saved to a memory-backed folder
// after every add, as the program does.
void BM_TitleRun(benchmark::State& state) {
    enableDispatch();
    const bool save = state.range(0) != 0;
    std::filesystem::path dir = scratchData("/dev/shm");
    TitleBox box;
    THICharset charset;
    charset.Mode = THICharset::kUtf8ToAnsi;
    charset.onResult = makeLink<&TitleBox::setText>(&box);
    THIMultiElementEx cleaner;
    cleaner.mode = 0;
    cleaner.output.resize(1);
    cleaner.dataInput.resize(1);
    cleaner.output[0] = makeLink<&TitleBox::setText>(&box);
    cleaner.dataInput[0] = makeLink<&TitleBox::get>(&box);
    cleaner.bindFactory(TClassMultiElementEx_25CA050::createInstance);
    THIStrList log;
    log.StrInput = makeLink<&TitleBox::get>(&box);
    THIDoData saveName;
    saveName.constant = TData::Str("C:\\list.txt");
    if (save) {
        saveName.onSend = makeLink<&THIStrList::save>(&log, 5);
        log.onChange = makeLink<&THIDoData::send>(&saveName);
    }
    // A log of a few hours of listening.
    for (int i = 0; i < 200; ++i)
        log.lines.push_back("Исполнитель " + std::to_string(i) + " - Песня номер " +
                            std::to_string(i));
    // The three steps as the stream's hub calls them, through the dispatcher.
    const Link toCharset = makeLink<&THICharset::convert>(&charset);
    const Link toCleaner = makeLink<&THIMultiElementEx::input>(&cleaner);
    const Link toLog = makeLink<&THIStrList::add>(&log);
    const std::string meta = "StreamTitle='ДДТ - Что такое осень';";
    for (auto _ : state) {
        fireStr(toCharset, meta);
        fireNull(toCleaner);
        fireNull(toLog); // the log grows by a title a run, as in the program
        benchmark::DoNotOptimize(box.text.data());
    }
    disableDispatch();
    waitForSaves();
    if (save && !std::filesystem::exists(dir / "radio-vl" / "list.txt"))
        state.SkipWithError("the log was not saved");
    if (box.text != "ДДТ - Что такое осень")
        state.SkipWithError(("the title chain gave " + box.text).c_str());
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_TitleRun)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// range(0): 0 = memory-backed folder, 1 = disk folder.
void BM_LogSave10000(benchmark::State& state) {
    std::filesystem::path dir = scratchData(state.range(0) == 0 ? "/dev/shm" : "/var/tmp");
    THIStrList log;
    for (int i = 0; i < 10000; ++i)
        log.lines.push_back("Исполнитель " + std::to_string(i) + " - Песня номер " +
                            std::to_string(i));
    for (auto _ : state) {
        TData name = TData::Str("C:\\list.txt");
        log.save(name, 0);
        waitForSaves(); // the whole save, as the writer thread does it
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(joinLines(log.lines).size()));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LogSave10000)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
