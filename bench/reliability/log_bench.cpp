// The title log at 100 000 lines: loading it at start-up, saving it whole
// (read back under its lock, flushed to disk and renamed into place, on the
// writer thread), what every new title costs the thread that adds it, and the longest time one title
// holds that thread (the GUI thread in the player) on a slow disk. The file
// lives in BENCH_LOG_DIR (default: a fresh folder under /tmp), so the figure
// can be taken on the disk the user's data folder is on.
//
// A slow disk made on purpose: every fsync delayed by 200 ms,
//   strace -f -qq --seccomp-bpf -e trace=fsync -e inject=fsync:delay_enter=200000
//       build/log_bench --benchmark_filter=TitleStall
// (one command line).
// BM_TitleStall/0 saves on the calling thread, as the log did before it had
// a writer thread; /1 hands the save to the writer, as the player does.
#include "elements/str_list.h"
#include "graph/data.h"
#include "platform/os/background_save.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kLines = 100000;
const char* const kLogName = "C:\\list.txt";

// A typical logged title: Cyrillic artist and song, as the cleaner leaves it.
std::string title(int i) {
    return "Исполнитель " + std::to_string(i % 977) + " - Песня номер " + std::to_string(i) +
           "';StreamUrl=''";
}

class LogFolder {
public:
    LogFolder() {
        const char* chosen = std::getenv("BENCH_LOG_DIR");
        std::string base = chosen && *chosen ? chosen : "/tmp";
        std::string pattern = base + "/radio-vl-log-bench.XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        m_path = pattern;
        ::setenv("XDG_DATA_HOME", m_path.c_str(), 1);
    }
    ~LogFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }

private:
    std::string m_path;
};

void fill(THIStrList& log) {
    log.lines.reserve(kLines + 1000000);
    for (int i = 0; i < kLines; ++i)
        log.lines.push_back(title(i));
}

void save(THIStrList& log) {
    TData name = TData::Str(kLogName);
    log.save(name, 0);
}

size_t loadedLines() {
    THIStrList loaded;
    TData name = TData::Str(kLogName);
    loaded.load(name, 0);
    return loaded.lines.size();
}

void BM_LoadLog(benchmark::State& state) {
    LogFolder folder;
    THIStrList log;
    fill(log);
    save(log);
    for (auto _ : state) {
        THIStrList loaded;
        TData name = TData::Str(kLogName);
        loaded.load(name, 0);
        if (loaded.lines.size() != kLines)
            state.SkipWithError("the log did not load whole");
        benchmark::DoNotOptimize(loaded.lines.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(joinLines(log.lines).size()));
}

void BM_SaveLog(benchmark::State& state) {
    LogFolder folder;
    THIStrList log;
    fill(log);
    for (auto _ : state) {
        save(log);
        waitForSaves(); // the whole save, as the writer thread does it
    }
    state.SetBytesProcessed(state.iterations() * int64_t(joinLines(log.lines).size()));
}

// One title run's share of the log on the GUI thread: `add`, whose change
// hands a copy of the text to the writer thread.
void BM_AddTitleAndSave(benchmark::State& state) {
    LogFolder folder;
    THIStrList log;
    fill(log);
    int i = kLines;
    for (auto _ : state) {
        log.lines.push_back(title(i++));
        save(log);
    }
    waitForSaves();
}

// The longest time one title holds the thread that adds it, titles 100 ms
// apart (the disk may still be writing the last one when the next comes).
void BM_TitleStall(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    LogFolder folder;
    THIStrList log;
    fill(log);
    save(log);
    waitForSaves();
    const bool onWriter = state.range(0) == 1;
    const std::string path = mapWindowsPath(kLogName);
    int i = kLines;
    double longest = 0;
    for (auto _ : state) {
        const auto begun = Clock::now();
        log.lines.push_back(title(i++));
        if (onWriter)
            save(log);
        else
            saveWholeFile(path, joinLines(log.lines));
        const double took = std::chrono::duration<double>(Clock::now() - begun).count();
        longest = std::max(longest, took);
        state.SetIterationTime(took);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    waitForSaves();
    state.counters["longest_ms"] = longest * 1000;
    if (loadedLines() != log.lines.size())
        state.SkipWithError("the log on disk lacks titles");
}

} // namespace

BENCHMARK(BM_LoadLog)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveLog)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AddTitleAndSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TitleStall)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
