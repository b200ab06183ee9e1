// The real library behind SndApi, and the switch a test uses to replace it.
#include "audio/snd_api.h"

// Keeps its own copy of the text, so the caller's string need not outlive the hold. A null text
// makes held metadata read as null. ChannelGetTags ignores handle 0, so HoldMeta(0, nullptr) ends
// the hold.
void RealSndApi::HoldMeta(uint32_t handle, const std::string* text) {
    m_heldHandle = handle;
    m_heldHasText = text != nullptr;
    m_heldText = text ? *text : std::string();
}

// Asks the library directly rather than going through ChannelGetTags, so a hold set on the GUI
// thread never masks the live text. The text is copied at once because the library's pointer lasts
// only until its next call on this thread.
bool RealSndApi::MetaSnapshot(uint32_t handle, std::string& text) {
    const char* tags = SND_ChannelGetTags(handle, SND_TAG_META);
    if (!tags)
        return false;
    text = tags;
    return true;
}

bool RealSndApi::Init(int device, uint32_t freq, uint32_t flags, void* win, const void* dsguid) {
    return SND_Init(device, freq, flags, win, dsguid);
}
bool RealSndApi::Start() {
    return SND_Start();
}
int RealSndApi::ErrorGetCode() {
    return SND_ErrorGetCode();
}
uint32_t RealSndApi::SetConfig(uint32_t option, uint32_t value) {
    return SND_SetConfig(option, value);
}
uint32_t RealSndApi::StreamCreateURL(const char* url, uint32_t offset, uint32_t flags,
                                     SND_DOWNLOADPROC* proc, void* user) {
    return SND_StreamCreateURL(url, offset, flags, proc, user);
}
bool RealSndApi::StreamFree(uint32_t handle) {
    return SND_StreamFree(handle);
}
uint32_t RealSndApi::ChannelSetSync(uint32_t handle, uint32_t type, uint64_t param,
                                    SND_SYNCPROC* proc, void* user) {
    return SND_ChannelSetSync(handle, type, param, proc, user);
}
bool RealSndApi::ChannelRemoveSync(uint32_t handle, uint32_t sync) {
    return SND_ChannelRemoveSync(handle, sync);
}
bool RealSndApi::ChannelPlay(uint32_t handle, bool restart) {
    return SND_ChannelPlay(handle, restart);
}
bool RealSndApi::ChannelStop(uint32_t handle) {
    return SND_ChannelStop(handle);
}
bool RealSndApi::ChannelSetAttribute(uint32_t handle, uint32_t attrib, float value) {
    return SND_ChannelSetAttribute(handle, attrib, value);
}
// Only the held handle's metadata type is answered from the copy. Other tag types, and other
// handles, still go to the library.
const char* RealSndApi::ChannelGetTags(uint32_t handle, uint32_t tags) {
    if (handle != 0 && handle == m_heldHandle && tags == SND_TAG_META)
        return m_heldHasText ? m_heldText.c_str() : nullptr;
    return SND_ChannelGetTags(handle, tags);
}
uint32_t RealSndApi::ChannelIsActive(uint32_t handle) {
    return SND_ChannelIsActive(handle);
}
int32_t RealSndApi::ChannelGetData(uint32_t handle, void* buffer, uint32_t length) {
    return SND_ChannelGetData(handle, buffer, length);
}

namespace {
// Calls go to g_realApi while g_api is null.
RealSndApi g_realApi;
SndApi* g_api = nullptr;
// Raised by CountingSndApi::changed for each Play, Stop, StreamCreateURL and StreamFree call,
// whether or not the call succeeded.
uint64_t g_channelChanges = 0;
std::function<void()> g_channelChangeListener;

// Passes every call on to the library installed now, counting the ones
// that may change what a channel is doing.
class CountingSndApi final : public SndApi {
public:
    bool Init(int device, uint32_t freq, uint32_t flags, void* win, const void* dsguid) override {
        return api().Init(device, freq, flags, win, dsguid);
    }
    bool Start() override { return api().Start(); }
    int ErrorGetCode() override { return api().ErrorGetCode(); }
    uint32_t SetConfig(uint32_t option, uint32_t value) override {
        return api().SetConfig(option, value);
    }
    uint32_t StreamCreateURL(const char* url, uint32_t offset, uint32_t flags,
                             SND_DOWNLOADPROC* proc, void* user) override {
        // Counted even when the library returns handle 0: the count marks that the call was made,
        // not its outcome.
        return changed(api().StreamCreateURL(url, offset, flags, proc, user));
    }
    bool StreamFree(uint32_t handle) override { return changed(api().StreamFree(handle)); }
    uint32_t ChannelSetSync(uint32_t handle, uint32_t type, uint64_t param, SND_SYNCPROC* proc,
                            void* user) override {
        return api().ChannelSetSync(handle, type, param, proc, user);
    }
    bool ChannelRemoveSync(uint32_t handle, uint32_t sync) override {
        return api().ChannelRemoveSync(handle, sync);
    }
    bool ChannelPlay(uint32_t handle, bool restart) override {
        return changed(api().ChannelPlay(handle, restart));
    }
    bool ChannelStop(uint32_t handle) override { return changed(api().ChannelStop(handle)); }
    bool ChannelSetAttribute(uint32_t handle, uint32_t attrib, float value) override {
        return api().ChannelSetAttribute(handle, attrib, value);
    }
    const char* ChannelGetTags(uint32_t handle, uint32_t tags) override {
        return api().ChannelGetTags(handle, tags);
    }
    uint32_t ChannelIsActive(uint32_t handle) override { return api().ChannelIsActive(handle); }
    int32_t ChannelGetData(uint32_t handle, void* buffer, uint32_t length) override {
        return api().ChannelGetData(handle, buffer, length);
    }
    bool MetaSnapshot(uint32_t handle, std::string& text) override {
        return api().MetaSnapshot(handle, text);
    }
    void HoldMeta(uint32_t handle, const std::string* text) override { api().HoldMeta(handle, text); }

private:
    // Read afresh at every call, so setSndApi takes effect on the next call even for callers
    // holding the sndApi() reference.
    static SndApi& api() { return g_api ? *g_api : g_realApi; }
    // The count goes up before the listener runs, so the listener sees sndChannelChanges() already
    // including this call. The result passes through unchanged.
    template <class T> static T changed(T result) {
        ++g_channelChanges;
        if (g_channelChangeListener)
            g_channelChangeListener();
        return result;
    }
};
CountingSndApi g_countingApi;
} // namespace

// Always the counting wrapper, never the installed implementation itself, so calls made to a
// test's recorder are counted too.
SndApi& sndApi() {
    return g_countingApi;
}
uint64_t sndChannelChanges() {
    return g_channelChanges;
}
// An empty function means no listener; changed() tests for that before calling.
void setSndChannelChangeListener(std::function<void()> listener) {
    g_channelChangeListener = std::move(listener);
}
// Only the pointer is stored: the object must outlive its use through sndApi(), or until it is
// replaced.
void setSndApi(SndApi* api) {
    g_api = api;
}
