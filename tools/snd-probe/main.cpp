// snd-probe URL SECONDS: opens URL with the SND library alone, plays it to
// the default sink for SECONDS and reports what the library says:
//   open ok | open error N
//   meta <text>        for each metadata change, in order
//   active N           SND_ChannelIsActive at the end
// The stream is left playing when the process ends, as the player does.
// Environment: SND_PROBE_TIMEOUT_MS sets the open deadline;
// SND_PROBE_PLAYLISTS=0 turns playlist processing off (on by default).
#include "platform/snd/snd.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

std::mutex out_mutex;
std::condition_variable out_cv;
std::atomic<uint32_t> stream{0};
std::atomic<int> changes{0};

void print_meta(const char* text) {
    std::lock_guard lock(out_mutex);
    std::printf("meta %s\n", text ? text : "");
    std::fflush(stdout);
}

void on_meta(uint32_t, uint32_t channel, uint32_t, void*) {
    print_meta(SND_ChannelGetTags(channel, SND_TAG_META));
    ++changes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: snd-probe URL SECONDS\n");
        return 2;
    }
    char* end = nullptr;
    double seconds = std::strtod(argv[2], &end);
    if (!end || *end || !(seconds >= 0) || seconds > 86400) {
        std::fprintf(stderr, "snd-probe: SECONDS must be a number from 0 to 86400\n");
        return 2;
    }
    if (const char* t = std::getenv("SND_PROBE_TIMEOUT_MS"))
        SND_SetConfig(SND_CONFIG_NET_TIMEOUT, uint32_t(std::strtoul(t, nullptr, 10)));
    const char* pl = std::getenv("SND_PROBE_PLAYLISTS");
    SND_SetConfig(SND_CONFIG_NET_PLAYLIST, pl && std::strcmp(pl, "0") == 0 ? 0 : 1);

    if (!SND_Init(-1, 44100, 0, nullptr, nullptr)) {
        std::printf("open error %d\n", SND_ErrorGetCode());
        return 1;
    }
    SND_Start();
    uint32_t h = SND_StreamCreateURL(argv[1], 0, SND_STREAM_STATUS, nullptr, nullptr);
    if (!h) {
        std::printf("open error %d\n", SND_ErrorGetCode());
        return 1;
    }
    stream = h;
    std::printf("open ok\n");
    // The title read during the open is the current one; report it first.
    if (const char* first = SND_ChannelGetTags(h, SND_TAG_META))
        print_meta(first);
    SND_ChannelSetSync(h, SND_SYNC_META | SND_SYNC_MIXTIME, 0, on_meta, nullptr);
    SND_ChannelPlay(h, false);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    {
        std::lock_guard lock(out_mutex);
        std::printf("active %u\n", SND_ChannelIsActive(h));
        std::fflush(stdout);
    }
    // Leave the stream playing: the library must end cleanly with the process.
    return 0;
}
