// A recording stand-in for the SND library: logs every call with its
// arguments, in order, as one line of text ("SND_ChannelPlay(7,false)"),
// returns scripted results and keeps the callbacks it was handed so a test
// can call them as the library's threads would. Tests may add their own
// lines (events they observe) to the same log to check the order of both.
#pragma once

#include "audio/snd_api.h"

#include <array>
#include <deque>
#include <optional>
#include <string>
#include <vector>

class FakeSnd : public SndApi {
public:
    // Installs itself as the library for the lifetime of the fake.
    FakeSnd() { setSndApi(this); }
    ~FakeSnd() override { setSndApi(nullptr); }

    // --- scripted results ---
    bool initResult = true;
    int errorCode = 0;
    std::deque<uint32_t> createResults; // handles to return, in order; empty: 0
    bool syncFails = false;             // else a fresh sync handle per call, from 100
    uint32_t activeResult = SND_ACTIVE_PLAYING;
    std::array<float, 512> fft{};
    int32_t getDataResult = 512 * 4;
    const char* tags = nullptr;

    // --- what was seen ---
    std::vector<std::string> log;
    float lastAttributeValue = -1.0f;
    SND_DOWNLOADPROC* downloadProc = nullptr;
    SND_SYNCPROC* syncProc = nullptr;
    void* downloadUser = nullptr;
    void* syncUser = nullptr;

    void note(const std::string& line) { log.push_back(line); }
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }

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
    // Not logged: a hold changes what ChannelGetTags answers, as in the real one.
    void HoldMeta(uint32_t handle, const std::string* text) override;

    // What ChannelGetTags(handle, SND_TAG_META) answers now, without a log line.
    const char* metaNow(uint32_t handle) const;
    uint32_t heldHandle = 0;
    std::optional<std::string> heldText;

private:
    uint32_t m_nextSync = 100;
};
