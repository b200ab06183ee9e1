// bench-split-shim: preloaded into the player (LD_PRELOAD) by pick-split, it
// notes when a pick reaches each step, with no timing code in the player
// itself: every HTTP request sent (the socket), every read from a socket
// that carried one (its size), every MP3 frame libmpg123 hands back (with
// its peak, so silent frames show), every sound-server stream connected and
// every write to one. Lines go to the file named by RADIO_VL_SPLIT_LOG as
// "EPOCH_MS THREAD EVENT VALUE".
#include <dlfcn.h>
#include <fcntl.h>
#include <mpg123.h>
#include <pulse/stream.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <sys/socket.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int logFd() {
    static int fd = [] {
        const char* path = std::getenv("RADIO_VL_SPLIT_LOG");
        return path ? ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }();
    return fd;
}

void note(const char* event, long value) {
    if (logFd() < 0)
        return;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    char line[96];
    int n = std::snprintf(line, sizeof line, "%.3f %ld %s %ld\n",
                          double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6,
                          long(syscall(SYS_gettid)), event, value);
    if (n > 0)
        (void)!::write(logFd(), line, size_t(n));
}

template <typename F> F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The socket of the latest HTTP request, and how far its answer has come:
// 0 before the end of the head, 1 before the first audio byte, 2 after.
std::atomic<int> requestFd{-1};
std::atomic<int> answered{0};

} // namespace

extern "C" {

ssize_t send(int fd, const void* buf, size_t len, int flags) {
    static auto real = next<ssize_t (*)(int, const void*, size_t, int)>("send");
    if (len >= 4 && std::memcmp(buf, "GET ", 4) == 0) {
        answered = 0;
        requestFd = fd;
        note("request", fd);
    }
    return real(fd, buf, len, flags);
}

ssize_t recv(int fd, void* buf, size_t len, int flags) {
    static auto real = next<ssize_t (*)(int, void*, size_t, int)>("recv");
    ssize_t n = real(fd, buf, len, flags);
    if (n <= 0 || fd != requestFd || answered == 2)
        return n;
    const char* data = static_cast<const char*>(buf);
    size_t audio = size_t(n);
    if (answered == 0) {
        const char* end = static_cast<const char*>(memmem(data, size_t(n), "\r\n\r\n", 4));
        if (!end)
            return n; // a head in several reads: its last one counts
        note("head", long(n));
        answered = 1;
        audio = size_t(n) - size_t(end + 4 - data);
    }
    if (audio > 0) {
        note("audio", long(audio));
        answered = 2;
    }
    return n;
}

int mpg123_decode_frame(mpg123_handle* mh, off_t* num, unsigned char** audio, size_t* bytes) {
    static auto real =
        next<int (*)(mpg123_handle*, off_t*, unsigned char**, size_t*)>("mpg123_decode_frame");
    int rc = real(mh, num, audio, bytes);
    if (rc == MPG123_OK && bytes && *bytes > 0 && audio && *audio) {
        const auto* pcm = reinterpret_cast<const short*>(*audio);
        long peak = 0;
        for (size_t i = 0; i < *bytes / sizeof(short); ++i)
            peak = pcm[i] < 0 ? (-long(pcm[i]) > peak ? -long(pcm[i]) : peak)
                              : (pcm[i] > peak ? pcm[i] : peak);
        note("frame", peak);
    }
    return rc;
}

int pa_stream_connect_playback(pa_stream* s, const char* dev, const pa_buffer_attr* attr,
                               pa_stream_flags_t flags, const pa_cvolume* volume,
                               pa_stream* sync_stream) {
    static auto real =
        next<int (*)(pa_stream*, const char*, const pa_buffer_attr*, pa_stream_flags_t,
                     const pa_cvolume*, pa_stream*)>("pa_stream_connect_playback");
    note("sink-connect", 0);
    return real(s, dev, attr, flags, volume, sync_stream);
}

int pa_stream_write(pa_stream* p, const void* data, size_t nbytes, pa_free_cb_t free_cb,
                    int64_t offset, pa_seek_mode_t seek) {
    static auto real =
        next<int (*)(pa_stream*, const void*, size_t, pa_free_cb_t, int64_t, pa_seek_mode_t)>(
            "pa_stream_write");
    note("sink-write", long(nbytes));
    return real(p, data, nbytes, free_cb, offset, seek);
}

} // extern "C"
