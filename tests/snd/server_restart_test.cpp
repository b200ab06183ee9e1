// The sound server restarted under a stream (the world's own servers,
// stopped by their process ids and started again with the same files, as a
// desktop's restart does): a playing stream is heard again once the server
// is back, a stopped one stays silent, and calls made meanwhile take effect
// on its return.
#include "platform/snd/snd.h"

#include "support.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace snd_test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What a full-scale tone_mp3 (volume 0.5) peaks at when played at full volume.
constexpr int full_peak = 16384;

// How many times the library's sound-server thread has gone to sleep so far
// (each sleep follows a wake-up); -1 when there is no such thread.
long sound_thread_sleeps() {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name != "snd-pulse")
            continue;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("voluntary_ctxt_switches:"))
                return std::stol(line.substr(line.find(':') + 1));
    }
    return -1;
}

class SndServerRestart : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(SND_Init(-1, 128, 0, nullptr, nullptr)); }
    void SetUp() override {
        if (!std::getenv("RADIO_VL_WORLD") || !std::getenv("RADIO_VL_SOUND_SERVER"))
            GTEST_SKIP() << "needs the test world's sound server";
        SND_SetConfig(SND_CONFIG_NET_TIMEOUT, 5000);
        m_rec = std::make_unique<Recorder>();
    }
    void TearDown() override {
        for (uint32_t h : m_handles)
            SND_StreamFree(h);
    }
    uint32_t open(const std::string& url) {
        uint32_t h = SND_StreamCreateURL(url.c_str(), 0, 0, nullptr, nullptr);
        if (h)
            m_handles.push_back(h);
        return h;
    }
    // Stops, starts or restarts the world's sound server; a recorder of
    // the old server ends with it, so a new one starts once it is back.
    void sound_server(const std::string& action) {
        if (action != "start")
            m_rec.reset();
        std::string out;
        ASSERT_EQ(
            run_command({SOURCE_DIR "/scripts/with-test-world", "--sound-server", action}, &out), 0)
            << out;
        if (action != "stop") {
            m_back = Clock::now();
            m_rec = std::make_unique<Recorder>();
            ASSERT_TRUE(m_rec->ok());
        }
    }
    // Opens `url` and plays it until it is heard; 0 when that failed.
    uint32_t play_until_heard(const std::string& url, float volume = 1.0f) {
        uint32_t h = open(url);
        EXPECT_NE(h, 0u) << SND_ErrorGetCode();
        if (!h || !SND_ChannelSetAttribute(h, SND_ATTRIB_VOL, volume) || !SND_ChannelPlay(h, false))
            return 0;
        if (first_loud_from(0) == std::string::npos) {
            ADD_FAILURE() << "not heard before the server went";
            return 0;
        }
        return h;
    }
    // How long after the server's return a stream of ours was on it.
    void time_stream_back() {
        wait_until(
            [&] {
                std::string out;
                run_command({"pactl", "list", "short", "sink-inputs"}, &out);
                return !out.empty();
            },
            10s);
        m_stream_back =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_back);
    }
    // A recording of the server is under way (none when the world could
    // not start the server again).
    bool recording() {
        if (!m_rec)
            ADD_FAILURE() << "nothing is recorded: the sound server did not come back";
        return m_rec != nullptr;
    }
    // The first frame from `from` on louder than the threshold, waiting for
    // it at most `bound`; npos when none came.
    size_t first_loud_from(size_t from, std::chrono::milliseconds bound = 10s) {
        size_t found = std::string::npos;
        if (!recording())
            return found;
        wait_until(
            [&] {
                size_t have = m_rec->frames();
                if (have <= from)
                    return false;
                size_t at = first_loud(m_rec->left(from, have - from));
                if (at != std::string::npos)
                    found = from + at;
                return found != std::string::npos;
            },
            bound);
        return found;
    }
    // The stream is heard (again): its pitch and its peak over the half
    // second after the first sound.
    void expect_heard(double freq, int peak, const char* when) {
        size_t first = first_loud_from(0);
        ASSERT_NE(first, std::string::npos) << "nothing heard " << when;
        auto after_return =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_rec->time_of(first) - m_back);
        // An idle null sink (PulseAudio's, just loaded) renders its first
        // two seconds as one block: the recording then starts late, and
        // only the time our stream was back on the server tells.
        auto recording =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_rec->time_of(0) - m_back);
        std::printf("heard %lld ms after the server's return (%s); recording from %lld ms; "
                    "stream on the server after %lld ms\n",
                    static_cast<long long>(after_return.count()), when,
                    static_cast<long long>(recording.count()),
                    static_cast<long long>(m_stream_back.count()));
        std::vector<int16_t> heard = m_rec->left(first + rate / 10, rate / 2);
        EXPECT_NEAR(frequency_of(heard), freq, freq / 100) << when;
        EXPECT_NEAR(peak_of(heard), peak, peak / 6) << when;
    }
    void expect_silent_for(std::chrono::seconds span, const char* when) {
        if (!recording())
            return;
        size_t mark = m_rec->frames();
        std::vector<int16_t> heard = m_rec->left(mark, size_t(span.count()) * rate);
        ASSERT_GE(heard.size(), size_t(span.count()) * rate / 2) << "the recording stopped";
        EXPECT_LT(peak_of(heard), 1000) << when;
    }

    std::unique_ptr<Recorder> m_rec;
    Clock::time_point m_back{};
    std::chrono::milliseconds m_stream_back{-1};
    std::vector<uint32_t> m_handles;
};

