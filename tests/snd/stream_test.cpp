// Streams end to end: the test station (or a canned server) on 127.0.0.1,
// the library, PulseAudio's null sink recorded from its monitor.
#include "platform/snd/reconnect_policy.h"
#include "platform/snd/snd.h"

#include "support.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <unistd.h>

namespace {

using namespace snd_test;
using namespace std::chrono_literals;

class SndStream : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(SND_Init(-1, 128, 0, nullptr, nullptr));
        // An idle null sink renders in 2 s blocks and starts a new stream
        // only at the next one; a listener on its monitor keeps the blocks
        // small, as a real device's are.
        pacer = new Recorder;
    }
    static void TearDownTestSuite() {
        delete pacer;
        pacer = nullptr;
    }
    void SetUp() override {
        SND_SetConfig(SND_CONFIG_NET_PLAYLIST, 1);
        SND_SetConfig(SND_CONFIG_NET_TIMEOUT, 5000);
    }
    void TearDown() override {
        for (uint32_t h : m_handles)
            SND_StreamFree(h);
    }
    uint32_t open(const std::string& url, uint32_t flags = SND_STREAM_STATUS,
                  SND_DOWNLOADPROC* proc = nullptr, void* user = nullptr) {
        uint32_t h = SND_StreamCreateURL(url.c_str(), 0, flags, proc, user);
        if (h)
            m_handles.push_back(h);
        return h;
    }
    static bool becomes(uint32_t h, uint32_t state, std::chrono::milliseconds bound = 20s) {
        return wait_until([&] { return SND_ChannelIsActive(h) == state; }, bound);
    }

    std::vector<uint32_t> m_handles;
    static Recorder* pacer;
};
Recorder* SndStream::pacer = nullptr;

std::vector<int16_t> slice(const std::vector<int16_t>& s, size_t from, size_t count) {
    if (from >= s.size())
        return {};
    return {s.begin() + ptrdiff_t(from), s.begin() + ptrdiff_t(std::min(s.size(), from + count))};
}

bool under_pipewire() {
    const char* server = std::getenv("RADIO_VL_SOUND_SERVER");
    return server && std::string(server) == "pipewire";
}

// The texts a stream's meta sync reports, in order, each as the stream's
// current metadata when the sync fired.
struct MetaTexts {
    std::mutex mutex;
    std::vector<std::string> texts;

    uint32_t watch(uint32_t h) {
        return SND_ChannelSetSync(
            h, SND_SYNC_META | SND_SYNC_MIXTIME, 0,
            [](uint32_t, uint32_t channel, uint32_t, void* user) {
                auto* self = static_cast<MetaTexts*>(user);
                const char* text = SND_ChannelGetTags(channel, SND_TAG_META);
                std::lock_guard lock(self->mutex);
                self->texts.push_back(text ? text : "(null)");
            },
            this);
    }
    size_t count() {
        std::lock_guard lock(mutex);
        return texts.size();
    }
};

TEST_F(SndStream, PlaysAToneAtItsPitchAndVolumeAndStopsSilently) {
    Station station({"--audio", tone_mp3(1000, 5)});
    Recorder rec;
    ASSERT_TRUE(rec.ok());
    uint32_t h = open(station.url());
    ASSERT_NE(h, 0u) << SND_ErrorGetCode();
    EXPECT_EQ(SND_ChannelIsActive(h), SND_ACTIVE_STOPPED); // created stopped

    size_t mark = rec.frames();
    ASSERT_TRUE(SND_ChannelPlay(h, false));
    std::vector<int16_t> heard = rec.left(mark, 2 * rate);
    size_t first = first_loud(heard);
    ASSERT_NE(first, std::string::npos) << "no sound after Play";
    std::vector<int16_t> tone = slice(heard, first + rate / 10, rate / 2);
    EXPECT_NEAR(frequency_of(tone), 1000.0, 10.0);
    int full = peak_of(tone);
    EXPECT_NEAR(full, 0.5 * 32767, 0.1 * 32767);
    EXPECT_EQ(SND_ChannelIsActive(h), SND_ACTIVE_PLAYING);

    // The spectrum peaks in the tone's bin: 1000 Hz * 1024 / 44100 Hz = 23.2.
    float fft[512];
    ASSERT_EQ(SND_ChannelGetData(h, fft, SND_DATA_FFT1024 | SND_DATA_FFT_NOWINDOW), 2048);
    size_t top = size_t(std::max_element(fft, fft + 512) - fft);
    EXPECT_EQ(top, 23u);
    EXPECT_GT(fft[23], 0.2f);

    ASSERT_TRUE(SND_ChannelSetAttribute(h, SND_ATTRIB_VOL, 0.5f));
    std::vector<int16_t> half = rec.left(rec.frames() + rate / 10, rate / 2);
    EXPECT_NEAR(peak_of(half), full / 2, full / 10);
    EXPECT_NEAR(frequency_of(half), 1000.0, 10.0);

    ASSERT_TRUE(SND_ChannelStop(h));
    EXPECT_EQ(SND_ChannelIsActive(h), SND_ACTIVE_STOPPED);
    std::vector<int16_t> quiet = rec.left(rec.frames() + rate / 10, rate / 2);
    EXPECT_LT(peak_of(quiet), 50);

    // Play again resumes, at the volume the stream kept.
    mark = rec.frames();
    ASSERT_TRUE(SND_ChannelPlay(h, false));
    heard = rec.left(mark, 2 * rate);
    first = first_loud(heard);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NEAR(peak_of(slice(heard, first + rate / 10, rate / 2)), full / 2, full / 10);
}

