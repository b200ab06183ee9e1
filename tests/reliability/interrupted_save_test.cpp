// A save of the title log that is killed at any moment (kill -9, power cut
// of the process) must leave either the old file or the new one, never a
// mix or a cut-off file, and never the log locked. A child process adds
// large generations of lines to the log again and again through the real
// THIStrList, each generation of a different length and content; the test
// kills it at random moments around its saves and reads the file back as
// the next start would.
#include "elements/str_list.h"
#include "graph/data.h"
#include "platform/os/background_save.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"

#include "../support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char* const kLogName = "C:\\list.txt";

// Generations differ in length, so a mix of two shows as a wrong count.
size_t lineCount(uint32_t generation) {
    return 20000 + (generation * 7919u) % 40000;
}

std::string line(uint32_t generation, size_t i) {
    return "Поколение " + std::to_string(generation) + " - песня " + std::to_string(i);
}

std::vector<std::string> generationLines(uint32_t generation) {
    std::vector<std::string> lines;
    lines.reserve(lineCount(generation));
    for (size_t i = 0; i < lineCount(generation); ++i)
        lines.push_back(line(generation, i));
    return lines;
}

// The generations the lines are, each whole and each the one after the
// one before it: the first and the last; nullopt for anything else.
std::optional<std::pair<uint32_t, uint32_t>>
wholeGenerations(const std::vector<std::string>& lines) {
    if (lines.empty())
        return std::nullopt;
    const std::string& first = lines.front();
    const size_t from = first.find(' ') + 1;
    const uint32_t start = static_cast<uint32_t>(std::strtoul(first.c_str() + from, nullptr, 10));
    uint32_t generation = start;
    for (size_t at = 0;; ++generation) {
        const size_t count = lineCount(generation);
        if (lines.size() - at < count)
            return std::nullopt;
        for (size_t i = 0; i < count; ++i)
            if (lines[at + i] != line(generation, i))
                return std::nullopt;
        at += count;
        if (at == lines.size())
            return std::make_pair(start, generation);
    }
}

// One save, returned once it is on the disk (the writer thread writes it).
void saveLog(THIStrList& log) {
    TData name = TData::Str(kLogName);
    log.save(name, 0);
    waitForSaves();
}

std::vector<std::string> loadLog() {
    THIStrList log;
    TData name = TData::Str(kLogName);
    log.load(name, 0);
    return log.lines;
}

// Messages from the saving child: 'B' before it saves a generation, 'D'
// once the save has returned, each with the generation number.
struct Message {
    char kind;
    uint32_t generation;
};

// Loads the log, as a start does, then adds one generation after another.
[[noreturn]] void saveForever(uint32_t first, int report) {
    THIStrList log;
    TData name = TData::Str(kLogName);
    log.load(name, 0);
    for (uint32_t g = first;; ++g) {
        const std::vector<std::string> added = generationLines(g);
        log.lines.insert(log.lines.end(), added.begin(), added.end());
        Message begin{'B', g};
        if (::write(report, &begin, sizeof begin) != sizeof begin)
            ::_exit(3);
        saveLog(log);
        Message done{'D', g};
        if (::write(report, &done, sizeof done) != sizeof done)
            ::_exit(3);
    }
}

class InterruptedSave : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_folder.path().empty());
        ::setenv("XDG_DATA_HOME", m_folder.path().c_str(), 1);
    }
    TempFolder m_folder;
};

TEST_F(InterruptedSave, KilledSaveLeavesTheOldOrTheNewFileNeverAMix) {
    // A first log on disk, and how long one save takes here.
    THIStrList first;
    first.lines = generationLines(0);
    auto t0 = std::chrono::steady_clock::now();
    saveLog(first);
    const auto saveTime = std::chrono::steady_clock::now() - t0;
    ASSERT_EQ(wholeGenerations(loadLog()), std::make_pair(0u, 0u));
    const auto window = std::chrono::duration_cast<std::chrono::microseconds>(saveTime) +
                        std::chrono::milliseconds(2);

    std::mt19937 random(20240607);
    uint32_t confirmed = 0; // the newest generation whose save returned
    uint32_t base = 0;      // the generation the log holds when a round starts
    int killedInsideSave = 0;
    const int rounds = 40;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            saveForever(confirmed + 1, fds[1]);
        }
        ::close(fds[1]);

        // Wait until the child starts a save (it may finish a few first),
        // then kill it somewhere in or just after that save.
        const int savesFirst = static_cast<int>(random() % 3);
        const auto delay = std::chrono::microseconds(random() % window.count());
        bool inside = false;
        int begun = 0;
        Message m{};
        while (::read(fds[0], &m, sizeof m) == sizeof m) {
            if (m.kind == 'D') {
                confirmed = m.generation;
                inside = false;
            } else if (++begun > savesFirst) {
                inside = true;
                break;
            }
        }
        std::this_thread::sleep_for(delay);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended by itself";
        // A save that returned before the kill is still confirmed.
        pollfd p{fds[0], POLLIN, 0};
        while (::poll(&p, 1, 0) == 1 && ::read(fds[0], &m, sizeof m) == sizeof m) {
            if (m.kind == 'D') {
                confirmed = m.generation;
                inside = false;
            }
        }
        ::close(fds[0]);
        killedInsideSave += inside;

        const auto found = wholeGenerations(loadLog());
        ASSERT_TRUE(found.has_value()) << "the log is not whole generations, one after another";
        EXPECT_EQ(found->first, base) << "the lines the log held before the round are not kept";
        // The old file, or the new one whose save had not yet reported back.
        EXPECT_TRUE(found->second == confirmed || found->second == confirmed + 1)
            << "found generation " << found->second << ", last confirmed " << confirmed;
        confirmed = found->second;
        // The next round starts from the last generation alone, so the log
        // stays the size of a few generations.
        base = confirmed;
        ASSERT_TRUE(saveWholeFile(mapWindowsPath(kLogName), joinLines(generationLines(base))));
    }
    std::cout << "saves killed while in progress: " << killedInsideSave << " of " << rounds
              << " (one save of ~" << lineCount(0) << " lines takes "
              << std::chrono::duration_cast<std::chrono::milliseconds>(saveTime).count()
              << " ms)\n";
    EXPECT_GT(killedInsideSave, 0) << "no kill landed inside a save: the test proved nothing";
}

} // namespace
