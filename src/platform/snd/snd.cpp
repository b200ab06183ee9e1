// The entry points: argument checks, the handle table and the
// per-thread error code, in front of the Channel objects that do the work.
//
// The library state lives in one object that is created on first use and
// never destroyed: streams left playing at process exit keep running on
// their threads while static destructors run, and must find it intact.
#include "platform/snd/snd.h"

#include "platform/snd/channel.h"
#include "platform/snd/identity.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

namespace {

using snd::Channel;

// The mutex guards pulse, channels and next_handle. The counters and settings are atomics, so
// SND_SetConfig and SND_ChannelSetSync touch them without taking it.
struct Library {
    std::mutex mutex;
    snd::PulseContext* pulse{nullptr}; // set once by SND_Init, never freed
    std::unordered_map<uint32_t, std::shared_ptr<Channel>> channels;
    uint32_t next_handle{1};
    std::atomic<uint32_t> next_sync{1};
    std::atomic<uint32_t> net_timeout_ms{5000};
    std::atomic<uint32_t> playlists{0};
};

// A function-local static is initialised once even when several threads make the first call
// together. All of them get the same heap object, which is deliberately never deleted.
Library& library() {
    static Library* lib = new Library;
    return *lib;
}

// Each entry point leaves its own outcome here, SND_OK on success, so SND_ErrorGetCode reports the
// calling thread's last call only.
thread_local int t_error = SND_OK;

// T is deduced from `result`. A caller returning a pointer must therefore pass a typed null, as
// SND_ChannelGetTags does with static_cast.
template <typename T> T fail(int code, T result) {
    t_error = code;
    return result;
}

// Returns a copy of the shared_ptr, so the channel outlives the lock even if SND_StreamFree erases
// it meanwhile. A miss is reported as SND_ERROR_INIT before SND_Init succeeded, otherwise as
// SND_ERROR_HANDLE. Success leaves t_error for the caller to set.
std::shared_ptr<Channel> find_channel(uint32_t handle) {
    Library& lib = library();
    std::lock_guard lock(lib.mutex);
    auto it = lib.channels.find(handle);
    if (it == lib.channels.end()) {
        t_error = lib.pulse ? SND_ERROR_HANDLE : SND_ERROR_INIT;
        return nullptr;
    }
    return it->second;
}

} // namespace

// Only device -1 or 1 is accepted, and the other arguments are ignored. Connecting under the mutex
// means concurrent calls make one context, and later calls reuse it.
bool SND_Init(int device, uint32_t, uint32_t, void*, const void*) {
    if (device != -1 && device != 1)
        return fail(SND_ERROR_DEVICE, false);
    Library& lib = library();
    std::lock_guard lock(lib.mutex);
    if (!lib.pulse)
        lib.pulse = snd::PulseContext::connect();
    if (!lib.pulse)
        return fail(SND_ERROR_DEVICE, false);
    t_error = SND_OK;
    return true;
}

bool SND_Start() {
    Library& lib = library();
    std::lock_guard lock(lib.mutex);
    if (!lib.pulse)
        return fail(SND_ERROR_INIT, false);
    t_error = SND_OK;
    return true;
}

int SND_ErrorGetCode() {
    return t_error;
}

// Settings are only read when a stream is created, so a change affects later streams only. Success
// returns the value; failure returns 0xFFFFFFFF. The playlist option takes just 0 or 1.
uint32_t SND_SetConfig(uint32_t option, uint32_t value) {
    Library& lib = library();
    switch (option) {
    case SND_CONFIG_NET_TIMEOUT:
        if (value == 0)
            return fail(SND_ERROR_ILLPARAM, uint32_t(-1));
        lib.net_timeout_ms = value;
        break;
    case SND_CONFIG_NET_PLAYLIST:
        if (value > 1)
            return fail(SND_ERROR_ILLPARAM, uint32_t(-1));
        lib.playlists = value;
        break;
    default:
        return fail(SND_ERROR_ILLPARAM, uint32_t(-1));
    }
    t_error = SND_OK;
    return value;
}

bool SND_SetConfigPtr(uint32_t option, const char* value) {
    if (value == nullptr || *value == '\0')
        return fail(SND_ERROR_ILLPARAM, false);
    switch (option) {
    case SND_CONFIG_NET_AGENT:
        snd::set_user_agent(value);
        break;
    case SND_CONFIG_MIXER_NAME:
        snd::set_mixer_name(value);
        break;
    default:
        return fail(SND_ERROR_ILLPARAM, false);
    }
    t_error = SND_OK;
    return true;
}

