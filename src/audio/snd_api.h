// The one door through which the audio elements reach the SND library. Each
// of the fourteen library functions the player uses is a virtual method, so
// a test can install a recorder and check the exact calls, their arguments
// and their order. By default every call goes straight to the real library.
//
// GUI thread only: the accessor and the setter are plain settings, and no
// library callback of ours calls the library back.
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

    // Library thread, inside a metadata sync: copies the text the change
    // carried (the stream's metadata at that moment) so that the title run
    // for this very change shows it, however late the GUI thread gets to
    // it. False when there is none or the implementation cannot tell.
    virtual bool MetaSnapshot(uint32_t, std::string&) { return false; }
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

// GUI thread: while a title run for one metadata change is going, the real
// library's metadata of that stream reads as the text that change carried
// (null text: none). holdMeta(0, ...) ends the hold.
void holdMeta(uint32_t handle, const std::string* text);
