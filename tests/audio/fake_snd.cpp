// The recording SND: one log line per call.
#include "fake_snd.h"

#include <cstdio>
#include <cstring>

namespace {
// Uppercase hex with a 0x prefix, as in "0x800000"; 16 chars hold the prefix, at most 8 digits of
// a 32-bit value and the terminator.
std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
}
// Signed 64-bit, so error codes such as -1 keep their sign and a pointer cast to intptr_t prints
// whole.
std::string num(int64_t v) {
    return std::to_string(v);
}
const char* boolText(bool v) {
    return v ? "true" : "false";
}
} // namespace

// The window pointer is logged as a number and the GUID only as "ptr" or "null", so the expected
// line stays the same on every run; the result comes from initResult.
bool FakeSnd::Init(int device, uint32_t freq, uint32_t flags, void* win, const void* dsguid) {
    note("SND_Init(" + num(device) + "," + num(freq) + "," + num(flags) + "," +
         num(reinterpret_cast<intptr_t>(win)) + "," + (dsguid ? "ptr" : "null") + ")");
    return initResult;
}
bool FakeSnd::Start() {
    note("SND_Start()");
    return true;
}
int FakeSnd::ErrorGetCode() {
    note("SND_ErrorGetCode()");
    return errorCode;
}
uint32_t FakeSnd::SetConfig(uint32_t option, uint32_t value) {
    note("SND_SetConfig(" + num(option) + "," + num(value) + ")");
    return value;
}
// The callback and its user pointer are kept even when the open fails, so a test can still call
// them. Handles come from the front of createResults in order; an empty queue gives 0, which the
// caller sees as a failed open.
uint32_t FakeSnd::StreamCreateURL(const char* url, uint32_t offset, uint32_t flags,
                                  SND_DOWNLOADPROC* proc, void* user) {
    note("SND_StreamCreateURL(" + std::string(url ? url : "(null)") + "," + num(offset) + "," +
         hex(flags) + ")");
    downloadProc = proc;
    downloadUser = user;
    if (createResults.empty()) {
        return 0;
    }
    const uint32_t h = createResults.front();
    createResults.pop_front();
    return h;
}
// Here and in the other channel calls, handle 0 answers false, the same as a failed call.
bool FakeSnd::StreamFree(uint32_t handle) {
    note("SND_StreamFree(" + num(handle) + ")");
    return handle != 0;
}
uint32_t FakeSnd::ChannelSetSync(uint32_t handle, uint32_t type, uint64_t param, SND_SYNCPROC* proc,
                                 void* user) {
    // With syncFails set the answer is 0 and the counter does not move; otherwise handles are 100,
    // 101, ... per call. Each call replaces the kept proc and user.
    const uint32_t sync = syncFails ? 0 : m_nextSync++;
    note("SND_ChannelSetSync(" + num(handle) + "," + hex(type) + "," +
         num(static_cast<int64_t>(param)) + ")=" + num(sync));
    syncProc = proc;
    syncUser = user;
    return sync;
}
bool FakeSnd::ChannelRemoveSync(uint32_t handle, uint32_t sync) {
    note("SND_ChannelRemoveSync(" + num(handle) + "," + num(sync) + ")");
    return handle != 0;
}
bool FakeSnd::ChannelPlay(uint32_t handle, bool restart) {
    note("SND_ChannelPlay(" + num(handle) + "," + boolText(restart) + ")");
    return handle != 0;
}
bool FakeSnd::ChannelStop(uint32_t handle) {
    note("SND_ChannelStop(" + num(handle) + ")");
    return handle != 0;
}
bool FakeSnd::ChannelSetAttribute(uint32_t handle, uint32_t attrib, float value) {
    char text[32];
    // %g prints 0.5 as "0.5" and 1.0 as "1", which keeps the expected log lines short.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    note("SND_ChannelSetAttribute(" + num(handle) + "," + num(attrib) + "," + text + ")");
    lastAttributeValue = value;
    return handle != 0;
}
const char* FakeSnd::ChannelGetTags(uint32_t handle, uint32_t type) {
    note("SND_ChannelGetTags(" + num(handle) + "," + num(type) + ")");
    // Only the metadata type goes through metaNow, so a hold affects only that type; any other
    // type answers the scripted tags buffer.
    return type == SND_TAG_META ? metaNow(handle) : tags;
}
void FakeSnd::HoldMeta(uint32_t handle, const std::string* text) {
    heldHandle = handle;
    // The text is copied into the optional, so the caller's string may end before the hold does; a
    // null text holds a null answer.
    heldText = text ? std::optional<std::string>(*text) : std::nullopt;
}
const char* FakeSnd::metaNow(uint32_t handle) const {
    // Handle 0 never matches, so a hold on 0 is the same as no hold. Example: after HoldMeta(7,
    // "A"), metaNow(7) gives "A" and metaNow(9) gives tags.
    if (handle != 0 && handle == heldHandle)
        return heldText ? heldText->c_str() : nullptr;
    return tags;
}
uint32_t FakeSnd::ChannelIsActive(uint32_t handle) {
    note("SND_ChannelIsActive(" + num(handle) + ")");
    return activeResult;
}
int32_t FakeSnd::ChannelGetData(uint32_t handle, void* buffer, uint32_t length) {
    note("SND_ChannelGetData(" + num(handle) + "," + hex(length) + ")");
    // The buffer is filled with all 512 scripted fft values; length is only logged, and the return
    // value comes from getDataResult.
    std::memcpy(buffer, fft.data(), sizeof(float) * fft.size());
    return getDataResult;
}