// The world itself: after a restart a known client is heard at once.
TEST_F(SndServerRestart, AKnownClientIsHeardAfterTheServerIsBack) {
    const std::string wav = scratch_dir() + "/known-client.wav";
    ASSERT_EQ(run_command({"sox", "-q", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth",
                           "2", "sine", "700", "vol", "0.5"}),
              0);
    sound_server("restart");
    // The recording is under way before the tone starts, or only its end
    // would be caught.
    ASSERT_TRUE(recording());
    ASSERT_TRUE(wait_until([&] { return m_rec->frames() > 0; })) << "nothing recorded";
    // paplay writes at the server's pace.
    std::thread player([&] { run_command({"paplay", wav}); });
    size_t first = first_loud_from(0);
    player.join();
    ASSERT_NE(first, std::string::npos) << "paplay was not heard after the restart";
    EXPECT_NEAR(frequency_of(m_rec->left(first + rate / 10, rate / 2)), 700.0, 7.0);
}

struct PlayingCase {
    const char* name;
    int restarts;
};

class SndServerRestartWhilePlaying : public SndServerRestart,
                                     public testing::WithParamInterface<PlayingCase> {};

TEST_P(SndServerRestartWhilePlaying, IsHeardAgainAtTheSlidersVolumeWithNoPress) {
    Station station({"--audio", tone_mp3(1000, 5)});
    uint32_t h = play_until_heard(station.url(), 0.5f);
    ASSERT_NE(h, 0u);
    for (int i = 0; i < GetParam().restarts; ++i)
        sound_server("restart");
    time_stream_back();
    expect_heard(1000.0, full_peak / 2, GetParam().name);
    EXPECT_EQ(SND_ChannelIsActive(h), SND_ACTIVE_PLAYING);
}

