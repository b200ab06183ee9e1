// A save of the title log that is killed at any moment (kill -9, power cut
// of the process) must leave either the old file or the new one, never a
// mix or a cut-off file. A child process saves a large log again and again
// through the real THIStrList, each generation of a different length and
// content; the test kills it at random moments around its saves and reads
// the file back as the next start would.
#include "elements/str_list.h"
#include "graph/data.h"
#include "platform/os/background_save.h"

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

// The generation the lines are, whole; nullopt for anything else.
std::optional<uint32_t> wholeGeneration(const std::vector<std::string>& lines) {
    if (lines.empty())
        return std::nullopt;
    const std::string& first = lines.front();
    const size_t from = first.find(' ') + 1;
    const uint32_t generation =
        static_cast<uint32_t>(std::strtoul(first.c_str() + from, nullptr, 10));
    if (lines.size() != lineCount(generation))
        return std::nullopt;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] != line(generation, i))
            return std::nullopt;
    return generation;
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

[[noreturn]] void saveForever(uint32_t first, int report) {
    THIStrList log;
    for (uint32_t g = first;; ++g) {
        log.lines = generationLines(g);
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
    ASSERT_EQ(wholeGeneration(loadLog()), 0u);
    const auto window = std::chrono::duration_cast<std::chrono::microseconds>(saveTime) +
                        std::chrono::milliseconds(2);

    std::mt19937 random(20240607);
    uint32_t confirmed = 0; // the newest generation whose save returned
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

        const std::optional<uint32_t> found = wholeGeneration(loadLog());
        ASSERT_TRUE(found.has_value()) << "the log is not one whole generation";
        // The old file, or the new one whose save had not yet reported back.
        EXPECT_TRUE(*found == confirmed || *found == confirmed + 1)
            << "found generation " << *found << ", last confirmed " << confirmed;
        confirmed = *found;
    }
    std::cout << "saves killed while in progress: " << killedInsideSave << " of " << rounds
              << " (one save of ~" << lineCount(0) << " lines takes "
              << std::chrono::duration_cast<std::chrono::milliseconds>(saveTime).count()
              << " ms)\n";
    EXPECT_GT(killedInsideSave, 0) << "no kill landed inside a save: the test proved nothing";
}

} // namespace