TEST_F(SndStream, AVolumeSavedForMusicByAnEarlierStreamDoesNotChangeWhatANewOnePlays) {
    // PipeWire's session manager saves the volume of every "music" stream
    // under that role alone, shared by every music player, and gives it to
    // the next one that starts. (The test world's PulseAudio saves nothing.)
    if (!under_pipewire())
        GTEST_SKIP() << "only PipeWire's session manager restores a volume saved for the role";
    const std::filesystem::path state =
        std::string(std::getenv("RADIO_VL_WORLD")) + "/state/wireplumber/restore-stream";
    // The channel volume saved for the role (linear), or -1 while none is.
    auto saved = [&] {
        const std::string key = "Output/Audio:media.role:Music:channelVolumes=";
        std::ifstream in(state);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(key, 0) == 0)
                return std::atof(line.c_str() + key.size());
        return -1.0;
    };
    Station station({"--audio", tone_mp3(1000, 5)});
    Recorder rec;
    ASSERT_TRUE(rec.ok());
    auto silent = [&] { return peak_of(rec.left(rec.frames(), rate / 10)) < 50; };

    // An earlier stream ends with the slider at 50.
    ASSERT_TRUE(wait_until(silent)) << "a stream of an earlier test still sounds";
    uint32_t earlier = open(station.url());
    ASSERT_NE(earlier, 0u) << SND_ErrorGetCode();
    size_t mark = rec.frames();
    ASSERT_TRUE(SND_ChannelPlay(earlier, false));
    ASSERT_TRUE(wait_until([&] {
        return first_loud(rec.left(mark, rec.frames() - mark)) != std::string::npos;
    })) << "no sound after Play";
    auto moved = std::filesystem::file_time_type::clock::now();
    ASSERT_TRUE(SND_ChannelSetAttribute(earlier, SND_ATTRIB_VOL, 0.5f));
    // The manager writes its state a second after the last change: a file
    // written since the move that holds 0.5 is what it will give out.
    std::error_code ec;
    ASSERT_TRUE(wait_until([&] {
        return std::filesystem::last_write_time(state, ec) > moved &&
               std::abs(saved() - 0.5) < 0.05;
    })) << "the session manager saved no volume of 0.5 for the role (saved: " << saved() << ")";
    ASSERT_TRUE(SND_StreamFree(earlier));
    ASSERT_TRUE(wait_until(silent)) << "the earlier stream still sounds";

    // A new stream at full volume plays at full volume, from its first
    // moments on.
    uint32_t h = open(station.url());
    ASSERT_NE(h, 0u) << SND_ErrorGetCode();
    mark = rec.frames();
    ASSERT_TRUE(SND_ChannelPlay(h, false));
    std::vector<int16_t> heard;
    size_t first = std::string::npos;
    ASSERT_TRUE(wait_until([&] {
        heard = rec.left(mark, rec.frames() - mark);
        first = first_loud(heard, 500);
        return first != std::string::npos && heard.size() >= first + rate;
    })) << "no second of sound after Play";
    int quietest = 32767;
    size_t quietest_at = 0;
    for (size_t at = first; at < first + rate; at += rate / 10) {
        if (int peak = peak_of(slice(heard, at, rate / 10)); peak < quietest) {
            quietest = peak;
            quietest_at = at - first;
        }
    }
    EXPECT_NEAR(quietest, 0.5 * 32767, 0.1 * 32767)
        << "the quietest tenth of a second, " << quietest_at * 1000 / rate
        << " ms after the first sound";
}

// Moments at which a signal crosses into "on" (true) or "off" (false).
struct Edge {
    std::chrono::steady_clock::time_point at;
    bool on;
};

TEST_F(SndStream, TheSpectrumShowsWhatIsHeardNowNotWhatWasWrittenLast) {
    // What was heard is timed by its place in the recording, not by when
    // its blocks arrive here: a block may come late, or with others at once.
    // A tone that sounds for a second and pauses for a second, over and
    // over; once playback is steady, seconds of it wait in the sound
    // server's buffer, ahead of what is heard.
    Station station(
        {"--audio", synth_mp3("pulse", {"1", "sine", "1000", "vol", "0.5", "pad", "0", "1"})});
    Recorder rec;
    uint32_t h = open(station.url());
    ASSERT_NE(h, 0u) << SND_ErrorGetCode();
    size_t mark = rec.frames();
    ASSERT_TRUE(SND_ChannelPlay(h, false));
    // What the spectrum shows, frame by frame, for six seconds.
    std::vector<Edge> drawn;
    bool shown = false;
    auto until = std::chrono::steady_clock::now() + 6s;
    while (std::chrono::steady_clock::now() < until) {
        float fft[512];
        if (SND_ChannelGetData(h, fft, SND_DATA_FFT1024 | SND_DATA_FFT_NOWINDOW) == 2048 &&
            (fft[23] > 0.15f) != shown) {
            shown = !shown;
            drawn.push_back({std::chrono::steady_clock::now(), shown});
        }
        std::this_thread::sleep_for(5ms);
    }
    // What was heard, in 5 ms blocks.
    std::vector<int16_t> heard = rec.left(mark, 6 * rate);
    std::vector<Edge> sounded;
    bool loud = false;
    for (size_t b = 0; b + rate / 200 <= heard.size(); b += rate / 200) {
        int peak = peak_of(slice(heard, b, rate / 200));
        if ((loud && peak < 2000) || (!loud && peak > 8000)) {
            loud = !loud;
            sounded.push_back({rec.time_of(mark + b), loud});
        }
    }
    ASSERT_GE(sounded.size(), 4u);
    // Each change heard after the first second is drawn within a few frames
    // of it (two frames at 30 fps is the aim; the bound allows a loaded
    // machine). Placed by what was written last, it would come a second or
    // more early.
    std::vector<double> lags;
    for (const Edge& s : sounded) {
        if (s.at < sounded.front().at + 1500ms || s.at > until - 300ms)
            continue;
        double best = 1e9;
        for (const Edge& d : drawn)
            if (d.on == s.on)
                best = std::min(
                    best, std::abs(std::chrono::duration<double, std::milli>(d.at - s.at).count()));
        lags.push_back(best);
        EXPECT_LE(best, 150.0) << (s.on ? "tone start" : "tone end");
    }
    EXPECT_GE(lags.size(), 2u);
    std::sort(lags.begin(), lags.end());
    if (!lags.empty())
        std::printf("spectrum lag behind the sound: median %.0f ms, worst %.0f ms\n",
                    lags[lags.size() / 2], lags.back());
}

TEST_F(SndStream, OnlyAPlayingStreamHasAStreamOnTheSoundServer) {
    // A Stop while the server is still making the stream (pipewire-pulse
    // takes long enough for the first Stop below to come then) leaves none.
    Station station({"--audio", tone_mp3(1000, 5)});
    auto ours = [] {
        std::string out;
        run_command({"pactl", "list", "short", "sink-inputs"}, &out);
        return std::count(out.begin(), out.end(), '\n');
    };
    uint32_t h = open(station.url());
    ASSERT_NE(h, 0u) << SND_ErrorGetCode();
    EXPECT_EQ(ours(), 0) << "created, not played";
    ASSERT_TRUE(SND_ChannelPlay(h, false));
    EXPECT_TRUE(wait_until([&] { return ours() == 1; })) << "playing";
    ASSERT_TRUE(SND_ChannelStop(h));
    // The server drops a disconnected stream from its list in its own time.
    EXPECT_TRUE(wait_until([&] { return ours() == 0; })) << "stopped";
    ASSERT_TRUE(SND_ChannelPlay(h, false));
    EXPECT_TRUE(wait_until([&] { return ours() == 1; })) << "playing again";
    ASSERT_TRUE(SND_StreamFree(h));
    EXPECT_TRUE(wait_until([&] { return ours() == 0; })) << "freed";
}

