// The GUI-thread mailbox. Posting takes a short lock and, when the queue was
// empty, wakes the loop once with Fl::awake; the loop (or any modal loop,
// since they all run Fl::wait) then serves the whole queue. The mailbox is
// allocated once and never destroyed, so threads still posting while the
// process exits never touch a destroyed object.
#include "platform/ui/mailbox.h"

#include <FL/Fl.H>

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

struct Notice {
    uint32_t kind, a, b;
    bool operator==(const Notice&) const = default;
};

struct NoticeHash {
    size_t operator()(const Notice& n) const {
        uint64_t h = (static_cast<uint64_t>(n.kind) * 0x9E3779B97F4A7C15ull) ^
                     (static_cast<uint64_t>(n.a) << 32) ^ n.b;
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

struct Mailbox {
    std::mutex lock;
    std::vector<Notice> queue;                      // in order of first arrival
    std::unordered_set<Notice, NoticeHash> waiting; // the same notices, for merging
    std::atomic<bool> canWake{false};
    std::unordered_map<uint32_t, MailboxHandler> handlers; // GUI thread only
};

Mailbox& mailbox() {
    static Mailbox* box = new Mailbox; // never destroyed, see above
    return *box;
}

void serveFromLoop(void*) {
    mailboxServe();
}

} // namespace

void mailboxAppReady() {
    Mailbox& box = mailbox();
    box.canWake = true;
    bool pending;
    {
        std::lock_guard<std::mutex> guard(box.lock);
        pending = !box.queue.empty();
    }
    if (pending)
        Fl::awake(serveFromLoop, nullptr);
}

void mailboxPost(uint32_t kind, uint32_t a, uint32_t b) {
    Mailbox& box = mailbox();
    bool wasEmpty;
    {
        std::lock_guard<std::mutex> guard(box.lock);
        Notice n{kind, a, b};
        if (!box.waiting.insert(n).second)
            return; // the same notice is still waiting: merged into it
        wasEmpty = box.queue.empty();
        box.queue.push_back(n);
    }
    if (wasEmpty && box.canWake)
        Fl::awake(serveFromLoop, nullptr);
}

void mailboxSetHandler(uint32_t kind, MailboxHandler handler) {
    Mailbox& box = mailbox();
    if (handler)
        box.handlers[kind] = handler;
    else
        box.handlers.erase(kind);
}

void mailboxServe() {
    Mailbox& box = mailbox();
    std::vector<Notice> batch;
    {
        std::lock_guard<std::mutex> guard(box.lock);
        batch.swap(box.queue);
        box.waiting.clear();
    }
    for (const Notice& n : batch) {
        auto it = box.handlers.find(n.kind);
        if (it != box.handlers.end() && it->second)
            it->second(n.a, n.b);
    }
}