// The handle is taken and the channel made under the lock. The lock is then dropped for open,
// which may wait on the network up to the timeout. The channel joins the table only after a
// successful open, so until then find_channel cannot see it. A failed open discards the channel,
// and its handle number is skipped.
uint32_t SND_StreamCreateURL(const char* url, uint32_t offset, uint32_t flags,
                             SND_DOWNLOADPROC* proc, void* user) {
    Library& lib = library();
    uint32_t handle;
    std::shared_ptr<Channel> channel;
    {
        std::lock_guard lock(lib.mutex);
        if (!lib.pulse)
            return fail(SND_ERROR_INIT, 0u);
        if (offset != 0)
            return fail(SND_ERROR_ILLPARAM, 0u);
        handle = lib.next_handle++;
        // Handle 0 means failure, so after 0xFFFFFFFF the counter wraps past 0 to 1.
        if (lib.next_handle == 0)
            lib.next_handle = 1;
        try {
            channel = std::make_shared<Channel>(handle, *lib.pulse, flags, proc, user);
        } catch (const std::bad_alloc&) {
            return fail(SND_ERROR_MEM, 0u);
        }
    }
    snd::OpenConfig config;
    config.timeout_ms = lib.net_timeout_ms;
    config.playlists = lib.playlists != 0;
    int result = channel->open(url ? url : "", config);
    if (result != SND_OK)
        return fail(result, 0u);
    {
        std::lock_guard lock(lib.mutex);
        lib.channels.emplace(handle, channel);
    }
    t_error = SND_OK;
    return handle;
}

// The entry is removed under the lock, but free() runs outside it. Other threads still holding a
// copy from find_channel keep the object alive until they finish.
bool SND_StreamFree(uint32_t handle) {
    Library& lib = library();
    std::shared_ptr<Channel> channel;
    {
        std::lock_guard lock(lib.mutex);
        auto it = lib.channels.find(handle);
        if (it == lib.channels.end())
            return fail(lib.pulse ? SND_ERROR_HANDLE : SND_ERROR_INIT, false);
        channel = std::move(it->second);
        lib.channels.erase(it);
    }
    channel->free();
    t_error = SND_OK;
    return true;
}

uint32_t SND_ChannelSetSync(uint32_t handle, uint32_t type, uint64_t, SND_SYNCPROC* proc,
                            void* user) {
    auto channel = find_channel(handle);
    if (!channel)
        return 0;
    // Only SND_SYNC_META is accepted, optionally with the SND_SYNC_MIXTIME bit. The 64-bit
    // parameter is ignored.
    if ((type & ~SND_SYNC_MIXTIME) != SND_SYNC_META || !proc)
        return fail(SND_ERROR_ILLPARAM, 0u);
    // The id is drawn before add_sync, so a refused sync leaves a gap in the ids.
    uint32_t id = library().next_sync++;
    if (!channel->add_sync(id, proc, user))
        return fail(SND_ERROR_HANDLE, 0u);
    t_error = SND_OK;
    return id;
}

bool SND_ChannelRemoveSync(uint32_t handle, uint32_t sync) {
    auto channel = find_channel(handle);
    if (!channel)
        return false;
    if (!channel->remove_sync(sync))
        return fail(SND_ERROR_HANDLE, false);
    t_error = SND_OK;
    return true;
}

// The flag argument is ignored.
bool SND_ChannelPlay(uint32_t handle, bool) {
    auto channel = find_channel(handle);
    if (!channel)
        return false;
    channel->play();
    t_error = SND_OK;
    return true;
}

bool SND_ChannelStop(uint32_t handle) {
    auto channel = find_channel(handle);
    if (!channel)
        return false;
    channel->stop();
    t_error = SND_OK;
    return true;
}

bool SND_ChannelSetAttribute(uint32_t handle, uint32_t attrib, float value) {
    auto channel = find_channel(handle);
    if (!channel)
        return false;
    // NaN is rejected up front because std::clamp would pass it through unchanged. Other values
    // are limited, e.g. 1.5 becomes 1.0 and -2 becomes 0.
    if (attrib != SND_ATTRIB_VOL || std::isnan(value))
        return fail(SND_ERROR_ILLPARAM, false);
    channel->set_volume(std::clamp(value, 0.0f, 1.0f));
    t_error = SND_OK;
    return true;
}

const char* SND_ChannelGetTags(uint32_t handle, uint32_t tags) {
    // Each thread gets its own copy, valid until its next call.
    thread_local std::string t_tags;
    auto channel = find_channel(handle);
    if (!channel)
        return nullptr;
    if (tags != SND_TAG_META)
        return fail(SND_ERROR_ILLPARAM, static_cast<const char*>(nullptr));
    std::string text;
    if (!channel->meta(text))
        return fail(SND_ERROR_NOTAVAIL, static_cast<const char*>(nullptr));
    t_tags = std::move(text);
    t_error = SND_OK;
    return t_tags.c_str();
}

// An unknown handle reads as stopped, with t_error set by find_channel.
uint32_t SND_ChannelIsActive(uint32_t handle) {
    auto channel = find_channel(handle);
    if (!channel)
        return SND_ACTIVE_STOPPED;
    t_error = SND_OK;
    return channel->activity();
}

int32_t SND_ChannelGetData(uint32_t handle, void* buffer, uint32_t length) {
    auto channel = find_channel(handle);
    if (!channel)
        return -1;
    // `length` must be SND_DATA_FFT1024, optionally with SND_DATA_FFT_NOWINDOW. The window is
    // applied only when that flag is absent. The return value is the byte count written, bins
    // times sizeof(float), which the buffer must hold.
    if ((length & ~SND_DATA_FFT_NOWINDOW) != SND_DATA_FFT1024 || !buffer)
        return fail(SND_ERROR_ILLPARAM, -1);
    channel->spectrum(static_cast<float*>(buffer), (length & SND_DATA_FFT_NOWINDOW) == 0);
    t_error = SND_OK;
    return int32_t(snd::Fft1024::bins * sizeof(float));
}
