// Micro-benchmarks of the per-frame work: the spectrum request's FFT and the
// ICY de-interleaving of a network read.
#include "platform/snd/fft.h"
#include "platform/snd/icy_reader.h"
#include "platform/snd/sample_history.h"
#include "platform/snd/stream_decoder.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

void BM_Fft1024(benchmark::State& state) {
    snd::Fft1024 fft;
    std::vector<float> in(1024), out(512);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = float(std::sin(double(i) * 0.1));
    for (auto _ : state) {
        fft.magnitudes(in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Fft1024);

// What SND_ChannelGetData does besides locking: window copy and FFT.
void BM_SpectrumOfHistory(benchmark::State& state) {
    snd::SampleHistory history;
    std::vector<int16_t> pcm(2 * 4410, 1000);
    history.push(pcm.data(), 4410, 2);
    snd::Fft1024 fft;
    float window[1024], out[512];
    for (auto _ : state) {
        history.copy_ending(2205, window, 1024);
        fft.magnitudes(window, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_SpectrumOfHistory);

struct Null : snd::IcyReader::Sink {
    size_t audio = 0, metas = 0;
    void on_audio(const char*, size_t n) override { audio += n; }
    void on_meta(std::string_view) override { ++metas; }
    void on_lost_place() override {}
};

// One second of a 128 kbit/s stream with metaint 16000, read in pieces of
// the given size.
void BM_IcyReader(benchmark::State& state) {
    std::string body;
    for (int i = 0; i < 4; ++i) {
        body += std::string(16000, 'a');
        std::string text = "StreamTitle='Artist " + std::to_string(i) + " - Title';";
        size_t blocks = (text.size() + 15) / 16;
        body += char(blocks);
        text.resize(blocks * 16, '\0');
        body += text;
    }
    const size_t piece = size_t(state.range(0));
    for (auto _ : state) {
        snd::IcyReader reader(16000);
        Null sink;
        for (size_t pos = 0; pos < body.size(); pos += piece)
            reader.push(body.data() + pos, std::min(piece, body.size() - pos), sink);
        benchmark::DoNotOptimize(sink.audio);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
}
BENCHMARK(BM_IcyReader)->Arg(1)->Arg(1460)->Arg(16384);

// A reconnect's worst case for the network thread: the new connection's
// first 256 KB, in reads of the given size, searched through for the old
// connection's end and not holding it; with arg 1 = 0 the old connection is
// too short to be sought (the appends alone, for comparison).
void BM_NewConnectionSearchedForTheOldOnesEnd(benchmark::State& state) {
    std::mt19937 gen(7);
    std::vector<char> bytes(64 * 1024 + 256 * 1024);
    for (char& b : bytes)
        b = char(gen());
    const size_t piece = size_t(state.range(0));
    const size_t old_bytes = state.range(1) ? 64 * 1024 : 1000;
    const size_t fresh = 256 * 1024;
    for (auto _ : state) {
        snd::StreamDecoder decoder;
        decoder.append(bytes.data(), old_bytes);
        decoder.mark_join();
        for (size_t pos = 0; pos < fresh; pos += piece)
            decoder.append(bytes.data() + 64 * 1024 + pos, std::min(piece, fresh - pos));
        benchmark::DoNotOptimize(decoder.buffered());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fresh));
}
BENCHMARK(BM_NewConnectionSearchedForTheOldOnesEnd)
    ->Args({1460, 0})
    ->Args({1460, 1})
    ->Args({16384, 0})
    ->Args({16384, 1});

} // namespace
