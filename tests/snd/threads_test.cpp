// Threads meeting in the library: syncs firing while streams are freed,
// removals and frees from inside callbacks, calls from several threads.
#include "platform/snd/snd.h"

#include "support.h"

#include <gtest/gtest.h>

namespace {

using namespace snd_test;
using namespace std::chrono_literals;

class SndThreads : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The library is set up once for the whole suite, and the recorder and station made here
        // are shared by every test. Each test makes and frees its own streams on the station's
        // default path.
        ASSERT_TRUE(SND_Init(-1, 128, 0, nullptr, nullptr));
        pacer = new Recorder; // small render blocks on the null sink
        // Titles change at every block: a sync every 60 ms or so.
        station =
            new Station({"--audio", tone_mp3(1000, 5), "--metaint", "1000", "--title-interval-ms",
                         "50", "--title", "Один", "--title", "Два", "--title", "Три"});
    }
    static void TearDownTestSuite() {
        // The station is stopped and deleted before the recorder, and both pointers go back to
        // null so nothing reaches a deleted object.
        delete station;
        station = nullptr;
        delete pacer;
        pacer = nullptr;
    }
    void SetUp() override {
        // These values are set again before every test, so a test that changes the timeout or the
        // playlist option does not pass its values on to the next one.
        SND_SetConfig(SND_CONFIG_NET_TIMEOUT, 5000);
        SND_SetConfig(SND_CONFIG_NET_PLAYLIST, 0);
    }
    static Station* station;
    static Recorder* pacer;
};
Station* SndThreads::station = nullptr;
Recorder* SndThreads::pacer = nullptr;

// The test thread and the library's callback thread both touch these fields, so each one is
// atomic. A test reads `late` at the end to show that no callback began after Free or RemoveSync
// had returned.
struct Watch {
    std::atomic<int> calls{0};
    std::atomic<bool> gone{false}; // set once Free/RemoveSync has returned
    std::atomic<int> late{0};      // callbacks after that
    std::atomic<uint32_t> sync{0};
};

void count_call(uint32_t, uint32_t, uint32_t, void* user) {
    // `gone` is read before `calls` is raised. A callback that was already running when `gone` was
    // set has passed this check, so only a callback that starts after the return counts as late.
    auto* w = static_cast<Watch*>(user);
    if (w->gone)
        ++w->late;
    ++w->calls;
    // Each callback lasts about 2 ms, so a free or removal made in the meantime is more likely to
    // overlap a callback that is still running.
    std::this_thread::sleep_for(2ms); // widen the window a free can meet
}

TEST_F(SndThreads, NoSyncRunsAfterFreeReturns) {
    // Each Watch is held through a unique_ptr, so its address stays the same as the vector grows.
    // The library keeps that address as the callback's user pointer until the end of the test,
    // when the late counts are checked.
    std::vector<std::unique_ptr<Watch>> watches;
    for (int round = 0; round < 6; ++round) {
        watches.push_back(std::make_unique<Watch>());
        Watch& w = *watches.back();
        uint32_t h = SND_StreamCreateURL(station->url().c_str(), 0, 0, nullptr, nullptr);
        ASSERT_NE(h, 0u) << SND_ErrorGetCode();
        ASSERT_NE(SND_ChannelSetSync(h, SND_SYNC_META | SND_SYNC_MIXTIME, 0, count_call, &w), 0u);
        ASSERT_TRUE(SND_ChannelPlay(h, false));
        // The free comes after a varying number of syncs: 2 + round % 3 gives 2, 3, 4, 2, 3, 4
        // over the six rounds.
        ASSERT_TRUE(wait_until([&] { return w.calls >= 2 + round % 3; }));
        // Free from another thread than the one that created the stream.
        std::thread([&] {
            EXPECT_TRUE(SND_StreamFree(h));
            // `gone` is set only after SND_StreamFree has returned. join() makes that happen
            // before the next round begins.
            w.gone = true;
        }).join();
    }
    // Give late callbacks of earlier rounds every chance: one more stream
    // runs through several title changes.
    Watch last;
    uint32_t h = SND_StreamCreateURL(station->url().c_str(), 0, 0, nullptr, nullptr);
    ASSERT_NE(h, 0u);
    SND_ChannelSetSync(h, SND_SYNC_META, 0, count_call, &last);
    SND_ChannelPlay(h, false);
    // With titles changing about every 60 ms, five calls take roughly 300 ms or more.
    ASSERT_TRUE(wait_until([&] { return last.calls >= 5; }));
    SND_StreamFree(h);
    for (auto& w : watches)
        EXPECT_EQ(w->late, 0);
}

TEST_F(SndThreads, NoSyncRunsAfterRemoveSyncReturns) {
    uint32_t h = SND_StreamCreateURL(station->url().c_str(), 0, 0, nullptr, nullptr);
    ASSERT_NE(h, 0u);
    Watch a, b;
    uint32_t sa = SND_ChannelSetSync(h, SND_SYNC_META, 0, count_call, &a);
    uint32_t sb = SND_ChannelSetSync(h, SND_SYNC_META, 0, count_call, &b);
    ASSERT_NE(sa, 0u);
    ASSERT_NE(sb, sa);
    SND_ChannelPlay(h, false);
    // Sync `a` is removed while `b` on the same stream keeps running.
    ASSERT_TRUE(wait_until([&] { return a.calls >= 2; }));
    ASSERT_TRUE(SND_ChannelRemoveSync(h, sa));
    a.gone = true;
    int b_then = b.calls;
    // Four more calls of `b` after the removal show that title changes went on happening, and each
    // of them would have reached `a` if it were still set.
    ASSERT_TRUE(wait_until([&] { return b.calls >= b_then + 4; }));
    EXPECT_EQ(a.late, 0);
    EXPECT_FALSE(SND_ChannelRemoveSync(h, sa)); // already gone
    EXPECT_EQ(SND_ErrorGetCode(), SND_ERROR_HANDLE);
    SND_StreamFree(h);
}

