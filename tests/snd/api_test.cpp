// Entry-point contracts that need no stream: initialisation, handles, the
// per-thread error code and argument checks.
#include "platform/snd/snd.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

class SndApi : public testing::Test {
protected:
    // The "threadsafe" style runs each death test in a freshly started copy of the test binary, so
    // the child begins with a library that no other test has initialised.
    static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(SndApi, EverythingIsRefusedBeforeInit) {
    // The block runs in the child; std::_Exit skips destructors and exit handlers, and code 0
    // means every check in the chain held.
    EXPECT_EXIT(
        {
            bool ok = SND_StreamCreateURL("http://127.0.0.1:1/", 0, 0, nullptr, nullptr) == 0 &&
                      SND_ErrorGetCode() == SND_ERROR_INIT && !SND_Start() &&
                      SND_ErrorGetCode() == SND_ERROR_INIT && !SND_ChannelPlay(1, false) &&
                      SND_ErrorGetCode() == SND_ERROR_INIT;
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// PULSE_SERVER points at a socket that does not exist, so Init finds no sound server; the failed
// Init then leaves the library refusing with the init code.
TEST_F(SndApi, InitWithoutASoundServerFailsWithTheDeviceCode) {
    EXPECT_EXIT(
        {
            setenv("PULSE_SERVER", "unix:/nonexistent/radio-vl/native", 1);
            bool ok = !SND_Init(-1, 128, 0, nullptr, nullptr) &&
                      SND_ErrorGetCode() == SND_ERROR_DEVICE &&
                      SND_StreamCreateURL("http://127.0.0.1:1/", 0, 0, nullptr, nullptr) == 0 &&
                      SND_ErrorGetCode() == SND_ERROR_INIT;
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// The kernel accepts connections on a listening socket, so the client's connect succeeds and Init
// must give up by waiting for a reply that never comes.
TEST_F(SndApi, InitWithASoundServerThatNeverAnswersFailsWithinItsDeadline) {
    EXPECT_EXIT(
        {
            // A socket that takes connections (the kernel does, unasked)
            // and never says a word.
            std::string path = "/tmp/radio-vl-mute-" + std::to_string(getpid());
            int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
            ::unlink(path.c_str());
            if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
                ::listen(fd, 4) != 0)
                std::_Exit(2);
            setenv("PULSE_SERVER", ("unix:" + path).c_str(), 1);
            auto start = std::chrono::steady_clock::now();
            bool ok = !SND_Init(-1, 128, 0, nullptr, nullptr) &&
                      SND_ErrorGetCode() == SND_ERROR_DEVICE;
            // Not a speed figure: start-up must not hang on a mute server.
            ok = ok && std::chrono::steady_clock::now() - start < std::chrono::seconds(8);
            ::unlink(path.c_str());
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Device -1 takes the default device; a later Init with a different rate still succeeds, while
// device 7 fails with the device code.
TEST_F(SndApi, InitTakesTheDefaultDeviceAndIgnoresTheRate) {
    ASSERT_TRUE(SND_Init(-1, 128, 0, nullptr, nullptr)) << SND_ErrorGetCode();
    EXPECT_EQ(SND_ErrorGetCode(), SND_OK);
    EXPECT_TRUE(SND_Start());
    EXPECT_TRUE(SND_Init(-1, 44100, 0, nullptr, nullptr)); // a second call is harmless
    EXPECT_FALSE(SND_Init(7, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(SND_ErrorGetCode(), SND_ERROR_DEVICE);
}

// Handle 0 and an unknown value are both checked against every channel entry point.
TEST_F(SndApi, HandleZeroAndUnknownHandlesAreRefused) {
    ASSERT_TRUE(SND_Init(-1, 128, 0, nullptr, nullptr));
    float fft[512];
    for (uint32_t h : {0u, 0xDEADBEEFu}) {
        SCOPED_TRACE(h);
        EXPECT_FALSE(SND_ChannelPlay(h, false));
        EXPECT_EQ(SND_ErrorGetCode(), SND_ERROR_HANDLE);
        EXPECT_FALSE(SND_ChannelStop(h));
        EXPECT_FALSE(SND_StreamFree(h));
        EXPECT_FALSE(SND_ChannelSetAttribute(h, SND_ATTRIB_VOL, 0.5f));
        EXPECT_EQ(SND_ChannelGetTags(h, SND_TAG_META), nullptr);
        // An unknown handle reads as stopped instead of giving a separate error value.
        EXPECT_EQ(SND_ChannelIsActive(h), SND_ACTIVE_STOPPED);
        EXPECT_EQ(SND_ChannelGetData(h, fft, SND_DATA_FFT1024 | SND_DATA_FFT_NOWINDOW), -1);
        EXPECT_EQ(SND_ChannelSetSync(
                      h, SND_SYNC_META, 0, [](uint32_t, uint32_t, uint32_t, void*) {}, nullptr),
                  0u);
        EXPECT_FALSE(SND_ChannelRemoveSync(h, 1));
        // After the whole sequence the code is still the handle error, set again by the last
        // refused call.
        EXPECT_EQ(SND_ErrorGetCode(), SND_ERROR_HANDLE);
    }
}

// The error code belongs to each thread: a failure on one thread leaves another's code as it was.
TEST_F(SndApi, ErrorCodesBelongToTheCallingThread) {
    ASSERT_TRUE(SND_Init(-1, 128, 0, nullptr, nullptr));
    EXPECT_FALSE(SND_ChannelPlay(0, false));
    std::thread([] {
        // An unknown option returns -1 and sets the illegal-parameter code in this thread only.
        EXPECT_EQ(SND_SetConfig(12345, 1), uint32_t(-1));
        EXPECT_EQ(SND_ErrorGetCode(), SND_ERROR_ILLPARAM);
    }).join();
    EXPECT_EQ(SND_ErrorGetCode(), SND_ERROR_HANDLE);
    // A thread that has made no call yet reads SND_OK.
    std::thread([] { EXPECT_EQ(SND_ErrorGetCode(), SND_OK); }).join();
}

TEST_F(SndApi, ConfigOptions) {
    // A successful SetConfig returns the value just set.
    EXPECT_EQ(SND_SetConfig(SND_CONFIG_NET_PLAYLIST, 1), 1u);
    EXPECT_EQ(SND_ErrorGetCode(), SND_OK);
    EXPECT_EQ(SND_SetConfig(SND_CONFIG_NET_PLAYLIST, 0), 0u);
    EXPECT_EQ(SND_SetConfig(SND_CONFIG_NET_TIMEOUT, 5000), 5000u);
    // A network timeout of 0 is refused with -1 and the illegal-parameter code.
    EXPECT_EQ(SND_SetConfig(SND_CONFIG_NET_TIMEOUT, 0), uint32_t(-1));
    EXPECT_EQ(SND_ErrorGetCode(), SND_ERROR_ILLPARAM);
}

} // namespace
