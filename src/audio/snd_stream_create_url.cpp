// Opening the stream and handing the library's callbacks over to the GUI
// thread.
//
// The library calls its callbacks on its own threads, and may do so while
// the GUI thread is freeing that very stream or after this element is gone.
// So the user value given to the library is this element's id, not its
// address: a callback only posts (handle, id) to the mailbox, and the GUI
// thread looks the id up in the table of live elements. Status texts need a
// payload, so they wait in a small locked queue of their own.
//
// Every metadata change gets a title run of its own, in order, even when
// the GUI thread is held up (a log save waiting for the disk) while the
// next change comes: the sync copies the text its change carried into a
// queue, and the run for that change reads it instead of whatever the
// stream carries by then. The library's thread never waits for the GUI.
#include "audio/snd_stream_create_url.h"

#include "audio/snd_api.h"
#include "graph/dispatcher.h"
#include "platform/ui/mailbox.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

// GUI thread only. Never destroyed, like the mailbox that names its entries.
std::unordered_map<uint32_t, THISND_StreamCreateURL*>& liveStreams() {
    static auto* table = new std::unordered_map<uint32_t, THISND_StreamCreateURL*>;
    return *table;
}
uint32_t g_nextId = 1;

// Status texts on their way from a library thread to the GUI thread. Left
// alive at exit on purpose: a stream's thread may still post into it.
struct StatusQueue {
    std::mutex lock;
    std::deque<std::pair<uint32_t, std::string>> texts;
};
StatusQueue& statusQueue() {
    static auto* queue = new StatusQueue;
    return *queue;
}
// A server sends a few dozen header lines; anything beyond this while the
// GUI thread is held up is dropped rather than piling up.
constexpr size_t MaxPendingStatus = 256;

// Metadata changes on their way to the GUI thread, oldest first. Left alive
// at exit like the status queue.
struct MetaChange {
    uint32_t id;
    uint32_t handle;
    bool hasSnapshot;
    std::string text;
};
struct MetaQueue {
    std::mutex lock;
    std::deque<MetaChange> changes;
};
MetaQueue& metaQueue() {
    static auto* queue = new MetaQueue;
    return *queue;
}
// Titles change seconds apart; this many waiting means the GUI thread has
// been stuck for minutes, and the oldest are let go.
constexpr size_t MaxPendingMeta = 256;

void* userValue(uint32_t id) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(id));
}
uint32_t idOf(void* user) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(user));
}

} // namespace

THISND_StreamCreateURL::THISND_StreamCreateURL() : m_id(g_nextId++) {
    liveStreams()[m_id] = this;
    mailboxSetHandler(MetaNotice, &THISND_StreamCreateURL::serveMeta);
    mailboxSetHandler(StatusNotice, &THISND_StreamCreateURL::serveStatus);
}

THISND_StreamCreateURL::~THISND_StreamCreateURL() {
    liveStreams().erase(m_id);
}

void THISND_StreamCreateURL::Open(TData& value, uint16_t) {
    const std::string url = readStr(value, UrlInput, Url);
    SndApi& snd = sndApi();
    if (m_channelHandle != 0) {
        snd.ChannelRemoveSync(m_channelHandle, m_metaSync);
        snd.StreamFree(m_channelHandle);
    }
    if (Playlists != 0) {
        snd.SetConfig(SND_CONFIG_NET_PLAYLIST, 1);
    }
    m_channelHandle = snd.StreamCreateURL(url.c_str(), 0, Flags | SND_STREAM_STATUS,
                                          &THISND_StreamCreateURL::downloadProc, userValue(m_id));
    if (m_channelHandle != 0) {
        m_metaSync = snd.ChannelSetSync(m_channelHandle, SND_SYNC_META | SND_SYNC_MIXTIME, 0,
                                        &THISND_StreamCreateURL::syncProc, userValue(m_id));
        fireNull(Opened);
    } else {
        fireInt(OpenFailed, snd.ErrorGetCode());
    }
}

// Library thread. Only a status text (non-null, length 0) is of interest;
// audio blocks and the final null are ignored.
void THISND_StreamCreateURL::downloadProc(const void* buffer, uint32_t length, void* user) {
    if (buffer == nullptr || length != 0) {
        return;
    }
    std::string text(static_cast<const char*>(buffer));
    StatusQueue& queue = statusQueue();
    {
        std::lock_guard<std::mutex> guard(queue.lock);
        if (queue.texts.size() >= MaxPendingStatus) {
            return;
        }
        queue.texts.emplace_back(idOf(user), std::move(text));
    }
    // One notice serves the whole queue, so equal notices may merge.
    mailboxPost(StatusNotice, 0, 0);
}

// Library thread: the metadata changed. Names the stream and the element.
void THISND_StreamCreateURL::syncProc(uint32_t, uint32_t channel, uint32_t, void* user) {
    MetaChange change{idOf(user), channel, false, {}};
    change.hasSnapshot = sndApi().MetaSnapshot(channel, change.text);
    {
        MetaQueue& queue = metaQueue();
        std::lock_guard<std::mutex> guard(queue.lock);
        if (queue.changes.size() >= MaxPendingMeta)
            queue.changes.pop_front();
        queue.changes.push_back(std::move(change));
    }
    mailboxPost(MetaNotice, channel, idOf(user));
}

// GUI thread. One run per change, oldest first. Changes whose text could not
// be copied (a library that cannot tell) merge into one run that reads the
// stream's metadata as it is now.
void THISND_StreamCreateURL::serveMeta(uint32_t, uint32_t) {
    std::deque<MetaChange> changes;
    {
        MetaQueue& queue = metaQueue();
        std::lock_guard<std::mutex> guard(queue.lock);
        changes.swap(queue.changes);
    }
    const MetaChange* lastPlain = nullptr;
    for (const MetaChange& change : changes) {
        if (!dispatchEnabled()) {
            return;
        }
        auto found = liveStreams().find(change.id);
        if (found == liveStreams().end()) {
            continue;
        }
        THISND_StreamCreateURL* stream = found->second;
        if (change.handle == 0 || stream->m_channelHandle != change.handle) {
            continue;
        }
        if (change.hasSnapshot) {
            lastPlain = nullptr;
            sndApi().HoldMeta(change.handle, &change.text);
            fireNull(stream->MetaChanged);
            sndApi().HoldMeta(0, nullptr);
        } else if (!lastPlain || lastPlain->id != change.id || lastPlain->handle != change.handle) {
            lastPlain = &change;
            fireNull(stream->MetaChanged);
        }
    }
}

// GUI thread. Takes the waiting texts first, so an event chain that makes
// the library send more cannot change the list being walked.
void THISND_StreamCreateURL::serveStatus(uint32_t, uint32_t) {
    std::deque<std::pair<uint32_t, std::string>> texts;
    {
        StatusQueue& queue = statusQueue();
        std::lock_guard<std::mutex> guard(queue.lock);
        texts.swap(queue.texts);
    }
    for (auto& [id, text] : texts) {
        if (!dispatchEnabled()) {
            return;
        }
        auto found = liveStreams().find(id);
        if (found != liveStreams().end()) {
            fireStr(found->second->ServerStatus, text);
        }
    }
}
