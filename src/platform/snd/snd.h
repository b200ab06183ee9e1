// SND: the audio library the player calls. Plays internet radio streams
// (HTTP/HTTPS, Icecast and Shoutcast, playlists) through libcurl, libmpg123
// and PulseAudio, reports in-band metadata and offers an FFT of what is heard.
//
// Every function may be called from any thread. A failed call sets an error
// code for the calling thread, read with SND_ErrorGetCode. Handles are
// non-zero 32-bit values, never reused within a run; 0 means "no stream".
// This header includes nothing of the player: the library stands alone.
#pragma once

#include <cstdint>

// Error codes (SND_ErrorGetCode). The user sees them as "Ошибка № N".
constexpr int SND_OK = 0;
constexpr int SND_ERROR_INIT = 8;      // the library is not initialised
constexpr int SND_ERROR_DEVICE = 23;   // no sound server / output device
constexpr int SND_ERROR_HANDLE = 5;    // 0, unknown or freed handle
constexpr int SND_ERROR_FILEOPEN = 2;  // cannot connect, HTTP error, bad URL
constexpr int SND_ERROR_TIMEOUT = 40;  // the open deadline passed
constexpr int SND_ERROR_FORMAT = 41;   // the answer is not MP3/MP2 audio
constexpr int SND_ERROR_MEM = 1;       // out of memory
constexpr int SND_ERROR_ILLPARAM = 20; // an argument out of range
constexpr int SND_ERROR_NOTAVAIL = 37; // the data asked for is not there (no metadata yet)
constexpr int SND_ERROR_UNKNOWN = -1;  // anything else

// SND_SetConfig options.
constexpr uint32_t SND_CONFIG_NET_TIMEOUT = 11;  // open deadline, ms (default 5000)
constexpr uint32_t SND_CONFIG_NET_PLAYLIST = 21; // 1: follow .pls/.m3u playlists

// SND_SetConfigPtr options: texts, copied by the library. Set them before
// SND_Init; the library's own names stand until then.
constexpr uint32_t SND_CONFIG_NET_AGENT = 16;     // the User-Agent sent to servers
constexpr uint32_t SND_CONFIG_MIXER_NAME = 0x100; // the name the sound server's mixer shows

// SND_StreamCreateURL flags.
constexpr uint32_t SND_STREAM_STATUS = 0x800000; // header lines to the download callback

// SND_ChannelSetSync types.
constexpr uint32_t SND_SYNC_META = 4;
constexpr uint32_t SND_SYNC_MIXTIME = 0x40000000;

// SND_ChannelSetAttribute attributes.
constexpr uint32_t SND_ATTRIB_VOL = 2; // 0.0 .. 1.0

// SND_ChannelGetTags types.
constexpr uint32_t SND_TAG_META = 5; // the current in-band metadata text

// SND_ChannelIsActive results.
constexpr uint32_t SND_ACTIVE_STOPPED = 0;
constexpr uint32_t SND_ACTIVE_PLAYING = 1;
constexpr uint32_t SND_ACTIVE_STALLED = 2;
constexpr uint32_t SND_ACTIVE_PAUSED = 3;

// SND_ChannelGetData flags.
constexpr uint32_t SND_DATA_FFT1024 = 0x80000002; // 512 floats
constexpr uint32_t SND_DATA_FFT_NOWINDOW = 0x20;

// Download callback: audio blocks (length > 0), status text lines under
// SND_STREAM_STATUS (zero-terminated, length 0), and a null buffer each time
// a download ends (the server closed or dropped the connection).
using SND_DOWNLOADPROC = void(const void* buffer, uint32_t length, void* user);
// Sync callback: (sync handle, channel handle, data, user).
using SND_SYNCPROC = void(uint32_t sync, uint32_t channel, uint32_t data, void* user);

// device -1 = default sink; freq is accepted and ignored (each stream plays
// at its own rate); win and dsguid are unused.
bool SND_Init(int device, uint32_t freq, uint32_t flags, void* win, const void* dsguid);
bool SND_Start();
int SND_ErrorGetCode();
// Returns the new value, or (uint32_t)-1 for an unknown option.
uint32_t SND_SetConfig(uint32_t option, uint32_t value);
// False (SND_ERROR_ILLPARAM) for an unknown option or a null or empty text.
bool SND_SetConfigPtr(uint32_t option, const char* value);
// Blocks until the stream can play or has failed (open deadline). The stream
// is created stopped. Returns the handle or 0.
uint32_t SND_StreamCreateURL(const char* url, uint32_t offset, uint32_t flags,
                             SND_DOWNLOADPROC* proc, void* user);
bool SND_StreamFree(uint32_t handle);
uint32_t SND_ChannelSetSync(uint32_t handle, uint32_t type, uint64_t param, SND_SYNCPROC* proc,
                            void* user);
bool SND_ChannelRemoveSync(uint32_t handle, uint32_t sync);
bool SND_ChannelPlay(uint32_t handle, bool restart);
bool SND_ChannelStop(uint32_t handle);
bool SND_ChannelSetAttribute(uint32_t handle, uint32_t attrib, float value);
// The text stays valid until the next call on the same thread; null when
// no metadata has come.
const char* SND_ChannelGetTags(uint32_t handle, uint32_t tags);
uint32_t SND_ChannelIsActive(uint32_t handle);
// Returns the number of bytes written, or -1 on failure.
int32_t SND_ChannelGetData(uint32_t handle, void* buffer, uint32_t length);
