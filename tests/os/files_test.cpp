#include "platform/os/files.h"

#include "../support/file_text.h"
#include "../support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

namespace fs = std::filesystem;

namespace {

void put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every entry of the folder, so a test sees a temporary file left behind.
std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SaveWholeFile, CreatesMissingFoldersAndReplacesTheOldContent) {
    TempFolder tmp;
    std::string path = tmp / "a/b/list.txt";
    ASSERT_TRUE(saveWholeFile(path, std::string("one\r\ntwo\0x\r\n", 11)));
    EXPECT_EQ(fileText(path), std::string("one\r\ntwo\0x\r\n", 11));
    ASSERT_TRUE(saveWholeFile(path, "3\r\n"));
    EXPECT_EQ(fileText(path), "3\r\n");
    ASSERT_TRUE(saveWholeFile(path, ""));
    EXPECT_EQ(fs::file_size(path), 0u);
    EXPECT_EQ(entries(tmp / "a/b"), std::vector<std::string>{"list.txt"});
}

TEST(SaveWholeFile, KeepsPermissionsAndWritesThroughASymlink) {
    TempFolder tmp;
    put(tmp / "real.txt", "old");
    chmod((tmp / "real.txt").c_str(), 0640);
    fs::create_symlink(tmp / "real.txt", tmp / "link.txt");
    ASSERT_TRUE(saveWholeFile(tmp / "link.txt", "new"));
    EXPECT_TRUE(fs::is_symlink(tmp / "link.txt"));
    EXPECT_EQ(fileText(tmp / "real.txt"), "new");
    struct stat st {};
    ASSERT_EQ(stat((tmp / "real.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(SaveWholeFile, FolderInTheWayFailsAndLeavesEverythingAsItWas) {
    TempFolder tmp;
    // A plain file where the data folder should be.
    put(tmp / "radio-vl", "not a folder");
    EXPECT_FALSE(saveWholeFile(tmp / "radio-vl/list.txt", "x\r\n"));
    EXPECT_EQ(fileText(tmp / "radio-vl"), "not a folder");
    // A folder where the file should be.
    fs::create_directories(tmp / "data/list.txt");
    EXPECT_FALSE(saveWholeFile(tmp / "data/list.txt", "x\r\n"));
    EXPECT_TRUE(fs::is_directory(tmp / "data/list.txt"));
    EXPECT_EQ(entries(tmp / "data"), std::vector<std::string>{"list.txt"});
}

TEST(SaveWholeFile, FailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
    TempFolder tmp;
    std::string path = tmp / "list.txt";
    put(path, "old line\r\n");
    // A file-size limit makes the write itself fail, even for root.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool ok = saveWholeFile(path, std::string(100, 'n') + "\r\n");
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_EQ(fileText(path), "old line\r\n");
    EXPECT_EQ(entries(tmp.path()), std::vector<std::string>{"list.txt"});
}

// The log's lock as another copy holds it while it saves: flock on the lock
// file through a descriptor of its own.
class HeldLock {
public:
    explicit HeldLock(const std::string& logPath)
        : m_fd(open(logLockPath(logPath).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        EXPECT_GE(m_fd, 0);
        EXPECT_EQ(flock(m_fd, LOCK_EX | LOCK_NB), 0);
    }
    ~HeldLock() { release(); }
    void release() {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

TEST(AppendLinesToFile, AddsToTheFileAsItIsNowInTheFileForm) {
    TempFolder tmp;
    std::string path = tmp / "data/list.txt";
    using std::chrono::milliseconds;
    // Nothing to add to a missing file: no file is made.
    EXPECT_EQ(appendLinesToFile(path, {}, milliseconds(0)), AppendResult::Written);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(appendLinesToFile(path, {"a"}, milliseconds(0)), AppendResult::Written);
    EXPECT_EQ(fileText(path), "a\r\n");
    using namespace std::string_literals;
    put(path, "by hand\nx\0y\rz"s); // edited meanwhile, by another program
    EXPECT_EQ(appendLinesToFile(path, {"b", ""}, milliseconds(0)), AppendResult::Written);
    EXPECT_EQ(fileText(path), "by hand\r\nx\0y\r\nz\r\nb\r\n\r\n"s);
    EXPECT_EQ(entries(tmp / "data"), (std::vector<std::string>{".list.txt.lock", "list.txt"}));

    // Something there that cannot be read is left as it is.
    fs::create_symlink(tmp / "loop", tmp / "loop");
    EXPECT_EQ(appendLinesToFile(tmp / "loop", {"c"}, milliseconds(0)), AppendResult::Failed);
    EXPECT_TRUE(fs::is_symlink(tmp / "loop"));
}

TEST(AppendLinesToFile, WaitsForTheLockAndGivesUpAfterTheWaitLeavingTheFileAlone) {
    TempFolder tmp;
    std::string path = tmp / "list.txt";
    put(path, "old\r\n");
    HeldLock other(path);
    EXPECT_EQ(appendLinesToFile(path, {"new"}, std::chrono::milliseconds(30)), AppendResult::Busy);
    EXPECT_EQ(fileText(path), "old\r\n");

    // Released while the save waits: the save goes on once it has the lock.
    std::promise<void> waiting;
    auto save = std::async(std::launch::async, [&] {
        waiting.set_value();
        return appendLinesToFile(path, {"new"}, std::chrono::minutes(2));
    });
    waiting.get_future().wait();
    EXPECT_EQ(fileText(path), "old\r\n");
    other.release();
    EXPECT_EQ(save.get(), AppendResult::Written);
    EXPECT_EQ(fileText(path), "old\r\nnew\r\n");
}

TEST(ReadWholeFile, TellsMissingDirectoryUnreadableAndReadsBytesAsTheyAre) {
    TempFolder tmp;
    EXPECT_EQ(readWholeFile(tmp / "none.txt").status, ReadStatus::Missing);
    EXPECT_EQ(readWholeFile(tmp / "none/none.txt").status, ReadStatus::Missing);
    EXPECT_EQ(readWholeFile(tmp.path()).status, ReadStatus::Directory);

    const std::string bytes("a\r\nb\0c\xff", 8);
    put(tmp / "f.txt", bytes);
    FileRead r = readWholeFile(tmp / "f.txt");
    EXPECT_EQ(r.status, ReadStatus::Ok);
    EXPECT_EQ(r.bytes, bytes);

    // There but unreadable: a symlink loop, and a FIFO (which must not block).
    fs::create_symlink(tmp / "loop", tmp / "loop");
    EXPECT_EQ(readWholeFile(tmp / "loop").status, ReadStatus::Unreadable);
    ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(readWholeFile(tmp / "fifo").status, ReadStatus::Unreadable);
    if (geteuid() != 0) { // root reads whatever the mode says
        chmod((tmp / "f.txt").c_str(), 0);
        EXPECT_EQ(readWholeFile(tmp / "f.txt").status, ReadStatus::Unreadable);
    }
}

} // namespace
