// The writer thread and its queue. The queue holds one text per file, in
// the order the files were first asked for; the writer takes the oldest,
// writes it without holding the lock, and tells waiters when the queue is
// empty and nothing is being written. Everything here is allocated once and
// never destroyed, so a process that ends while the writer sleeps touches
// nothing that a static destructor has freed.
//
// A fork (the shell launcher's child, a test's saving child) copies the
// queue but not the writer: the child starts afresh with a new, empty queue
// and a writer of its own when it first saves.
#include "platform/os/background_save.h"

#include "platform/os/files.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace {

struct SaveQueue {
    std::mutex lock;
    std::condition_variable work; // the writer waits for a text
    std::condition_variable idle; // waitForSaves waits for the end of the queue
    std::deque<std::string> order;                      // files with a waiting text
    std::unordered_map<std::string, std::string> texts; // file -> newest text
    bool writing = false;
    bool writerRunning = false;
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
        std::string bytes = std::move(q.texts[path]);
        q.texts.erase(path);
        q.writing = true;
        guard.unlock();
        saveWholeFile(path, bytes); // a failure is silent: the next save writes it all
        guard.lock();
        q.writing = false;
        if (q.order.empty())
            q.idle.notify_all();
    }
}

} // namespace

void saveWholeFileLater(const std::string& path, std::string bytes) {
    SaveQueue& q = queue();
    {
        std::lock_guard<std::mutex> guard(q.lock);
        auto [waiting, added] = q.texts.try_emplace(path);
        waiting->second = std::move(bytes);
        if (added)
            q.order.push_back(path);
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
    q.idle.wait(guard, [&] { return q.order.empty() && !q.writing; });
}
