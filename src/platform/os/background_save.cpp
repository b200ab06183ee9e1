// The writer thread and its queue. The queue holds, per file, the lines
// not yet on its disk, and the files with a save due in the order they were
// asked for; the writer takes the oldest with all its lines, adds them
// without holding the lock, and puts them back in front of any newer ones
// when the save did not write them. It tells waiters when nothing is due
// and nothing is being written. Everything here is allocated once and never
// destroyed, so a process that ends while the writer sleeps touches nothing
// that a static destructor has freed.
//
// A fork (the shell launcher's child, a test's saving child) copies the
// queue but not the writer: the child starts afresh with a new, empty queue
// and a writer of its own when it first saves.
#include "platform/os/background_save.h"

#include "platform/os/files.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace {

// How long one save waits for another copy's save to end. Another copy
// holds the lock only while it writes the log; a copy that holds it longer
// (stopped in a debugger, a hung disk) costs this much per save, and the
// lines wait for a later one.
constexpr std::chrono::milliseconds kLockWait{2000};

struct SaveQueue {
    std::mutex lock;
    std::condition_variable work;  // the writer waits for a save to do
    std::condition_variable idle;  // waitForSaves waits for the end of the queue
    std::deque<std::string> order; // files with a save due
    // File -> the lines not yet on it, in the order they were handed over.
    std::unordered_map<std::string, std::vector<std::string>> pending;
    bool writing = false;
    bool writerRunning = false;

    void due(const std::string& path) {
        if (std::find(order.begin(), order.end(), path) == order.end())
            order.push_back(path);
    }
};

SaveQueue* g_queue = nullptr;

void beforeFork() {
    g_queue->lock.lock();
}
void afterForkInParent() {
    g_queue->lock.unlock();
}
// The child gets a queue of its own: the parent's is locked, and its
// condition variables count waiters (the parent's writer) that the child
// does not have, so a notice given through them could reach nobody.
void afterForkInChild() {
    g_queue = new SaveQueue;
}

SaveQueue& queue() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_queue = new SaveQueue; // never destroyed, see above
        pthread_atfork(beforeFork, afterForkInParent, afterForkInChild);
    });
    return *g_queue;
}

[[noreturn]] void writeForever() {
    SaveQueue& q = queue();
    std::unique_lock<std::mutex> guard(q.lock);
    for (;;) {
        q.work.wait(guard, [&] { return !q.order.empty(); });
        std::string path = std::move(q.order.front());
        q.order.pop_front();
        std::vector<std::string> lines = std::move(q.pending[path]);
        q.pending.erase(path);
        q.writing = true;
        guard.unlock();
        const AppendResult result = appendLinesToFile(path, lines, kLockWait);
        guard.lock();
        q.writing = false;
        if (result != AppendResult::Written && !lines.empty()) {
            // Kept, ahead of the lines handed over meanwhile.
            std::vector<std::string>& newer = q.pending[path];
            lines.insert(lines.end(), std::make_move_iterator(newer.begin()),
                         std::make_move_iterator(newer.end()));
            newer = std::move(lines);
        }
        if (q.order.empty())
            q.idle.notify_all();
    }
}

} // namespace

void appendLinesLater(const std::string& path, std::vector<std::string> lines) {
    SaveQueue& q = queue();
    {
        std::lock_guard<std::mutex> guard(q.lock);
        std::vector<std::string>& waiting = q.pending[path];
        waiting.insert(waiting.end(), std::make_move_iterator(lines.begin()),
                       std::make_move_iterator(lines.end()));
        q.due(path);
        if (!q.writerRunning) {
            q.writerRunning = true;
            std::thread(writeForever).detach();
        }
    }
    q.work.notify_one();
}

void waitForSaves() {
    SaveQueue& q = queue();
    std::unique_lock<std::mutex> guard(q.lock);
    const auto done = [&] { return q.order.empty() && !q.writing; };
    q.idle.wait(guard, done);
    // Lines a failed save or a busy lock left waiting get one more try.
    bool retry = false;
    for (const auto& [path, lines] : q.pending)
        if (!lines.empty()) {
            q.due(path);
            retry = true;
        }
    if (!retry)
        return;
    q.work.notify_one();
    q.idle.wait(guard, done);
}
