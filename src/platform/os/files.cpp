// Whole-file read, atomic whole-file save (temporary file + fsync +
// rename), and additions to the log under its lock file.
#include "platform/os/files.h"

#include "platform/os/text.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <thread>

namespace {

// Closes the descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    // Closes now and reports the outcome (a delayed write error shows here).
    bool close() {
        int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// mkdir -p with mode 0700 for what it creates (the XDG rule for data folders).
bool makeFolders(const std::string& folder) {
    if (folder.empty())
        return true;
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(folder.substr(0, slash)))
        return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string resolveLink(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return path; // a dangling link is replaced by the file
    std::string resolved = real;
    std::free(real);
    return resolved;
}

// Where a file lives: its folder ("/" for the root, "." for a bare name) and its name.
struct Place {
    std::string folder;
    std::string base;
};

Place placeOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    Place place{slash == std::string::npos ? "." : path.substr(0, slash),
                slash == std::string::npos ? path : path.substr(slash + 1)};
    if (place.folder.empty())
        place.folder = "/";
    return place;
}

enum class LockState {
    Held,
    Busy,        // another process kept it all the while
    Unavailable, // no lock to be had here (no lock file, no locks on this file system)
};

int openLockFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && errno == EACCES) // someone else's lock file: reading is enough for flock
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    return fd;
}

// Polls for the lock, a little more slowly as the wait goes on, so a lock
// held for long costs few wake-ups and a short one is had soon after.
LockState waitForLock(int fd, std::chrono::milliseconds wait) {
    using Clock = std::chrono::steady_clock;
    if (fd < 0)
        return LockState::Unavailable;
    const auto deadline = Clock::now() + wait;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return LockState::Held;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return LockState::Unavailable;
        const auto now = Clock::now();
        if (now >= deadline)
            return LockState::Busy;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

} // namespace

FileRead readWholeFile(const std::string& path) {
    FileRead result;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        result.status =
            (errno == ENOENT || errno == ENOTDIR) ? ReadStatus::Missing : ReadStatus::Unreadable;
        return result;
    }
    if (S_ISDIR(st.st_mode)) {
        result.status = ReadStatus::Directory;
        return result;
    }
    result.status = ReadStatus::Unreadable;
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return result;
    std::string bytes;
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return result;
        }
        if (n == 0)
            break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    result.status = ReadStatus::Ok;
    result.bytes = std::move(bytes);
    return result;
}

bool saveWholeFile(const std::string& path, const std::string& bytes) {
    if (path.empty())
        return false;
    const std::string target = resolveLink(path);
    const auto [folder, base] = placeOf(target);
    if (base.empty() || !makeFolders(folder))
        return false;

    static std::atomic<unsigned> counter{0};
    std::string temp;
    int raw = -1;
    for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        temp = folder + "/." + base + ".tmp." + std::to_string(::getpid()) + "." +
               std::to_string(counter++);
        raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (raw < 0 && errno != EEXIST)
            return false;
    }
    if (raw < 0)
        return false;
    Fd fd(raw);

    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd.get(), old.st_mode & 07777);

    bool ok = writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    ok = fd.close() && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable; a failure here leaves a complete file either way.
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
    return true;
}

std::string logLockPath(const std::string& path) {
    const auto [folder, base] = placeOf(path);
    return folder + "/." + base + ".lock";
}

AppendResult appendLinesToFile(const std::string& path, const std::vector<std::string>& lines,
                               std::chrono::milliseconds lockWait) {
    if (path.empty())
        return AppendResult::Failed;
    const std::string target = resolveLink(path);
    const auto [folder, base] = placeOf(target);
    if (base.empty() || !makeFolders(folder))
        return AppendResult::Failed;
    Fd lock(openLockFile(logLockPath(target)));
    if (waitForLock(lock.get(), lockWait) == LockState::Busy)
        return AppendResult::Busy;

    FileRead old = readWholeFile(target);
    if (old.status == ReadStatus::Directory || old.status == ReadStatus::Unreadable)
        return AppendResult::Failed;
    if (old.status == ReadStatus::Missing && lines.empty())
        return AppendResult::Written;
    size_t added = 0;
    for (const std::string& line : lines)
        added += line.size() + 2;
    std::string text;
    text.reserve(old.bytes.size() + 2 + added);
    appendInFileForm(text, old.bytes);
    std::string().swap(old.bytes); // the old text is not held twice while writing
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return saveWholeFile(target, text) ? AppendResult::Written : AppendResult::Failed;
}
