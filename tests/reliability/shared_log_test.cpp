// Two copies of the player on one title log, and a third process that
// holds the log's lock for a while, as another copy in the middle of a
// long save would. Each copy is a child process with the real THIStrList
// wired as the player wires it (load at start, then a save after every
// title) and the real writer thread and file code. Every title of both
// copies must end up in the log, each copy's in its own order, after the
// lines the log held before; while the lock is held nobody writes, and the
// copies keep taking titles.
#include "elements/str_list.h"
#include "graph/data.h"
#include "graph/dispatcher.h"
#include "graph/wiring.h"
#include "platform/os/background_save.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"

#include "../support/file_text.h"
#include "../support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const kLogName = "C:\\list.txt";
constexpr int kTitles = 120; // per copy, a title every 40 ms: longer than the lock is held

std::string title(char copy, int i) {
    return std::string(copy == 'A' ? "Alpha " : "Bravo ") + std::to_string(i);
}

// The title box of one copy: answers the text the log's add reads.
struct TitleBox {
    std::string text;
    void get(TData& out, uint16_t) { out = TData::Str(text); }
};

// One copy of the player's log: loads at start, saves after each title,
// and waits for its saves before it ends, as the player does. Reports one
// byte (its name) on `report` after each title.
[[noreturn]] void runCopy(char copy, int report) {
    TitleBox box;
    THIDoData loadName, saveName;
    THIStrList log;
    loadName.constant = TData::Str(kLogName);
    saveName.constant = TData::Str(kLogName);
    log.StrInput = makeLink<&TitleBox::get>(&box);
    log.onChange = makeLink<&THIDoData::send>(&saveName);
    loadName.onSend = makeLink<&THIStrList::load>(&log, 4);
    saveName.onSend = makeLink<&THIStrList::save>(&log, 5);
    enableDispatch();
    fireNull(makeLink<&THIDoData::send>(&loadName));
    for (int i = 0; i < kTitles; ++i) {
        box.text = title(copy, i);
        fireNull(makeLink<&THIStrList::add>(&log));
        if (::write(report, &copy, 1) != 1)
            ::_exit(3);
        // The copies' titles come in turn with each other's, a little apart.
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    waitForSaves();
    ::_exit(0);
}

class SharedLog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_folder.path().empty());
        ::setenv("XDG_DATA_HOME", m_folder.path().c_str(), 1);
        m_path = mapWindowsPath(kLogName);
        ASSERT_TRUE(m_path.starts_with(m_folder.path()));
        ASSERT_TRUE(saveWholeFile(m_path, "Old 1\r\nOld 2\r\n"));
    }
    void TearDown() override {
        for (pid_t child : m_children)
            ::kill(child, SIGKILL);
        for (pid_t child : m_children)
            ::waitpid(child, nullptr, 0);
        ::unsetenv("XDG_DATA_HOME");
    }

    pid_t startCopy(char copy, int report) {
        const pid_t child = ::fork();
        if (child == 0)
            runCopy(copy, report);
        m_children.push_back(child);
        return child;
    }

    TempFolder m_folder;
    std::string m_path; // the log, under the test's folder
    std::vector<pid_t> m_children;
};

// Reads what the copies report until `done` says so; false after a minute
// with no end in sight.
template <typename Done> bool readReports(int fd, int (&counts)[2], Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) != 1)
            continue;
        char copy = 0;
        if (::read(fd, &copy, 1) != 1)
            return done();
        ++counts[copy == 'A' ? 0 : 1];
    }
    return true;
}

TEST_F(SharedLog, TwoCopiesKeepEveryTitleOfBothAndWaitForAThirdHoldingTheLock) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t alpha = startCopy('A', fds[1]);
    const pid_t bravo = startCopy('B', fds[1]);
    ASSERT_GT(alpha, 0);
    ASSERT_GT(bravo, 0);
    ::close(fds[1]);
    int counts[2] = {0, 0};

    // Both copies are under way.
    ASSERT_TRUE(readReports(fds[0], counts, [&] { return counts[0] >= 10 && counts[1] >= 10; }));

    // A third process holds the lock, longer than a save waits for it.
    int held[2];
    ASSERT_EQ(::pipe(held), 0);
    int release[2];
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::close(release[1]);
        ::close(fds[0]);
        const int fd = ::open(logLockPath(m_path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
            ::_exit(2);
        char c = 'L';
        if (::write(held[1], &c, 1) != 1)
            ::_exit(3);
        // Until the test says so, or ends.
        ::_exit(::read(release[0], &c, 1) < 0 ? 4 : 0);
    }
    m_children.push_back(holder);
    ::close(held[1]);
    ::close(release[0]);
    char c = 0;
    ASSERT_EQ(::read(held[0], &c, 1), 1) << "the third process did not get the lock";
    const std::string whileHeld = fileText(m_path);
    const int before[2] = {counts[0], counts[1]};
    // The scene itself: a lock held for 3 s.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    ASSERT_TRUE(
        readReports(fds[0], counts, [&] { return std::chrono::steady_clock::now() >= until; }));
    EXPECT_GT(counts[0], before[0])
        << "the first copy stopped taking titles while the lock was held";
    EXPECT_GT(counts[1], before[1])
        << "the second copy stopped taking titles while the lock was held";
    EXPECT_EQ(fileText(m_path), whileHeld) << "the log was written while another held its lock";
    ::close(release[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    m_children.pop_back();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Both copies end, their last titles saved.
    ASSERT_TRUE(readReports(fds[0], counts, [&] { return counts[0] + counts[1] == 2 * kTitles; }));
    ::close(fds[0]);
    for (pid_t copy : {alpha, bravo}) {
        ASSERT_EQ(::waitpid(copy, &status, 0), copy);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    m_children.clear();

    const std::vector<std::string> lines = splitLines(fileText(m_path), kFileLines);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Old 1");
    EXPECT_EQ(lines[1], "Old 2");
    std::vector<std::string> ofCopy[2];
    for (size_t i = 2; i < lines.size(); ++i)
        ofCopy[lines[i].starts_with("Alpha") ? 0 : 1].push_back(lines[i]);
    for (int k = 0; k < 2; ++k) {
        std::vector<std::string> expected;
        for (int i = 0; i < kTitles; ++i)
            expected.push_back(title(k == 0 ? 'A' : 'B', i));
        EXPECT_EQ(ofCopy[k], expected) << "the titles of copy " << k;
    }
    EXPECT_EQ(lines.size(), 2u + 2 * kTitles);
}

// A copy that ends while another holds the lock longer than its saves
// wait: the titles stay with it, and its next try writes them all.
TEST_F(SharedLog, TitlesWaitWhileTheLockIsHeldAndTheNextTryWritesThem) {
    const int fd = ::open(logLockPath(m_path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    THIStrList log;
    auto call = [&](void (THIStrList::*operation)(TData&, uint16_t)) {
        TData name = TData::Str(kLogName);
        (log.*operation)(name, 0);
    };
    call(&THIStrList::load);
    log.lines.push_back("New 1");
    call(&THIStrList::save);
    log.lines.push_back("New 2");
    call(&THIStrList::save);
    waitForSaves(); // the saves and the last try all find the lock held
    EXPECT_EQ(fileText(m_path), "Old 1\r\nOld 2\r\n");
    ::close(fd);
    waitForSaves();
    EXPECT_EQ(fileText(m_path), "Old 1\r\nOld 2\r\nNew 1\r\nNew 2\r\n");
}

} // namespace
