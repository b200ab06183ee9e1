// The one door through which the audio elements reach the SND library: the
// fourteen library functions the player uses, each a virtual method, and
// the two hooks of the metadata hand-over below. A test installs a recorder
// and checks the exact calls, their arguments and their order. By default
// every call goes straight to the real library.
//
// The installed implementation is chosen on the GUI thread; the library
// functions are called from it, except MetaSnapshot, which the metadata
// sync calls on the library's own thread.
#pragma once

#include "platform/snd/snd.h"

#include <cstdint>
#include <functional>
#include <string>

class SndApi {
public:
    virtual ~SndApi() = default;

    virtual bool Init(int device, uint32_t freq, uint32_t flags, void* win, const void* dsguid) = 0;
    virtual bool Start() = 0;
    virtual int ErrorGetCode() = 0;
    virtual uint32_t SetConfig(uint32_t option, uint32_t value) = 0;
    virtual uint32_t StreamCreateURL(const char* url, uint32_t offset, uint32_t flags,
                                     SND_DOWNLOADPROC* proc, void* user) = 0;
    virtual bool StreamFree(uint32_t handle) = 0;
    virtual uint32_t ChannelSetSync(uint32_t handle, uint32_t type, uint64_t param,
                                    SND_SYNCPROC* proc, void* user) = 0;
    virtual bool ChannelRemoveSync(uint32_t handle, uint32_t sync) = 0;
    virtual bool ChannelPlay(uint32_t handle, bool restart) = 0;
    virtual bool ChannelStop(uint32_t handle) = 0;
    virtual bool ChannelSetAttribute(uint32_t handle, uint32_t attrib, float value) = 0;
    virtual const char* ChannelGetTags(uint32_t handle, uint32_t tags) = 0;
    virtual uint32_t ChannelIsActive(uint32_t handle) = 0;
    virtual int32_t ChannelGetData(uint32_t handle, void* buffer, uint32_t length) = 0;

    // The metadata hand-over. Library thread, inside a metadata sync:
    // copies the text the change carried (the stream's metadata at that
    // moment). False when there is none or the implementation cannot tell.
    virtual bool MetaSnapshot(uint32_t, std::string&) { return false; }
    // GUI thread: while the title run for one change goes on, the metadata
    // of `handle` (ChannelGetTags with SND_TAG_META) reads as the text that
    // change carried (null text: none), however late the GUI thread got to
    // it. HoldMeta(0, nullptr) ends the hold.
    virtual void HoldMeta(uint32_t handle, const std::string* text) = 0;
};

// Passes every call on to the real library.
class RealSndApi final : public SndApi {
public:
    bool Init(int device, uint32_t freq, uint32_t flags, void* win, const void* dsguid) override;
    bool Start() override;
    int ErrorGetCode() override;
    uint32_t SetConfig(uint32_t option, uint32_t value) override;
    uint32_t StreamCreateURL(const char* url, uint32_t offset, uint32_t flags,
                             SND_DOWNLOADPROC* proc, void* user) override;
    bool StreamFree(uint32_t handle) override;
    uint32_t ChannelSetSync(uint32_t handle, uint32_t type, uint64_t param, SND_SYNCPROC* proc,
                            void* user) override;
    bool ChannelRemoveSync(uint32_t handle, uint32_t sync) override;
    bool ChannelPlay(uint32_t handle, bool restart) override;
    bool ChannelStop(uint32_t handle) override;
    bool ChannelSetAttribute(uint32_t handle, uint32_t attrib, float value) override;
    const char* ChannelGetTags(uint32_t handle, uint32_t tags) override;
    uint32_t ChannelIsActive(uint32_t handle) override;
    int32_t ChannelGetData(uint32_t handle, void* buffer, uint32_t length) override;
    bool MetaSnapshot(uint32_t handle, std::string& text) override;
    void HoldMeta(uint32_t handle, const std::string* text) override;

private:
    // The text a metadata change carried, read by its own title run. GUI thread only.
    uint32_t m_heldHandle = 0;
    bool m_heldHasText = false;
    std::string m_heldText;
};

// The library the audio elements call now.
SndApi& sndApi();

// Counts the calls made through sndApi() that may start, stop, open or free
// a channel (Play, Stop, StreamCreateURL, StreamFree). A channel found
// stopped stays stopped while the count stands: only Play starts one.
uint64_t sndChannelChanges();
// Runs after each such call (one listener; null: none).
void setSndChannelChangeListener(std::function<void()> listener);
// Installs another implementation (a test's recorder); null restores the
// real library. The caller keeps ownership.
void setSndApi(SndApi* api);