// On a sink of its own, with no other client and no listener on the
// monitor, a sink's latency is what our stream asks for. A stream that plays
// steadily must leave the server a long one, or the server wakes hundreds of
// times a second to mix a few samples each time: that, not decoding, was
// most of what playing cost the machine.
class SndUnpacedStream : public SndStream {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(SND_Init(-1, 128, 0, nullptr, nullptr)); }
    static void TearDownTestSuite() {}
};

TEST_F(SndUnpacedStream, ASteadyStreamLeavesTheServerALongSinkLatency) {
    if (under_pipewire())
        GTEST_SKIP() << "PipeWire runs its graph at its own quantum whatever a stream asks";
    const std::string sink = "radio_vl_alone_" + std::to_string(::getpid());
    std::string module;
    ASSERT_EQ(run_command({"pactl", "load-module", "module-null-sink", "sink_name=" + sink},
                          &module),
              0);
    struct Unload {
        std::string module;
        ~Unload() { run_command({"pactl", "unload-module", module}); }
    } unload{module.substr(0, module.find('\n'))};
    auto pactl_list = [](const std::string& what) {
        std::string out;
        run_command({"pactl", "list", what}, &out);
        return out;
    };
    // Our stream: the sink input whose client is this process.
    auto our_input = [&]() -> std::string {
        std::string out = pactl_list("sink-inputs");
        size_t at = out.find("application.process.id = \"" + std::to_string(::getpid()) + "\"");
        if (at == std::string::npos)
            return {};
        size_t head = out.rfind("Sink Input #", at);
        return head == std::string::npos ? std::string{}
                                         : std::to_string(std::atol(out.c_str() + head + 12));
    };
    // "Latency: N usec, configured M usec" under the sink's name.
    auto configured_us = [&] {
        std::string out = pactl_list("sinks");
        size_t at = out.find("configured ", out.find("Name: " + sink));
        return at == std::string::npos ? -1L : std::atol(out.c_str() + at + 11);
    };

    Station station({"--audio", tone_mp3(1000, 5)});
    uint32_t h = open(station.url());
    ASSERT_NE(h, 0u) << SND_ErrorGetCode();
    ASSERT_TRUE(SND_ChannelPlay(h, false));
    std::string input;
    ASSERT_TRUE(wait_until([&] { return !(input = our_input()).empty(); }));
    ASSERT_EQ(run_command({"pactl", "move-sink-input", input, sink}), 0);
    long last = -1;
    EXPECT_TRUE(wait_until([&] { return (last = configured_us()) >= 250'000; }, 30s))
        << "configured latency of a sink we alone play to: " << last << " us";
}

TEST_F(SndStream, TitlesArriveInOrderEachOnceWithCyrillicIntact) {
    const std::vector<std::string> titles = {"Кино — Группа крови", "Ария – Беспечный ангел",
                                             "ДДТ - Осень «ёЁ»"};
    std::vector<std::string> args = {"--audio", tone_mp3(1000, 5),     "--metaint",
                                     "2000",    "--title-interval-ms", "700"};
    for (const auto& t : titles)
        args.insert(args.end(), {"--title", t});
    Station station(args);
    uint32_t h = open(station.url());
    ASSERT_NE(h, 0u) << SND_ErrorGetCode();
    auto index_of = [&](const std::string& text) {
        for (size_t i = 0; i < titles.size(); ++i)
            if (text == "StreamTitle='" + titles[i] + "';StreamUrl='';")
                return int(i);
        return -1;
    };
    // The open waited for the first block: it is current, without a sync.
    const char* first = SND_ChannelGetTags(h, SND_TAG_META);
    ASSERT_NE(first, nullptr);
    int current = index_of(first);
    ASSERT_GE(current, 0) << first;

    MetaTexts seen;
    uint32_t sync = seen.watch(h);
    ASSERT_NE(sync, 0u);
    ASSERT_TRUE(SND_ChannelPlay(h, false));
    ASSERT_TRUE(wait_until([&] { return seen.count() >= 5; }));
    ASSERT_TRUE(SND_ChannelRemoveSync(h, sync));
    std::lock_guard lock(seen.mutex);
    for (const std::string& text : seen.texts) {
        int next = index_of(text);
        ASSERT_GE(next, 0) << text;
        EXPECT_EQ(next, (current + 1) % int(titles.size())) << text; // in order, each once
        current = next;
    }
}

struct BadInput {
    const char* name;
    std::function<std::string()> url; // starts what it needs
    std::vector<int> codes;           // any of these
    uint32_t timeout_ms{5000};
    int playlists{1};
};

TEST_F(SndStream, BadInputsEndTheOpenWithTheirErrorCode) {
    std::string tone = tone_mp3(1000, 3);
    std::vector<std::unique_ptr<Station>> stations;
    std::vector<std::unique_ptr<CannedServer>> canned;
    auto station = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--audio", tone});
        stations.push_back(std::make_unique<Station>(args));
        return stations.back()->url();
    };
    auto serve = [&](std::string response, bool hold = false) {
        canned.push_back(std::make_unique<CannedServer>(std::move(response), hold));
        return canned.back()->url("/stream");
    };
    const std::vector<BadInput> cases = {
        {"refused connection",
         [] { return "http://127.0.0.1:" + std::to_string(closed_port()) + "/"; },
         {SND_ERROR_FILEOPEN}},
        {"empty URL", [] { return std::string(); }, {SND_ERROR_FILEOPEN}},
        {"not http", [] { return std::string("file:///etc/passwd"); }, {SND_ERROR_FILEOPEN}},
        {"bad URL", [] { return std::string("http://[::1"); }, {SND_ERROR_FILEOPEN}},
        {"404",
         [&] {
             return station({"--fault", "status=404"});
         },
         {SND_ERROR_FILEOPEN}},
        {"500",
         [&] {
             return station({"--fault", "status=500"});
         },
         {SND_ERROR_FILEOPEN}},
        {"Shoutcast refusal",
         [&] { return serve("ICY 401 Service Unavailable\r\n\r\n"); },
         {SND_ERROR_FILEOPEN}},
        {"HTML page",
         [&] {
             return station({"--fault", "html"});
         },
         {SND_ERROR_FORMAT}},
        {"no frame sync",
         [&] {
             return station({"--fault", "garbage"});
         },
         {SND_ERROR_FORMAT}},
        {"head and no body",
         [&] { return serve("HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n"); },
         {SND_ERROR_FORMAT}},
        {"redirect loop",
         [&] {
             return station({"--fault", "redirect-loop"});
         },
         {SND_ERROR_FILEOPEN}},
        {"oversized head",
         [&] {
             return station({"--fault", "huge-headers"});
         },
         {SND_ERROR_FILEOPEN}},
        {"a header line of 200 KB",
         [&] {
             return station({"--fault", "long-header"});
         },
         {SND_ERROR_FILEOPEN}},
        {"a redirect to a 1 MB Location",
         [&] {
             return station({"--fault", "long-location"});
         },
         {SND_ERROR_FILEOPEN}},
        {"never answers", [&] { return serve("", true); }, {SND_ERROR_TIMEOUT}, 1500},
        {"head, then nothing",
         [&] { return serve("HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n", true); },
         {SND_ERROR_TIMEOUT},
         1500},
        {"playlist naming itself",
         [&] {
             return station({"--fault", "playlist-self=pls"});
         },
         {SND_ERROR_FORMAT}},
        {"m3u naming itself",
         [&] {
             return station({"--fault", "playlist-self=m3u"});
         },
         {SND_ERROR_FORMAT}},
        {"playlist that never ends",
         [&] {
             return station({"--fault", "playlist-huge=m3u"});
         },
         {SND_ERROR_FORMAT, SND_ERROR_TIMEOUT},
         2000},
        {"playlist with playlists off",
         [&] {
             return station({"--fault", "playlist-self"});
         },
         {SND_ERROR_FORMAT},
         5000,
         0},
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.name);
        std::string url = c.url();
        SND_SetConfig(SND_CONFIG_NET_TIMEOUT, c.timeout_ms);
        SND_SetConfig(SND_CONFIG_NET_PLAYLIST, uint32_t(c.playlists));
        // The open ends (one that hung would never return: the suite's
        // time limit reports it) and says why. A server that never answers
        // can only end it through the deadline, so its code is the
        // timeout's. How long each takes is measured by snd_timing.
        uint32_t h = open(url);
        int code = SND_ErrorGetCode();
        EXPECT_EQ(h, 0u);
        EXPECT_NE(std::find(c.codes.begin(), c.codes.end(), code), c.codes.end()) << code;
    }
}

TEST_F(SndStream, OddServersStillPlay) {
    std::string tone = tone_mp3(1000, 3);
    std::ifstream in(tone, std::ios::binary);
    std::string mp3((std::istreambuf_iterator<char>(in)), {});
    struct Case {
        const char* name;
        std::vector<std::string> station_args; // empty: the canned answer
        std::string canned;
    } cases[] = {
        {"Shoutcast v1", {"--mode", "shoutcast", "--title", "A"}, ""},
        {"header-less", {"--mode", "bare"}, ""},
        {"metadata shorter than announced",
         {"--metaint", "4000", "--title", "Short", "--fault", "meta-short"},
         ""},
        {"metadata longer than announced",
         {"--metaint", "4000", "--title", "Long", "--fault", "meta-long"},
         ""},
        {"garbage icy-metaint",
         {},
         "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-metaint: 16k\r\n\r\n" + mp3},
        {"no content type", {}, "HTTP/1.0 200 OK\r\n\r\n" + mp3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Station> station;
        std::unique_ptr<CannedServer> server;
        std::string url;
        if (c.station_args.empty()) {
            server = std::make_unique<CannedServer>(c.canned);
            url = server->url();
        } else {
            std::vector<std::string> args = {"--audio", tone};
            args.insert(args.end(), c.station_args.begin(), c.station_args.end());
            station = std::make_unique<Station>(args);
            url = station->url();
        }
        uint32_t h = open(url);
        ASSERT_NE(h, 0u) << SND_ErrorGetCode();
        ASSERT_TRUE(SND_ChannelPlay(h, false));
        EXPECT_TRUE(becomes(h, SND_ACTIVE_PLAYING));
        // Whatever went wrong with a block, no garbage becomes a title.
        if (const char* meta = SND_ChannelGetTags(h, SND_TAG_META)) {
            EXPECT_TRUE(std::string(meta).starts_with("StreamTitle='"))
                << testing::PrintToString(std::string(meta));
        }
        SND_StreamFree(h);
        EXPECT_FALSE(SND_ChannelPlay(h, false)); // freed handles are refused
        EXPECT_EQ(SND_ErrorGetCode(), SND_ERROR_HANDLE);
    }
}

TEST_F(SndStream, CoverArtBeforeTheAudioIsSkippedAtTheStationsPace) {
    for (const char* fault : {"id3=120000", "id3-footer=110000"}) {
        SCOPED_TRACE(fault);
        // The tag outlasts the 64 KB burst: the rest comes at 16 KB/s.
        Station station({"--audio", tone_mp3(1000, 5), "--fault", fault});
        SND_SetConfig(SND_CONFIG_NET_TIMEOUT, 15000);
        Recorder rec;
        uint32_t h = open(station.url());
        ASSERT_NE(h, 0u) << SND_ErrorGetCode();
        size_t mark = rec.frames();
        ASSERT_TRUE(SND_ChannelPlay(h, false));
        std::vector<int16_t> heard = rec.left(mark, 2 * rate);
        size_t first = first_loud(heard);
        ASSERT_NE(first, std::string::npos) << "no sound after Play";
        EXPECT_NEAR(frequency_of(slice(heard, first + rate / 10, rate / 2)), 1000.0, 10.0);
        SND_StreamFree(h);
    }
}

TEST_F(SndStream, ARateAndChannelChangeMidStreamKeepsPlaying) {
    // 1 kHz at 44.1 kHz stereo, then 500 Hz at 22.05 kHz mono, in one body.
    std::string both;
    for (const std::string& path :
         {tone_mp3(1000, 2, 44100, 2, 0.5), tone_mp3(500, 3, 22050, 1, 0.5)}) {
        std::ifstream in(path, std::ios::binary);
        both.append(std::istreambuf_iterator<char>(in), {});
    }
    CannedServer server("HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: " +
                        std::to_string(both.size()) + "\r\n\r\n" + both);
    Recorder rec;
    uint32_t h = open(server.url());
    ASSERT_NE(h, 0u) << SND_ErrorGetCode();
    size_t mark = rec.frames();
    ASSERT_TRUE(SND_ChannelPlay(h, false));
    std::vector<int16_t> heard = rec.left(mark, 6 * rate);
    size_t first = first_loud(heard);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NEAR(frequency_of(slice(heard, first + rate / 2, rate)), 1000.0, 10.0);
    EXPECT_NEAR(frequency_of(slice(heard, first + 3 * rate, rate)), 500.0, 5.0);
    // A file, not a live stream: it ends, and is not fetched again.
    EXPECT_TRUE(becomes(h, SND_ACTIVE_STOPPED));
    EXPECT_EQ(server.requests(), 1);
}

// The longest run of 5 ms blocks whose peak stays under `threshold`, in ms.
int longest_silence_ms(const std::vector<int16_t>& s, int threshold = 1000) {
    const size_t block = rate / 200;
    int run = 0, longest = 0;
    for (size_t b = 0; b + block <= s.size(); b += block) {
        run = peak_of(slice(s, b, block)) < threshold ? run + 5 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

TEST_F(SndStream, MonoAndStereoFramesInTurnPlayOnOneServerStreamWithoutAGap) {
    // The same quiet tone encoded mono and stereo, each frame whole in
    // itself, sent a frame of each in turn: the channel mode changes at
    // every frame, the sound does not. A granule (576 samples) holds 13
    // whole periods of the tone, so the right channel's overlap, which a
    // mono frame leaves as it was a frame earlier, still fits.
    const double tone = 13 * 44100.0 / 576; // 995.3 Hz
    const std::string stereo = tone_mp3(tone, 5, 44100, 2, 0.1, Reservoir::None);
    const std::string mono = tone_mp3(tone, 5, 44100, 1, 0.1, Reservoir::None);
    Station station({"--audio", stereo, "--fault", "channel-flip=" + mono});
    const int programme = int(0.1 * 32767);
    // What is heard is the tone, without noise or a gap as long as a frame
    // (1152 samples, 26 ms).
    auto expect_clean = [&](const std::vector<int16_t>& heard) {
        EXPECT_NEAR(frequency_of(heard), tone, 10.0);
        EXPECT_NEAR(peak_of(slice(heard, 0, rate / 2)), programme, programme / 5);
        EXPECT_LE(peak_of(heard), programme * 115 / 100) << "noise";
        EXPECT_LE(longest_silence_ms(heard, programme / 4), 25);
    };
    {
        // A decoder that knows MPEG audio well plays it, every frame.
        SCOPED_TRACE("mpg123");
        std::string pcm;
        ASSERT_EQ(run_command({"mpg123", "-q", "--stereo", "-s", "-n", "200", station.url()}, &pcm),
                  0);
        std::vector<int16_t> left(pcm.size() / 4);
        for (size_t f = 0; f < left.size(); ++f)
            std::memcpy(&left[f], pcm.data() + 4 * f, 2);
        // Less the encoder's delay, which mpg123 leaves out.
        ASSERT_GE(left.size(), 198u * 1152) << "mpg123 decoded less than it was given";
        expect_clean(slice(left, rate / 10, 4 * rate));
    }

    NewServerStreams streams;
    ASSERT_TRUE(streams.ready()) << "pactl subscribe reports nothing";
    Recorder rec;
    uint32_t h = open(station.url());
    ASSERT_NE(h, 0u) << SND_ErrorGetCode();
    size_t mark = rec.frames();
    ASSERT_TRUE(SND_ChannelPlay(h, false));
    std::vector<int16_t> start = rec.left(mark, 2 * rate);
    size_t first = first_loud(start, programme / 2);
    ASSERT_NE(first, std::string::npos) << "no sound after Play";
    // Three seconds, from a moment after the first sound.
    expect_clean(rec.left(mark + first + rate / 10, 3 * rate));
    EXPECT_EQ(SND_ChannelIsActive(h), SND_ACTIVE_PLAYING);
    EXPECT_EQ(streams.count(), 1) << "sound server streams made for one Play";
}

TEST_F(SndStream, AStallShowsAndPassesByItself) {
    Station station({"--audio", tone_mp3(1000, 5), "--burst", "16000", "--fault", "stall=4"});
    uint32_t h = open(station.url());
    ASSERT_NE(h, 0u) << SND_ErrorGetCode();
    ASSERT_TRUE(SND_ChannelPlay(h, false));
    EXPECT_TRUE(becomes(h, SND_ACTIVE_STALLED));
    EXPECT_TRUE(becomes(h, SND_ACTIVE_PLAYING));
    EXPECT_EQ(station.requests(), 1); // resumed on the same connection
}

TEST_F(SndStream, AStationSilentForTheLimitIsReconnected) {
    // The station sends a second of audio, then nothing on that connection
    // for far longer than the limit (each new connection does the same).
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(
        snd::network_silence_limit);
    const auto stall = std::chrono::duration_cast<std::chrono::seconds>(limit) + 20s;
    Station station({"--audio", tone_mp3(1000, 5), "--burst", "16000", "--fault",
                     "stall=" + std::to_string(stall.count())});
    // When the last audio of the first connection came, and when the
    // second connection's answer began.
    struct Seen {
        std::mutex mutex;
        int answers{0};
        std::chrono::steady_clock::time_point last_audio, second_answer;
    } seen;
    uint32_t h = open(
        station.url(), SND_STREAM_STATUS,
        [](const void* data, uint32_t length, void* user) {
            auto* s = static_cast<Seen*>(user);
            std::lock_guard lock(s->mutex);
            auto now = std::chrono::steady_clock::now();
            if (data && length == 0 &&
                std::string_view(static_cast<const char*>(data)).starts_with("HTTP/")) {
                if (++s->answers == 2)
                    s->second_answer = now;
            } else if (data && length > 0 && s->answers == 1) {
                s->last_audio = now;
            }
        },
        &seen);
    ASSERT_NE(h, 0u) << SND_ErrorGetCode();
    ASSERT_TRUE(SND_ChannelPlay(h, false));
    EXPECT_TRUE(becomes(h, SND_ACTIVE_STALLED));
    ASSERT_TRUE(wait_until(
        [&] {
            std::lock_guard lock(seen.mutex);
            return seen.answers >= 2;
        },
        limit + 10s))
        << "no new connection within " << (limit + 10s).count() << " ms of silence";
    std::lock_guard lock(seen.mutex);
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(seen.second_answer -
                                                                        seen.last_audio);
    EXPECT_GE(waited, limit) << "reconnected before the limit";
    // A turn of the network thread and a connect on a loaded machine.
    EXPECT_LE(waited, limit + 2s) << "reconnected late";
    EXPECT_EQ(station.requests(), 2);
}

TEST_F(SndStream, ALiveStreamDroppedWhilePlayingReconnects) {
    Station station({"--audio", tone_mp3(1000, 5), "--title", "T", "--fault", "close-after=70000"});
    Recorder rec;
    uint32_t h = open(station.url());
    ASSERT_NE(h, 0u) << SND_ErrorGetCode();
    ASSERT_TRUE(SND_ChannelPlay(h, false));
    ASSERT_TRUE(wait_until([&] { return station.requests() >= 2; }));
    // Still the same handle, still playing, still sounding.
    EXPECT_TRUE(becomes(h, SND_ACTIVE_PLAYING));
    // A frame or two is lost where the connections meet; the tone goes on.
    // A stream that ran dry and re-buffered would be silent for a second;
    // a starved machine may drop a few blocks, which is not what this tests.
    // (The window starts once sound is sure to have reached the sink.)
    std::vector<int16_t> heard = rec.left(rec.frames() + rate / 4, rate);
    EXPECT_NEAR(frequency_of(heard), 1000.0, 10.0);
    int quiet_blocks = 0;
    for (size_t b = 0; b + rate / 100 <= heard.size(); b += rate / 100)
        quiet_blocks += peak_of(slice(heard, b, rate / 100)) < 3000;
    EXPECT_LE(quiet_blocks, 30);
}

TEST_F(SndStream, WhatCameWhileReadingPausedLongerThanTheSilenceLimitIsAllRead) {
    // A stopped stream reads a few seconds ahead and then pauses reading,
    // here for longer than the silence limit, while the station goes on
    // sending into the socket (a reconnect's burst on top of a full buffer
    // makes such pauses while playing, but how long each one lasts depends
    // on how the burst splits between reads). The station was not silent:
    // once playing resumes reading, everything it sent meanwhile is read on
    // the same connection, every title reaching the sync in order.
    const std::string log = scratch_dir() + "/paused-titles.log";
    Station station({"--audio", tone_mp3(1000, 5), "--burst", "80000", "--metaint", "4000",
                     "--title", "{n}", "--title-interval-ms", "500", "--log", log});
    uint32_t h = open(station.url(), 0);
    ASSERT_NE(h, 0u) << SND_ErrorGetCode();
    const char* first = SND_ChannelGetTags(h, SND_TAG_META);
    ASSERT_NE(first, nullptr);
    MetaTexts seen; // the current text at the open, then each sync's
    seen.texts.push_back(first);
    uint32_t sync = seen.watch(h);
    ASSERT_NE(sync, 0u);
    // The burst fills the buffer at once and reading pauses; the pause must
    // outlast the silence limit, so here the condition is time itself.
    std::this_thread::sleep_for(snd::network_silence_limit + 1500ms);
    std::vector<std::string> sent;
    {
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            sent.push_back("StreamTitle='" + line + "';StreamUrl='';");
    }
    ASSERT_GT(sent.size(), 10u) << "the station sent too little while reading paused";
    ASSERT_TRUE(SND_ChannelPlay(h, false));
    wait_until([&] { return seen.count() >= sent.size(); }, 15s);
    ASSERT_TRUE(SND_ChannelRemoveSync(h, sync));
    std::lock_guard lock(seen.mutex);
    std::vector<std::string> synced(seen.texts.begin(),
                                    seen.texts.begin() +
                                        ptrdiff_t(std::min(seen.texts.size(), sent.size())));
    EXPECT_EQ(synced, sent) << "titles sent while reading paused were lost";
    EXPECT_EQ(station.requests(), 1) << "the connection was dropped";
}

TEST_F(SndStream, ReconnectsJoinWithoutNoiseOrAGap) {
    // Each connection is cut after about 2 s of audio (a 1 s burst, then
    // paced), at a different place in the stream, and the next starts in
    // the middle of a frame as an Icecast burst does: the old connection's
    // unfinished frame (and metadata block) must not be decoded with the
    // new connection's first bytes. A quiet tone, as music is quieter than
    // the noise such a frame makes.
    struct Cut {
        const char* where;
        std::string fault;
    } cuts[] = {
        {"mid-frame", "cut-mid-frame=33333"},
        {"inside a metadata block", "cut-in-meta=33000"},
        {"just after a metadata block", "cut-after-meta=33000"},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.where);
        Station station({"--audio", tone_mp3(1000, 5, 44100, 2, 0.1), "--metaint", "8000",
                         "--title", "T", "--burst", "16000", "--fault", cut.fault});
        Recorder rec;
        uint32_t h = open(station.url());
        ASSERT_NE(h, 0u) << SND_ErrorGetCode();
        size_t mark = rec.frames();
        ASSERT_TRUE(SND_ChannelPlay(h, false));
        std::vector<int16_t> start = rec.left(mark, 2 * rate);
        size_t first = first_loud(start);
        ASSERT_NE(first, std::string::npos) << "no sound after Play";
        // Two joins are heard within 5 s of the first sound.
        std::vector<int16_t> heard = rec.left(mark + first, 5 * rate);
        EXPECT_GE(station.requests(), 3);
        int programme = peak_of(slice(heard, rate / 10, rate / 2));
        EXPECT_NEAR(programme, 0.1 * 32767, 0.02 * 32767);
        // A frame decoded from both connections' bytes, or one whose
        // aliasing is not cancelled, peaks above the programme.
        EXPECT_LE(peak_of(heard), programme * 110 / 100);
        EXPECT_LE(longest_silence_ms(heard, programme / 4), 200);
        SND_StreamFree(h);
    }
}

TEST_F(SndStream, ReconnectsToALiveStationHearNothingTwiceAndFallNoFurtherBehind) {
    // A live station: each connection's burst is the last 4 s the station
    // sent, so it repeats the end of the connection before, and each is
    // cut 2 s after its burst. The programme is a rising sweep, so the pitch
    // heard tells where in the programme the listener is.
    const double f0 = 200, rise_per_s = 30;
    Station station({"--audio", synth_mp3("sweep", {"30", "sine", "200:1100", "vol", "0.5"}),
                     "--live", "--metaint", "8000", "--title", "T", "--burst", "64000", "--fault",
                     "cut-mid-frame=96000"});
    Recorder rec;
    uint32_t h = open(station.url());
    ASSERT_NE(h, 0u) << SND_ErrorGetCode();
    size_t mark = rec.frames();
    ASSERT_TRUE(SND_ChannelPlay(h, false));
    size_t first = first_loud(rec.left(mark, 2 * rate));
    ASSERT_NE(first, std::string::npos) << "no sound after Play";
    std::vector<int16_t> heard = rec.left(mark + first, 14 * rate);
    EXPECT_GE(station.requests(), 5);
    // How far the programme heard is behind the time it is heard at: a
    // repeat puts it further behind, a gap ahead.
    double least = 1e9, most = -1e9;
    for (size_t at = rate / 2; at + rate / 10 <= heard.size(); at += rate / 10) {
        double programme_s = (frequency_of(slice(heard, at, rate / 10)) - f0) / rise_per_s;
        double behind = double(at) / rate - programme_s;
        least = std::min(least, behind);
        most = std::max(most, behind);
    }
    EXPECT_LT(most - least, 0.5) << "the programme heard fell behind by " << most - least
                                 << " s over " << station.requests() << " connections";
    EXPECT_LE(longest_silence_ms(heard, 4000), 200);
    SND_StreamFree(h);
}

TEST_F(SndStream, PlayAfterTheServerDroppedAStoppedStreamStartsAfresh) {
    Station station(
        {"--audio", tone_mp3(1000, 5), "--metaint", "0", "--fault", "close-after=40000"});
    std::atomic<bool> ended{false};
    uint32_t h = open(
        station.url(), 0,
        [](const void* data, uint32_t, void* user) {
            if (!data)
                *static_cast<std::atomic<bool>*>(user) = true;
        },
        &ended);
    ASSERT_NE(h, 0u) << SND_ErrorGetCode();
    // The server sends its 40000 bytes and hangs up while the stream is
    // stopped; the null buffer says the download ended.
    ASSERT_TRUE(wait_until([&] { return ended.load(); }));
    ASSERT_EQ(station.requests(), 1);
    ASSERT_TRUE(SND_ChannelPlay(h, false));
    // The stale buffer is dropped: the stream waits for the new connection.
    // On loopback that connection can already be playing by now; the
    // station notes a request before it answers it, so a stream playing
    // with one request noted is playing the stale buffer.
    uint32_t state = SND_ChannelIsActive(h);
    int requests = station.requests();
    EXPECT_TRUE(state == SND_ACTIVE_STALLED || (state == SND_ACTIVE_PLAYING && requests >= 2))
        << "state " << state << " with " << requests << " request(s)";
    EXPECT_TRUE(wait_until([&] { return station.requests() >= 2; }));
    EXPECT_TRUE(becomes(h, SND_ACTIVE_PLAYING));
}

TEST_F(SndStream, APlaylistPlaysItsFirstWorkingEntry) {
    Station station({"--audio", tone_mp3(1000, 5), "--title", "Из плейлиста"});
    std::string dead = "http://127.0.0.1:" + std::to_string(closed_port()) + "/dead";
    CannedServer pls("HTTP/1.0 200 OK\r\nContent-Type: audio/x-scpls\r\n\r\n[playlist]\n"
                     "File1=" +
                     dead + "\nFile2=file:///etc/passwd\nFile3=" + station.url() +
                     "\nNumberOfEntries=3\n");
    CannedServer m3u("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n#EXTM3U\n" + dead + "\n" +
                     pls.url("/listen.pls") + "\n");
    for (const std::string& url : {pls.url("/listen.pls"), m3u.url("/listen.m3u")}) {
        SCOPED_TRACE(url);
        uint32_t h = open(url);
        ASSERT_NE(h, 0u) << SND_ErrorGetCode();
        const char* meta = SND_ChannelGetTags(h, SND_TAG_META);
        ASSERT_NE(meta, nullptr);
        EXPECT_EQ(std::string(meta), "StreamTitle='Из плейлиста';StreamUrl='';");
        ASSERT_TRUE(SND_ChannelPlay(h, false));
        EXPECT_TRUE(becomes(h, SND_ACTIVE_PLAYING));
        SND_StreamFree(h);
    }
    SND_SetConfig(SND_CONFIG_NET_PLAYLIST, 0);
    EXPECT_EQ(open(pls.url("/listen.pls")), 0u);
    EXPECT_EQ(SND_ErrorGetCode(), SND_ERROR_FORMAT);
}

TEST_F(SndStream, APlaylistWithNothingPlayableSaysWhy) {
    Station html({"--audio", tone_mp3(1000, 3), "--fault", "html"});
    std::string dead = "http://127.0.0.1:" + std::to_string(closed_port()) + "/dead";
    auto pls = [](const std::vector<std::string>& entries) {
        std::string body = "[playlist]\n";
        for (size_t i = 0; i < entries.size(); ++i)
            body += "File" + std::to_string(i + 1) + "=" + entries[i] + "\n";
        return "HTTP/1.0 200 OK\r\nContent-Type: audio/x-scpls\r\n\r\n" + body;
    };
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        int code;
    } cases[] = {
        {"every entry unreachable", {dead, dead + "2"}, SND_ERROR_FILEOPEN},
        {"every entry not audio", {html.url(), html.url("/other")}, SND_ERROR_FORMAT},
        {"unreachable, then not audio", {dead, html.url()}, SND_ERROR_FORMAT},
        {"not audio, then unreachable", {html.url(), dead}, SND_ERROR_FORMAT},
        {"no http entry", {"file:///etc/passwd"}, SND_ERROR_FORMAT},
        {"no entry at all", {}, SND_ERROR_FORMAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CannedServer server(pls(c.entries));
        EXPECT_EQ(open(server.url("/listen.pls")), 0u);
        EXPECT_EQ(SND_ErrorGetCode(), c.code);
    }
}

TEST_F(SndStream, OddlyShapedMetadataIsTheTitleAndKeepsTheConnection) {
    struct Case {
        const char* name;
        std::string sent;
        std::string text; // what the library gives
    } cases[] = {
        {"no final semicolon", "StreamTitle='Artist - Song'", "StreamTitle='Artist - Song'"},
        {"a key with a digit", "Stream2Title='Artist - Song';", "Stream2Title='Artist - Song';"},
        {"text after the last quote", "StreamTitle='Artist - Song';x",
         "StreamTitle='Artist - Song';x"},
        {"control characters", "StreamTitle='A\r\nB\x1b[31mC\x07\x08\tD\x7f';",
         "StreamTitle='A  B [31mC   D ';"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Station station({"--audio", tone_mp3(1000, 5), "--metaint", "2000", "--fault", "meta-raw",
                         "--title", c.sent});
        std::atomic<size_t> audio{0};
        uint32_t h = open(
            station.url(), 0,
            [](const void* data, uint32_t length, void* user) {
                if (data)
                    *static_cast<std::atomic<size_t>*>(user) += length;
            },
            &audio);
        ASSERT_NE(h, 0u) << SND_ErrorGetCode();
        const char* meta = SND_ChannelGetTags(h, SND_TAG_META);
        ASSERT_NE(meta, nullptr);
        EXPECT_EQ(std::string(meta), c.text);
        // Past the burst, fifty blocks on: still the first connection.
        ASSERT_TRUE(SND_ChannelPlay(h, false));
        ASSERT_TRUE(wait_until([&] { return audio > 100'000; }, 60s));
        EXPECT_EQ(station.requests(), 1);
        EXPECT_EQ(SND_ChannelIsActive(h), SND_ACTIVE_PLAYING);
        meta = SND_ChannelGetTags(h, SND_TAG_META);
        ASSERT_NE(meta, nullptr);
        EXPECT_EQ(std::string(meta), c.text);
        SND_StreamFree(h);
    }
}

TEST_F(SndStream, AStationMovedToHttpsPlaysOnlyWithACertificateThatVerifies) {
    Station station({"--audio", tone_mp3(1000, 5), "--title", "Через TLS"});
    const Certificates& ours = certificates("trusted");
    const Certificates& stranger = certificates("stranger");
    TlsTerminator tls(station.port(), ours);
    TlsTerminator impostor(station.port(), stranger);
    // The station's old http address answers with a redirect to https.
    auto moved_to = [](const std::string& url) {
        return "HTTP/1.0 301 Moved Permanently\r\nLocation: " + url +
               "\r\nContent-Length: 0\r\n\r\n";
    };
    CannedServer moved(moved_to(tls.url()));
    CannedServer moved_to_impostor(moved_to(impostor.url()));
    // As the player reaches its station: the first hop through a proxy, the
    // redirect's https address (on 127.0.0.1) straight.
    const std::string station_url = "http://radio.velmora.invalid:8051/128";
    ForwardProxy proxy({station_url + "=" + moved.url("/128"),
                        "http://impostor.velmora.invalid:8051/128=" +
                            moved_to_impostor.url("/128")});
    const std::string via_proxy = "http_proxy=" + proxy.url();
    // A desktop may name the system's bundle for every program.
    const std::string system_bundle = "CURL_CA_BUNDLE=/etc/ssl/certs/ca-certificates.crt";
    const std::string plays = "open ok\nmeta StreamTitle='Через TLS';StreamUrl='';\nactive 1\n";
    const std::string refused = "open error 2\n";
    struct Case {
        const char* name;
        std::string url;
        std::vector<std::string> env; // a bare name: not set at all
        std::string out;
    } cases[] = {
        {"redirected to https, a private authority in SSL_CERT_FILE",
         moved.url("/128"),
         {"CURL_CA_BUNDLE=", "SSL_CERT_FILE=" + ours.ca},
         plays},
        {"SSL_CERT_FILE alone, through the proxy",
         station_url,
         {"CURL_CA_BUNDLE", "SSL_CERT_FILE=" + ours.ca, via_proxy},
         plays},
        {"SSL_CERT_FILE beside CURL_CA_BUNDLE naming the system's bundle, through the proxy",
         station_url,
         {system_bundle, "SSL_CERT_FILE=" + ours.ca, via_proxy},
         plays},
        {"a private authority in CURL_CA_BUNDLE, another in SSL_CERT_FILE",
         tls.url(),
         {"CURL_CA_BUNDLE=" + ours.ca, "SSL_CERT_FILE=" + stranger.ca},
         plays},
        {"the system's authorities only",
         moved.url("/128"),
         {"CURL_CA_BUNDLE", "SSL_CERT_FILE"},
         refused},
        {"a certificate from another authority",
         moved_to_impostor.url("/128"),
         {"CURL_CA_BUNDLE=", "SSL_CERT_FILE=" + ours.ca},
         refused},
        {"a certificate from another authority, both variables set, through the proxy",
         "http://impostor.velmora.invalid:8051/128",
         {system_bundle, "SSL_CERT_FILE=" + ours.ca, via_proxy},
         refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> env = c.env;
        env.insert(env.end(), {"SSL_CERT_DIR", "https_proxy", "no_proxy=127.0.0.1"});
        std::string out;
        run_command({SND_PROBE, c.url, "1"}, &out, env);
        EXPECT_EQ(out, c.out);
    }
}

TEST_F(SndStream, StatusLinesAndAudioReachTheDownloadCallback) {
    Station station({"--audio", tone_mp3(1000, 5), "--metaint", "8000", "--title", "X"});
    struct Log {
        std::mutex mutex;
        std::vector<std::string> lines;
        size_t audio{0};
        std::atomic<int> calls{0};
    };
    auto proc = [](const void* data, uint32_t length, void* user) {
        auto* log = static_cast<Log*>(user);
        ++log->calls;
        std::lock_guard lock(log->mutex);
        if (data && length == 0)
            log->lines.emplace_back(static_cast<const char*>(data));
        else if (data)
            log->audio += length;
    };
    Log with, without;
    uint32_t a = open(station.url(), SND_STREAM_STATUS, proc, &with);
    uint32_t b = open(station.url(), 0, proc, &without);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    {
        std::lock_guard lock(with.mutex);
        ASSERT_FALSE(with.lines.empty());
        EXPECT_EQ(with.lines[0], "HTTP/1.0 200 OK");
        EXPECT_NE(std::find(with.lines.begin(), with.lines.end(), "icy-metaint:8000"),
                  with.lines.end());
        EXPECT_GT(with.audio, 8000u);
    }
    {
        std::lock_guard lock(without.mutex);
        EXPECT_TRUE(without.lines.empty());
        EXPECT_GT(without.audio, 8000u);
    }
    // Once freed, a stream calls back no more, even while its server sends.
    ASSERT_TRUE(SND_ChannelPlay(a, false));
    ASSERT_TRUE(SND_StreamFree(a));
    int after_free = with.calls;
    ASSERT_TRUE(SND_ChannelPlay(b, false));
    ASSERT_TRUE(wait_until([&] { return without.calls > 200; }));
    EXPECT_EQ(with.calls, after_free);
}

TEST_F(SndStream, ProbeFollowsTheProxyVariableAndExitsCleanlyWhilePlaying) {
    // Titles change every 50 ms while the probe leaves its stream playing at exit.
    Station station({"--audio", tone_mp3(1000, 5), "--metaint", "1000", "--title-interval-ms", "50",
                     "--title", "Один", "--title", "Два", "--title", "Три"});
    std::string out;
    // The host name is never resolved: the request goes to the proxy.
    int rc = run_command({SND_PROBE, "http://radio.velmora.invalid:8051/128", "2"}, &out,
                         {"http_proxy=" + station.url("")});
    EXPECT_EQ(rc, 0) << out;
    EXPECT_TRUE(out.starts_with("open ok\nmeta StreamTitle='")) << out;
    EXPECT_NE(out.find("\nactive 1\n"), std::string::npos) << out;
    size_t metas = 0;
    for (size_t p = out.find("meta "); p != std::string::npos; p = out.find("meta ", p + 1))
        ++metas;
    EXPECT_GT(metas, 5u) << out;
}

} // namespace
