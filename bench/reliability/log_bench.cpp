// The title log at 100 000 lines: loading it at start-up, saving it whole,
// and what every new title costs the GUI thread (append one line, then save
// the whole file, flushed to disk and renamed into place). The file lives in
// BENCH_LOG_DIR (default: a fresh folder under /tmp), so the figure can be
// taken on the disk the user's data folder is on.
#include "elements/str_list.h"
#include "graph/data.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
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
    for (auto _ : state)
        save(log);
    state.SetBytesProcessed(state.iterations() * int64_t(joinLines(log.lines).size()));
}

// One title run's share of the log: `add`, whose change saves the file.
void BM_AddTitleAndSave(benchmark::State& state) {
    LogFolder folder;
    THIStrList log;
    fill(log);
    int i = kLines;
    for (auto _ : state) {
        log.lines.push_back(title(i++));
        save(log);
    }
}

} // namespace

BENCHMARK(BM_LoadLog)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveLog)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AddTitleAndSave)->Unit(benchmark::kMillisecond)->UseRealTime();
