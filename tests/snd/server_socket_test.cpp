// The watch for the sound server's socket, on a real PulseAudio main loop
// and real folders: it calls when the socket comes, however it comes, and
// only then.
#include "platform/snd/server_socket.h"

#include "support.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <pulse/thread-mainloop.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace snd_test;

// A server's socket: bound (the file appears), then listening.
int bind_socket(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
                    ::listen(fd, 4) != 0)) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}

// The process's inotify watches include one on `folder` (the kernel lists
// each watch's inode in the descriptor's fdinfo).
bool watched(const fs::path& folder) {
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0)
        return false;
    char ino[32];
    std::snprintf(ino, sizeof ino, "ino:%lx ", static_cast<unsigned long>(st.st_ino));
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (fs::read_symlink(fd.path(), ec) != "anon_inode:inotify")
            continue;
        std::ifstream info("/proc/self/fdinfo/" + fd.path().filename().string());
        std::string all((std::istreambuf_iterator<char>(info)), std::istreambuf_iterator<char>());
        if (all.find(ino) != std::string::npos)
            return true;
    }
    return false;
}

// Makes `folder` and waits until the watch has stepped down to it.
void make_and_see_watched(const fs::path& folder) {
    fs::create_directory(folder);
    ASSERT_TRUE(wait_until([&] { return watched(folder); }))
        << "the watch did not step down to " << folder;
}

TEST(ServerSocket, AddressesThatAreALocalSocket) {
    EXPECT_EQ(snd::local_socket("unix:/run/user/1000/pulse/native"), "/run/user/1000/pulse/native");
    EXPECT_EQ(snd::local_socket("/tmp/x/native"), "/tmp/x/native");
    for (const char* other : {"tcp:localhost:4713", "tcp6:[::1]", "localhost", "unix:native",
                              "unix:/a/native tcp:host", ""})
        EXPECT_EQ(snd::local_socket(other), "") << other;
    EXPECT_EQ(snd::local_socket(nullptr), "");
}

struct WatchCase {
    const char* name;
    // Done to the world before the watch starts, with the socket's path.
    void (*before)(const fs::path& root);
    // Done once it watches; the socket is there at the end.
    void (*after)(const fs::path& root, int& server);
};

class ServerSocketWatch : public testing::TestWithParam<WatchCase> {};

TEST_P(ServerSocketWatch, CallsOnceTheSocketIsThere) {
    const fs::path root = scratch_dir() + "/watch-" + GetParam().name;
    fs::remove_all(root);
    fs::create_directories(root);
    const std::string path = (root / "run" / "pulse" / "native").string();
    GetParam().before(root);

    struct Calls {
        std::string path;
        std::atomic<int> made{0};
        std::atomic<int> without_socket{0};
    } calls{path};
    pa_threaded_mainloop* loop = pa_threaded_mainloop_new();
    ASSERT_NE(loop, nullptr);
    ASSERT_EQ(pa_threaded_mainloop_start(loop), 0);
    auto watch = std::make_unique<snd::SocketWatch>(
        pa_threaded_mainloop_get_api(loop), path,
        [](void* user) {
            auto* c = static_cast<Calls*>(user);
            ++c->made;
            if (!snd::socket_present(c->path))
                ++c->without_socket;
        },
        &calls);
    pa_threaded_mainloop_lock(loop);
    bool armed = watch->arm();
    pa_threaded_mainloop_unlock(loop);
    ASSERT_TRUE(armed);

    int server = -1;
    GetParam().after(root, server);
    EXPECT_TRUE(snd::socket_present(path));
    EXPECT_TRUE(wait_until([&] { return calls.made > 0; })) << "the socket's coming was missed";
    EXPECT_EQ(calls.without_socket, 0) << "called while the socket was not there";
    EXPECT_EQ(snd::socket_answers(path), server >= 0);

    pa_threaded_mainloop_lock(loop);
    watch.reset();
    pa_threaded_mainloop_unlock(loop);
    pa_threaded_mainloop_stop(loop);
    pa_threaded_mainloop_free(loop);
    if (server >= 0)
        ::close(server);
    fs::remove_all(root);
}

void made_run_pulse(const fs::path& root) {
    fs::create_directories(root / "run" / "pulse");
}
void nothing(const fs::path&) {}
void bind_native(const fs::path& root, int& server) {
    server = bind_socket((root / "run" / "pulse" / "native").string());
    ASSERT_GE(server, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ServerSocketWatch,
    testing::Values(WatchCase{"bound_in_its_folder", made_run_pulse, bind_native},
                    // Other names in the folder come and go first.
                    WatchCase{"after_other_names", made_run_pulse,
                              [](const fs::path& root, int& server) {
                                  fs::create_directory(root / "run" / "pulse" / "pid");
                                  fs::remove(root / "run" / "pulse" / "pid");
                                  bind_native(root, server);
                              }},
                    // The folders on the way are missing and made one after the other.
                    WatchCase{"folders_made_one_by_one", nothing,
                              [](const fs::path& root, int& server) {
                                  ASSERT_TRUE(watched(root));
                                  make_and_see_watched(root / "run");
                                  make_and_see_watched(root / "run" / "pulse");
                                  bind_native(root, server);
                              }},
                    // The socket's folder goes and comes again.
                    WatchCase{"its_folder_made_again", made_run_pulse,
                              [](const fs::path& root, int& server) {
                                  fs::remove_all(root / "run");
                                  ASSERT_TRUE(wait_until([&] { return watched(root); }));
                                  make_and_see_watched(root / "run");
                                  make_and_see_watched(root / "run" / "pulse");
                                  bind_native(root, server);
                              }},
                    // The socket's folders removed whole and made again, over and
                    // over: a folder can go between the watch's look and its watch.
                    WatchCase{"folders_removed_over_and_over", made_run_pulse,
                              [](const fs::path& root, int& server) {
                                  for (int i = 0; i < 300; ++i) {
                                      fs::remove_all(root / "run");
                                      fs::create_directories(root / "run" / "pulse");
                                  }
                                  bind_native(root, server);
                              }},
                    // Bound elsewhere and moved in (a socket left by a server that is
                    // gone: there, but nothing answers).
                    WatchCase{"moved_in", made_run_pulse,
                              [](const fs::path& root, int& server) {
                                  int bound = bind_socket((root / "elsewhere").string());
                                  ASSERT_GE(bound, 0);
                                  ::close(bound);
                                  fs::rename(root / "elsewhere", root / "run" / "pulse" / "native");
                                  server = -1;
                              }},
                    // A whole folder moved in, socket and all.
                    WatchCase{"folder_moved_in", nothing,
                              [](const fs::path& root, int& server) {
                                  fs::create_directories(root / "new" / "pulse");
                                  server =
                                      bind_socket((root / "new" / "pulse" / "native").string());
                                  ASSERT_GE(server, 0);
                                  fs::rename(root / "new", root / "run");
                              }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
