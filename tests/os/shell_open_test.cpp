/*
 * Checks that shellOpen passes a target to xdg-open as one argument with no shell in between. It
 * also checks that children which have ended are reaped and that a missing xdg-open is reported as
 * failure. A hook set with setShellOpenHook records targets instead of launching anything.
 * FakeXdgOpen supplies the launched program and its log of calls, and zombieChildren counts
 * unreaped children by reading /proc.
 */
#include "platform/os/shell_open.h"

#include "../support/fake_xdg_open.h"
#include "../support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Zombie children of this process (a child that ended and was never reaped).
int zombieChildren() {
    int zombies = 0;
    // Entries of /proc that are not processes have no readable stat file, so getline fails and
    // they are skipped.
    for (const auto& e : fs::directory_iterator("/proc")) {
        std::ifstream in(e.path() / "stat");
        std::string line;
        if (!std::getline(in, line))
            continue;
        // The command name sits in parentheses and may itself hold spaces or ')', so parsing
        // starts after the last ')'. The +2 skips ") " to reach the state letter and then the
        // parent pid.
        size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        long ppid = 0;
        rest >> state >> ppid;
        if (ppid == getpid() && state == 'Z')
            ++zombies;
    }
    return zombies;
}

TEST(ShellOpen, PassesTheTargetAsOneArgumentWithNoShellInBetween) {
    FakeXdgOpen fake;
    // Spaces, $(...), backticks, quotes and '*' would all act if a shell read this, so either file
    // appearing would mean one did.
    const std::string hostile = "https://x/?q=a b&c=$(touch " + fake.folder() / "pwned" +
                                ");`touch " + fake.folder() / "pwned2" + "` 'q\" *";
    ASSERT_TRUE(shellOpen("https://yandex.ru/search/?text=A%20B&lr=55"));
    fake.waitForLines(1); // launches run side by side: keep the log's order fixed
    ASSERT_TRUE(shellOpen(hostile));
    std::string log = fake.waitForLines(2);
    EXPECT_EQ(log, "1|https://yandex.ru/search/?text=A%20B&lr=55\n1|" + hostile + "\n");
    EXPECT_FALSE(fs::exists(fake.folder() / "pwned"));
    EXPECT_FALSE(fs::exists(fake.folder() / "pwned2"));
}

TEST(ShellOpen, EndedChildrenAreReaped) {
    FakeXdgOpen fake;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(shellOpen("https://example.org/" + std::to_string(i)));
    fake.waitForLines(3);
    int zombies = -1;
    // Reaping happens some time after the launched programs end, so the count is polled every 20
    // ms, up to about 20 s.
    for (int i = 0; i < 1000 && zombies != 0; ++i) {
        zombies = zombieChildren();
        if (zombies != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(zombies, 0);
}

TEST(ShellOpen, MissingXdgOpenReportsFailure) {
    const char* path = std::getenv("PATH");
    std::string old = path ? path : "";
    TempFolder empty;
    // A PATH holding only an empty folder leaves xdg-open nowhere to be found; the old PATH is put
    // back afterwards.
    setenv("PATH", empty.path().c_str(), 1);
    EXPECT_FALSE(shellOpen("https://example.org/"));
    setenv("PATH", old.c_str(), 1);
}

TEST(ShellOpen, HookRecordsInsteadOfLaunching) {
    std::vector<std::string> seen;
    setShellOpenHook([&](const std::string& t) { seen.push_back(t); });
    EXPECT_TRUE(shellOpen("https://a/"));
    // The hook captures seen by reference, so it is removed before seen goes out of scope.
    setShellOpenHook(nullptr);
    EXPECT_EQ(seen, std::vector<std::string>{"https://a/"});
}

} // namespace