// A deadlock here does not hang the test: wait_until gives up after its 20 s default and the
// ASSERT fails.
TEST_F(SndThreads, RemoveSyncAndFreeFromInsideACallbackDoNotDeadlock) {
    struct Ctx {
        std::atomic<uint32_t> handle{0}, sync{0};
        std::atomic<int> calls{0};
        std::atomic<bool> freed{false};
    };
    // A sync that removes itself.
    Ctx self_remove;
    uint32_t h = SND_StreamCreateURL(station->url().c_str(), 0, 0, nullptr, nullptr);
    ASSERT_NE(h, 0u);
    self_remove.handle = h;
    self_remove.sync = SND_ChannelSetSync(
        h, SND_SYNC_META, 0,
        [](uint32_t sync, uint32_t channel, uint32_t, void* user) {
            auto* c = static_cast<Ctx*>(user);
            ++c->calls;
            // The sync removes itself, so it must run exactly once. The test checks this after
            // `other` has seen four title changes.
            EXPECT_TRUE(SND_ChannelRemoveSync(channel, sync));
        },
        &self_remove);
    Watch other;
    SND_ChannelSetSync(h, SND_SYNC_META, 0, count_call, &other);
    SND_ChannelPlay(h, false);
    // `other` reaching 4 shows that the callback thread kept running after the self-removal.
    ASSERT_TRUE(wait_until([&] { return other.calls >= 4; }));
    EXPECT_EQ(self_remove.calls, 1);
    SND_StreamFree(h);

    // A sync that frees its own stream.
    Ctx self_free;
    h = SND_StreamCreateURL(station->url().c_str(), 0, 0, nullptr, nullptr);
    ASSERT_NE(h, 0u);
    SND_ChannelSetSync(
        h, SND_SYNC_META, 0,
        [](uint32_t, uint32_t channel, uint32_t, void* user) {
            auto* c = static_cast<Ctx*>(user);
            ++c->calls;
            EXPECT_TRUE(SND_StreamFree(channel));
            // `freed` is set only after SND_StreamFree has returned from inside the callback.
            // Waiting on it therefore shows that the call came back.
            c->freed = true;
        },
        &self_free);
    SND_ChannelPlay(h, false);
    ASSERT_TRUE(wait_until([&] { return self_free.freed.load(); }));
    // `h` now names a freed stream. The query reports it as stopped and leaves SND_ERROR_HANDLE as
    // the error code. The count of 1 shows that no sync ran after the free.
    EXPECT_EQ(SND_ChannelIsActive(h), SND_ACTIVE_STOPPED);
    EXPECT_EQ(SND_ErrorGetCode(), SND_ERROR_HANDLE);
    EXPECT_EQ(self_free.calls, 1);
}

TEST_F(SndThreads, CallsFromSeveralThreadsAtOnce) {
    uint32_t h = SND_StreamCreateURL(station->url().c_str(), 0, 0, nullptr, nullptr);
    ASSERT_NE(h, 0u);
    Watch w;
    SND_ChannelSetSync(h, SND_SYNC_META, 0, count_call, &w);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // All four threads spin until `go` is set, so their calls begin together.
            while (!go)
                std::this_thread::yield();
            float fft[512];
            for (int i = 0; i < 300; ++i) {
                // Using (i + t) % 5 staggers the threads, so at any moment they mostly make
                // different calls. Only thread 0 ever stops the stream. A stop needs i % 20 == 1,
                // which forces i % 5 == 1, and then (i + t) % 5 == 1 holds only for t = 0. That
                // thread stops at i = 1, 21, 41 and so on, 15 times in all.
                switch ((i + t) % 5) {
                case 0:
                    SND_ChannelPlay(h, false);
                    break;
                case 1:
                    if (i % 20 == 1)
                        SND_ChannelStop(h);
                    break;
                case 2:
                    // The volume cycles through 0.0, 0.1, … 0.9.
                    SND_ChannelSetAttribute(h, SND_ATTRIB_VOL, float(i % 10) / 10.0f);
                    break;
                case 3:
                    // The tags may come back null. When they do not, they must still begin with
                    // the title field.
                    if (const char* text = SND_ChannelGetTags(h, SND_TAG_META)) {
                        EXPECT_TRUE(std::string(text).starts_with("StreamTitle='"));
                    }
                    break;
                case 4:
                    SND_ChannelIsActive(h);
                    SND_ChannelGetData(h, fft, SND_DATA_FFT1024 | SND_DATA_FFT_NOWINDOW);
                    break;
                }
                std::this_thread::sleep_for(1ms);
            }
        });
    }
    go = true;
    for (auto& t : threads)
        t.join();
    // The last call made may have been a stop, so the stream is started again and must reach the
    // playing state before it is freed.
    SND_ChannelPlay(h, false);
    EXPECT_TRUE(wait_until([&] { return SND_ChannelIsActive(h) == SND_ACTIVE_PLAYING; }));
    EXPECT_TRUE(SND_StreamFree(h));
}

} // namespace