INSTANTIATE_TEST_SUITE_P(Restarts, SndServerRestartWhilePlaying,
                         testing::Values(PlayingCase{"once", 1}, PlayingCase{"twice", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SndServerRestart, AStoppedStreamStaysSilentAndPlaysOnStart) {
    Station station({"--audio", tone_mp3(1000, 5)});
    uint32_t h = play_until_heard(station.url());
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(SND_ChannelStop(h));
    sound_server("restart");
    expect_silent_for(3s, "stopped across the restart");
    ASSERT_TRUE(SND_ChannelPlay(h, false));
    expect_heard(1000.0, full_peak, "Start after the restart");
}

// While the server is away the network goes on: titles keep coming, the
// spectrum rests, every call answers; Stop, Play, the volume and an open
// made then take effect on its return, in the order they were made.
TEST_F(SndServerRestart, CallsMadeWhileTheServerIsAwayTakeEffectOnItsReturn) {
    Station first(
        {"--audio", tone_mp3(1000, 5), "--title", "First {n}", "--title-interval-ms", "400"});
    Station second({"--audio", tone_mp3(1500, 5)});
    uint32_t h = open(first.url());
    ASSERT_NE(h, 0u) << SND_ErrorGetCode();
    std::atomic<int> titles{0};
    ASSERT_NE(SND_ChannelSetSync(
                  h, SND_SYNC_META | SND_SYNC_MIXTIME, 0,
                  [](uint32_t, uint32_t, uint32_t, void* user) {
                      ++*static_cast<std::atomic<int>*>(user);
                  },
                  &titles),
              0u);
    ASSERT_TRUE(SND_ChannelPlay(h, false));
    ASSERT_NE(first_loud_from(0), std::string::npos) << "not heard before the server went";

    sound_server("stop");
    int before = titles;
    EXPECT_TRUE(wait_until([&] { return titles >= before + 3; }))
        << "titles stopped coming while the server was away";
    float bins[512];
    ASSERT_EQ(SND_ChannelGetData(h, bins, SND_DATA_FFT1024 | SND_DATA_FFT_NOWINDOW), 2048);
    EXPECT_EQ(*std::max_element(bins, bins + 512), 0.0f) << "the spectrum moves with nothing heard";
    EXPECT_EQ(SND_ChannelIsActive(h), SND_ACTIVE_PLAYING);
    // The first stream ends stopped (a Stop last, after a Play); the one
    // opened meanwhile plays at half volume: only that is heard.
    EXPECT_TRUE(SND_ChannelStop(h));
    EXPECT_TRUE(SND_ChannelPlay(h, false));
    EXPECT_TRUE(SND_ChannelSetAttribute(h, SND_ATTRIB_VOL, 0.25f));
    EXPECT_TRUE(SND_ChannelStop(h));
    uint32_t next = open(second.url());
    ASSERT_NE(next, 0u) << "an open failed while the server was away: " << SND_ErrorGetCode();
    EXPECT_TRUE(SND_ChannelPlay(next, false));
    EXPECT_TRUE(SND_ChannelSetAttribute(next, SND_ATTRIB_VOL, 0.1f));
    EXPECT_TRUE(SND_ChannelSetAttribute(next, SND_ATTRIB_VOL, 0.5f));

    sound_server("start");
    time_stream_back();
    expect_heard(1500.0, full_peak / 2, "calls made while the server was away");
    EXPECT_EQ(SND_ChannelIsActive(h), SND_ACTIVE_STOPPED);
}

// Away for a while, the server is waited for without a wake-up (a timer
// trying twice a second would wake the thread eight times in four seconds),
// and its return is heard at once all the same.
TEST_F(SndServerRestart, IsWaitedForWithoutWakingAndHeardOnItsReturn) {
    Station station({"--audio", tone_mp3(1000, 5)});
    uint32_t h = play_until_heard(station.url());
    ASSERT_NE(h, 0u);
    const long before = sound_thread_sleeps();
    ASSERT_GE(before, 0) << "the library's sound-server thread was not found";
    sound_server("stop");
    // The server's going wakes the thread: what is counted is alive.
    EXPECT_TRUE(wait_until([&] { return sound_thread_sleeps() > before; }));
    const long away = sound_thread_sleeps();
    std::this_thread::sleep_for(4s);
    const long woken = sound_thread_sleeps() - away;
    sound_server("start");
    std::printf("woke %ld times in four seconds away\n", woken);
    // At most the first tries (a server that is going may still have its
    // socket there for them), should they come after the count began.
    EXPECT_LE(woken, 3) << "the thread woke " << woken << " times while the server was away";
    time_stream_back();
    expect_heard(1000.0, full_peak, "after four seconds away");
}

TEST_F(SndServerRestart, AStopWhileTheServerRestartsStaysStopped) {
    Station station({"--audio", tone_mp3(1000, 5)});
    uint32_t h = play_until_heard(station.url());
    ASSERT_NE(h, 0u);
    std::thread restart([&] { sound_server("restart"); });
    EXPECT_TRUE(SND_ChannelStop(h));
    restart.join();
    expect_silent_for(3s, "stopped during the restart");
    EXPECT_EQ(SND_ChannelIsActive(h), SND_ACTIVE_STOPPED);
}

// An open keeps its own deadline whatever the sound server does meanwhile;
// the stream it makes plays once the server is back.
TEST_F(SndServerRestart, AnOpenDuringARestartSucceedsAndPlays) {
    // The first title comes a second in, so the open waits for it while the
    // server restarts.
    Station station(
        {"--audio", tone_mp3(1000, 5), "--title", "T", "--burst", "4000", "--metaint", "16000"});
    std::thread restart([&] { sound_server("restart"); });
    auto start = Clock::now();
    uint32_t h = open(station.url());
    auto took = Clock::now() - start;
    restart.join();
    ASSERT_NE(h, 0u) << SND_ErrorGetCode();
    EXPECT_LT(took, 5s + 3s) << "the open outlived its deadline";
    ASSERT_TRUE(SND_ChannelPlay(h, false));
    expect_heard(1000.0, full_peak, "a stream opened during the restart");
}

} // namespace
