// Tests of the test station: its pure parts (ICY blocks, frame scanning,
// option and request parsing) and the running server as a client sees it.
#include "icy_block.h"
#include "mp3_loop.h"
#include "net.h"
#include "station.h"
#include "tool_process.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace std::chrono_literals;
using tools_test::fetch;
using tools_test::header_value;
using tools_test::split_icy;
using tools_test::ToolProcess;

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    for (std::string line; std::getline(ss, line);)
        out.push_back(line);
    return out;
}

std::vector<std::string> station_args(std::vector<std::string> extra) {
    std::vector<std::string> args = {"--port",     "0",  "--audio", tools_test::test_mp3(),
                                     "--duration", "120"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

const std::string icy_request = "GET /128 HTTP/1.1\r\nHost: 127.0.0.1\r\nIcy-MetaData: 1\r\n\r\n";

bool starts_with_frame_sync(const std::string& audio) {
    return audio.size() >= 2 && static_cast<unsigned char>(audio[0]) == 0xFF &&
           (static_cast<unsigned char>(audio[1]) & 0xE0) == 0xE0;
}

// A MPEG-1 Layer III frame, 128 kbps, 44.1 kHz: 417 bytes, 418 with padding.
std::string fake_frame(bool padding, char fill) {
    std::string frame(padding ? 418 : 417, fill);
    frame[0] = '\xFF';
    frame[1] = '\xFB';
    frame[2] = padding ? '\x92' : '\x90';
    frame[3] = '\x00';
    return frame;
}

// The station's own clock as a listener sees it, for a station whose one
// title is "{n}" (the slot number, from 1): for each metadata block in
// order, the slot that was current when the block was made. "{n}" changes
// at every slot, so an empty block (no change) was made in the same slot as
// the block before it. A block cannot be made before the audio ahead of it
// may be sent, so these numbers tell when the audio went out on the
// station's clock, whatever the load on the machine: load only delays.
std::vector<long> block_slots(const std::string& body, size_t metaint) {
    std::vector<long> slots;
    long current = 0;
    for (const std::string& block : split_icy(body, metaint).blocks) {
        if (!block.empty())
            current = std::stol(block.substr(13)); // after "StreamTitle='"
        slots.push_back(current);
    }
    return slots;
}

// Options for a station that numbers its half-second slots in its title.
std::vector<std::string> slot_clock_args(std::vector<std::string> extra) {
    std::vector<std::string> args = {"--title", "{n}", "--title-interval-ms", "500"};
    args.insert(args.end(), extra.begin(), extra.end());
    return station_args(args);
}

} // namespace

TEST(IcyBlock, LengthByteCountsSixteenByteUnitsAndPadsWithZeros) {
    struct Case {
        std::string title;
        size_t units;
    };
    // "StreamTitle='" and "';StreamUrl='';" take 28 bytes around the title.
    const Case cases[] = {
        {"", 2},      {"A - B", 3},
        {"abcd", 2},                              // exactly 32 bytes: no padding
        {"abcde", 3}, {"Кино - Группа крови", 4}, // 33 bytes of UTF-8 + 28
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::string block = station::icy_block(c.title);
        ASSERT_EQ(block.size(), 1 + c.units * 16);
        EXPECT_EQ(static_cast<unsigned char>(block[0]), c.units);
        std::string text = "StreamTitle='" + c.title + "';StreamUrl='';";
        EXPECT_EQ(block.substr(1, text.size()), text);
        EXPECT_EQ(block.find_first_not_of('\0', 1 + text.size()), std::string::npos);
    }
}

TEST(IcyBlock, IcecastStyleCarriesTheTitleAlone) {
    // "StreamTitle='" and "';" take 15 bytes around the title.
    std::string block = station::icy_block("Кино", station::MetaStyle::Icecast);
    const std::string text = "StreamTitle='Кино';"; // 23 bytes: two units
    ASSERT_EQ(block.size(), 1 + 2 * 16u);
    EXPECT_EQ(static_cast<unsigned char>(block[0]), 2);
    EXPECT_EQ(block.substr(1, text.size()), text);
    EXPECT_EQ(block.find_first_not_of('\0', 1 + text.size()), std::string::npos);
}

TEST(IcyBlock, OverlongTitleIsCutToOneBlockOnACharacterBoundary) {
    std::string title;
    for (int i = 0; i < 3000; ++i)
        title += "я";
    std::string block = station::icy_block(title);
    ASSERT_EQ(block.size(), 1 + 255 * 16u);
    EXPECT_EQ(static_cast<unsigned char>(block[0]), 255);
    std::string text = block.substr(1, block.find('\0', 1) - 1);
    ASSERT_TRUE(text.ends_with("';StreamUrl='';"));
    size_t cyrillic_bytes = text.size() - 28;
    EXPECT_EQ(cyrillic_bytes % 2, 0u) << "a two-byte character was split";
}

TEST(Mp3Loop, FrameLengthsFromHeaders) {
    struct Case {
        uint8_t header[4];
        size_t length;
    };
    const Case cases[] = {
        {{0xFF, 0xFB, 0x90, 0x00}, 417}, // MPEG-1 Layer III 128 kbps 44.1 kHz
        {{0xFF, 0xFB, 0x92, 0x00}, 418}, // the same, padded
        {{0xFF, 0xFB, 0x94, 0x00}, 384}, // 48 kHz
        {{0xFF, 0xF3, 0x90, 0x00}, 261}, // MPEG-2 Layer III 80 kbps 22.05 kHz
        {{0xFF, 0xFD, 0x80, 0x00}, 417}, // MPEG-1 Layer II 128 kbps 44.1 kHz
        {{0xFF, 0xFF, 0x40, 0x00}, 136}, // MPEG-1 Layer I 128 kbps 44.1 kHz (34 slots)
        {{0xFF, 0xFB, 0xF0, 0x00}, 0},   // bitrate index 15
        {{0xFF, 0xFB, 0x00, 0x00}, 0},   // free format
        {{0xFF, 0xFB, 0x9C, 0x00}, 0},   // sample-rate index 3
        {{0xFF, 0xEB, 0x90, 0x00}, 0},   // reserved version
        {{0xFF, 0xF9, 0x90, 0x00}, 0},   // reserved layer
        {{0xFE, 0xFB, 0x90, 0x00}, 0},   // no sync
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::vector<int>(c.header, c.header + 4)));
        EXPECT_EQ(station::mpeg_frame_length(c.header), c.length);
    }
}

TEST(Mp3Loop, KeepsOnlyWholeFramesAndSkipsTagsAndJunk) {
    std::string id3 = "ID3\x04";
    id3 += std::string("\x00\x00\x00\x00\x00\x10", 6);                // 16 bytes of tag follow
    id3 += std::string("\xFF\xFB\x90\x00", 4) + std::string(12, 'x'); // a false sync inside
    std::string frames = fake_frame(false, 'a') + fake_frame(true, 'b') + fake_frame(false, 'c');
    std::string data = id3 + "junk\xFF" + frames + fake_frame(false, 'd').substr(0, 200);
    std::vector<uint8_t> bytes(data.begin(), data.end());
    std::vector<uint8_t> out = station::extract_frames(bytes);
    EXPECT_EQ(std::string(out.begin(), out.end()), frames);

    std::string junk(5000, '\x55');
    EXPECT_TRUE(station::extract_frames({junk.begin(), junk.end()}).empty());
}

TEST(Mp3Loop, MadeTestAudioIsWholeFrames) {
    std::string error;
    std::vector<uint8_t> frames = station::load_mp3_frames(tools_test::test_mp3(), error);
    ASSERT_FALSE(frames.empty()) << error;
    // Walking frame by frame must land exactly on the end.
    size_t pos = 0;
    while (pos + 4 <= frames.size()) {
        size_t len = station::mpeg_frame_length(&frames[pos]);
        ASSERT_GT(len, 0u) << "at " << pos;
        pos += len;
    }
    EXPECT_EQ(pos, frames.size());
}

TEST(StationOptions, FaultNamesAndArguments) {
    struct Case {
        std::string option;
        bool ok;
        station::FaultKind kind;
        long arg;
    };
    using K = station::FaultKind;
    const Case cases[] = {
        {"stall=5", true, K::Stall, 5},
        {"close-after=100000", true, K::CloseAfter, 100000},
        {"drip", true, K::Drip, 0},
        {"drip=300", true, K::Drip, 300},
        {"meta-short", true, K::MetaShort, 0},
        {"meta-long", true, K::MetaLong, 0},
        {"garbage", true, K::Garbage, 0},
        {"html", true, K::Html, 0},
        {"redirect-loop", true, K::RedirectLoop, 0},
        {"playlist-self", true, K::PlaylistSelf, 0},
        {"playlist-huge=m3u", true, K::PlaylistHuge, 0},
        {"huge-headers", true, K::HugeHeaders, 0},
        {"status=404", true, K::Status, 404},
        {"status=500", true, K::Status, 500},
        {"cut-mid-frame=33333", true, K::CutMidFrame, 33333},
        {"cut-in-meta=33000", true, K::CutInMeta, 33000},
        {"cut-after-meta=33000", true, K::CutAfterMeta, 33000},
        {"channel-flip=mono.mp3", true, K::ChannelFlip, 0},
        {"channel-flip", false, K::None, 0},
        {"long-header", true, K::LongHeader, 0},
        {"long-location", true, K::LongLocation, 0},
        {"meta-raw", true, K::MetaRaw, 0},
        {"id3=120000", true, K::Id3, 120000},
        {"id3-footer=200000", true, K::Id3Footer, 200000},
        {"id3=10", false, K::None, 0},
        {"id3", false, K::None, 0},
        {"stall", false, K::None, 0},
        {"stall=-1", false, K::None, 0},
        {"stall=x", false, K::None, 0},
        {"status=99", false, K::None, 0},
        {"status=9999999999999", false, K::None, 0},
        {"html=1", false, K::None, 0},
        {"playlist-self=xspf", false, K::None, 0},
        {"nonsense", false, K::None, 0},
        {"", false, K::None, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        station::Fault fault;
        std::string error;
        ASSERT_EQ(station::parse_fault(c.option, fault, error), c.ok);
        if (c.ok) {
            EXPECT_EQ(fault.kind, c.kind);
            EXPECT_EQ(fault.arg, c.arg);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(RequestParsing, RequestHeadsAndUrls) {
    auto req = tools::parse_request_head("GET http://Radio.Example:8051/128 HTTP/1.1\r\n"
                                         "Host: radio.example:8051\r\nIcy-MetaData:1\r\n\r\n");
    ASSERT_TRUE(req);
    EXPECT_EQ(req->method, "GET");
    EXPECT_EQ(req->target, "http://Radio.Example:8051/128");
    EXPECT_EQ(req->header("icy-metadata"), "1");
    EXPECT_EQ(tools::origin_path(req->target), "/128");

    for (const char* bad :
         {"", "\r\n\r\n", "GET\r\n\r\n", "GET /x\r\n\r\n", "GET  /x HTTP/1.0\r\n\r\n",
          "GET /x FTP/1\r\n\r\n", "GET /x HTTP/1.0\r\nno colon\r\n\r\n",
          "GET /x HTTP/1.0\r\n: empty name\r\n\r\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(tools::parse_request_head(bad));
    }

    struct UrlCase {
        std::string url;
        bool ok;
        std::string host;
        uint16_t port;
        std::string path;
    };
    const UrlCase urls[] = {
        {"http://Radio.Example:8051/128", true, "radio.example", 8051, "/128"},
        {"http://h/", true, "h", 80, "/"},
        {"http://h", true, "h", 80, "/"},
        {"HTTP://h:1/a?b=c", true, "h", 1, "/a?b=c"},
        {"https://h/", false, "", 0, ""},
        {"http://:80/", false, "", 0, ""},
        {"http://h:0/", false, "", 0, ""},
        {"http://h:65536/", false, "", 0, ""},
        {"http://h:12a/", false, "", 0, ""},
        {"http://h:/", false, "", 0, ""},
        {"/128", false, "", 0, ""},
    };
    for (const UrlCase& c : urls) {
        SCOPED_TRACE(c.url);
        auto url = tools::parse_http_url(c.url);
        ASSERT_EQ(url.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(url->host, c.host);
            EXPECT_EQ(url->port, c.port);
            EXPECT_EQ(url->path, c.path);
        }
    }
}

// The station as a listener sees it, in the two modes with headers.
TEST(TestStation, AnswersAsIcecastOrShoutcastWithMetadataAtMetaint) {
    struct Case {
        std::string mode;
        std::string status_line;
    };
    for (const Case& c : {Case{"icecast", "HTTP/1.0 200 OK"}, Case{"shoutcast", "ICY 200 OK"}}) {
        SCOPED_TRACE(c.mode);
        ToolProcess station(TEST_STATION_BIN, station_args({"--mode", c.mode, "--metaint", "1000",
                                                            "--title", "Тест it's A&B {port}"}));
        ASSERT_TRUE(station.ready());
        std::string expected_text =
            "StreamTitle='Тест it's A&B " + std::to_string(station.port()) + "';StreamUrl='';";

        tools_test::Reply r = fetch(station.port(), icy_request, 20000);
        ASSERT_TRUE(r.head.starts_with(c.status_line + "\r\n")) << r.head;
        EXPECT_EQ(header_value(r.head, "icy-metaint"), "1000");
        EXPECT_EQ(header_value(r.head, "content-type"), "audio/mpeg");
        EXPECT_EQ(header_value(r.head, "icy-br"), "128");
        EXPECT_EQ(header_value(r.head, "icy-name"),
                  "Test station " + std::to_string(station.port()));
        tools_test::IcyParts parts = split_icy(r.body, 1000);
        ASSERT_TRUE(parts.ok);
        ASSERT_GE(parts.blocks.size(), 10u);
        EXPECT_EQ(parts.blocks[0], expected_text);
        for (size_t i = 1; i < parts.blocks.size(); ++i)
            EXPECT_EQ(parts.blocks[i], "") << "block " << i << " repeats an unchanged title";
        EXPECT_TRUE(starts_with_frame_sync(parts.audio));

        // Without Icy-MetaData the same station sends plain audio.
        r = fetch(station.port(), "GET /128 HTTP/1.0\r\n\r\n", 20000);
        ASSERT_TRUE(r.head.starts_with(c.status_line + "\r\n")) << r.head;
        EXPECT_EQ(header_value(r.head, "icy-metaint"), "");
        EXPECT_EQ(r.body.find("StreamTitle"), std::string::npos);
        EXPECT_TRUE(starts_with_frame_sync(r.body));
    }
}

TEST(TestStation, BareModeSendsAudioWithNoHeadAtAll) {
    ToolProcess station(TEST_STATION_BIN, station_args({"--mode", "bare"}));
    ASSERT_TRUE(station.ready());
    tools_test::Reply r = fetch(station.port(), icy_request, 5000, 20s, false);
    ASSERT_GE(r.body.size(), 5000u);
    EXPECT_TRUE(starts_with_frame_sync(r.body));
    EXPECT_EQ(r.body.find("StreamTitle"), std::string::npos);
}

// Each channel loops its own file, frame by frame, with no bytes between
// the end of the file and its start again.
TEST(TestStation, EachChannelLoopsItsOwnFramesSeamlessly) {
    const int tones[] = {1000, 2000};
    ToolProcess station(TEST_STATION_BIN,
                        {"--port", "0", "--port", "0", "--audio", tools_test::test_mp3(tones[0]),
                         "--audio", tools_test::test_mp3(tones[1]), "--mode", "bare", "--burst",
                         "120000", "--duration", "60"},
                        2);
    ASSERT_TRUE(station.ready());
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(tones[i]);
        std::string error;
        std::vector<uint8_t> frames =
            station::load_mp3_frames(tools_test::test_mp3(tones[i]), error);
        ASSERT_FALSE(frames.empty()) << error;
        ASSERT_LT(frames.size(), 60000u);
        std::string loop(frames.begin(), frames.end());
        tools_test::Reply r =
            fetch(station.ports()[i], "GET / HTTP/1.0\r\n\r\n", 120000, 20s, false);
        ASSERT_GE(r.body.size(), 120000u);
        std::string expected = loop + loop + loop;
        EXPECT_TRUE(r.body.substr(0, 120000) == expected.substr(0, 120000));
    }
}

TEST(TestStation, AbsoluteUriRequestsAreServedOnEveryPort) {
    ToolProcess station(TEST_STATION_BIN,
                        {"--port", "0", "--port", "0", "--audio", tools_test::test_mp3(), "--title",
                         "ch {port}", "--metaint", "500", "--duration", "60"},
                        2);
    ASSERT_TRUE(station.ready());
    ASSERT_NE(station.ports()[0], station.ports()[1]);
    for (uint16_t port : station.ports()) {
        SCOPED_TRACE(port);
        tools_test::Reply r =
            fetch(port,
                  "GET http://radio.velmora.fm:8051/128 HTTP/1.1\r\nHost: radio.velmora.fm:8051\r\n"
                  "Icy-MetaData: 1\r\n\r\n",
                  2000);
        ASSERT_TRUE(r.head.starts_with("HTTP/1.0 200 OK\r\n")) << r.head;
        tools_test::IcyParts parts = split_icy(r.body, 500);
        ASSERT_FALSE(parts.blocks.empty());
        EXPECT_EQ(parts.blocks[0], "StreamTitle='ch " + std::to_string(port) + "';StreamUrl='';");
    }
}

// Titles change on the schedule; every listener is told once per change, and
// the log holds what was sent, in order.
TEST(TestStation, TitleChangesArriveOnceEachAndAreLogged) {
    std::string log = tools_test::scratch_dir() + "/titles-sent.log";
    ToolProcess station(
        TEST_STATION_BIN,
        station_args({"--metaint", "4000", "--burst", "8000", "--title", "A {n}", "--title",
                      "B {n}", "--title-interval-ms", "700", "--log", log}));
    ASSERT_TRUE(station.ready());
    // The audio is paced: 48 000 bytes past the burst take at least 3 s, so
    // several slots of 0.7 s pass however slow the machine.
    tools_test::Reply r = fetch(station.port(), icy_request, 8000 + 48000 + 13 * 200, 60s);
    tools_test::IcyParts parts = split_icy(r.body, 4000);
    ASSERT_TRUE(parts.ok);
    std::vector<std::string> titles;
    for (const std::string& b : parts.blocks) {
        if (b.empty())
            continue;
        std::string title = b.substr(13, b.find("';") - 13);
        if (!titles.empty()) {
            EXPECT_NE(title, titles.back()) << "an unchanged title was sent again";
        }
        titles.push_back(title);
    }
    ASSERT_GE(titles.size(), 3u);
    EXPECT_EQ(titles[0], "A 1");
    EXPECT_TRUE(titles[1].starts_with("B ")) << titles[1];

    std::vector<std::string> logged = lines_of(read_file(log));
    ASSERT_GE(logged.size(), titles.size());
    logged.resize(titles.size());
    EXPECT_EQ(logged, titles);
}

TEST(TestStation, TitlesFileFeedsTheSchedule) {
    std::string file = tools_test::scratch_dir() + "/titles.txt";
    std::ofstream(file) << "Первый\r\n\nSecond & 'third'\n";
    ToolProcess station(TEST_STATION_BIN,
                        station_args({"--metaint", "2000", "--burst", "4000", "--titles-file", file,
                                      "--title-interval-ms", "400"}));
    ASSERT_TRUE(station.ready());
    tools_test::Reply r = fetch(station.port(), icy_request, 4000 + 32000, 60s);
    tools_test::IcyParts parts = split_icy(r.body, 2000);
    std::vector<std::string> seen;
    for (const std::string& b : parts.blocks)
        if (!b.empty())
            seen.push_back(b);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], "StreamTitle='Первый';StreamUrl='';");
    EXPECT_EQ(seen[1], "StreamTitle='Second & 'third'';StreamUrl='';");
}

// After the burst the audio goes at the bitrate, never as the flood of a
// file: at 64 kbps (8000 bytes a second) block k, after k × 4000 bytes of
// which 4000 came in the burst, is made (k - 1) / 2 s or more after the
// start, in slot k or later. How fast it really goes is station_pace's
// figure (bench/tools).
TEST(TestStation, PacesAudioAtTheBitrateAfterTheBurst) {
    ToolProcess station(TEST_STATION_BIN, slot_clock_args({"--bitrate", "64", "--burst", "4000",
                                                           "--metaint", "4000"}));
    ASSERT_TRUE(station.ready());
    tools_test::Reply r = fetch(station.port(), icy_request, 5 * (4000 + 33), 60s);
    EXPECT_FALSE(r.closed);
    std::vector<long> slots = block_slots(r.body, 4000);
    ASSERT_GE(slots.size(), 5u);
    for (size_t k = 1; k <= 5; ++k)
        EXPECT_GE(slots[k - 1], long(k)) << "block " << k << " came too early";
}

TEST(TestStation, EndsByItselfAfterItsDuration) {
    ToolProcess station(TEST_STATION_BIN,
                        {"--port", "0", "--audio", tools_test::test_mp3(), "--duration", "1"});
    ASSERT_TRUE(station.ready());
    EXPECT_EQ(station.wait_exit(30s), 0);
}

TEST(TestStation, RefusesBadOptionsWithAMessage) {
    std::string text_file = tools_test::scratch_dir() + "/not-audio.mp3";
    std::ofstream(text_file) << "this is not an MP3 file\n";
    const std::vector<std::vector<std::string>> cases = {
        {"--audio", tools_test::test_mp3()},
        {"--port", "0"},
        {"--port", "abc", "--audio", tools_test::test_mp3()},
        {"--port", "70000", "--audio", tools_test::test_mp3()},
        {"--port", "0", "--audio", "/nonexistent.mp3"},
        {"--port", "0", "--audio", text_file},
        {"--port", "0", "--audio", tools_test::test_mp3(), "--fault", "nonsense"},
        {"--port", "0", "--audio", tools_test::test_mp3(), "--metaint", "-1"},
        {"--port", "0", "--audio", tools_test::test_mp3(), "--mode", "winamp"},
        {"--port", "0", "--audio", tools_test::test_mp3(), "--titles-file", "/nonexistent"},
        {"--port", "0", "--audio", tools_test::test_mp3(), "--bitrate"},
        {"--port", "0", "--port", "0", "--audio", tools_test::test_mp3(), "--audio",
         tools_test::test_mp3(), "--audio", tools_test::test_mp3()},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        ToolProcess station(TEST_STATION_BIN, args);
        EXPECT_FALSE(station.ready());
        EXPECT_EQ(station.wait_exit(30s), 2);
    }
}

TEST(TestStation, BadRequestsAreRefusedAndServingGoesOn) {
    ToolProcess station(TEST_STATION_BIN, station_args({}));
    ASSERT_TRUE(station.ready());
    const std::string bad[] = {
        "\r\n\r\n",
        "HELLO\r\n\r\n",
        "GET /x HTTP/1.1\r\nbroken header line\r\n\r\n",
        std::string(1, '\0') + "\xFF\xFE garbage\r\n\r\n",
    };
    for (const std::string& request : bad) {
        SCOPED_TRACE(testing::PrintToString(request));
        tools_test::Reply r = fetch(station.port(), request, 1000);
        EXPECT_TRUE(r.head.starts_with("HTTP/1.0 400 ")) << r.head;
        EXPECT_TRUE(r.closed);
    }
    // A head that never ends is cut off, not buffered for ever.
    tools_test::Reply r =
        fetch(station.port(), "GET / HTTP/1.1\r\nX: " + std::string(200000, 'a'), 1);
    EXPECT_TRUE(r.closed);

    r = fetch(station.port(), icy_request, 1000);
    EXPECT_TRUE(r.head.starts_with("HTTP/1.0 200 OK\r\n")) << r.head;
}

// ---- Fault modes: what a listener receives from a misbehaving station. ----

namespace {

// A station with one fault, a 1 kHz tone and a single title.
std::vector<std::string> fault_args(const std::string& fault, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = station_args({"--fault", fault, "--title", "Fault test"});
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

} // namespace

TEST(StationFaults, SingleRepliesInPlaceOfAStream) {
    struct Case {
        std::string fault;
        std::string request;
        std::string status_line;
        std::string content_type;
        std::vector<std::string> body_has;
    };
    const std::string absolute = "GET http://radio.velmora.fm:8051/128 HTTP/1.1\r\n"
                                 "Host: radio.velmora.fm:8051\r\n\r\n";
    const std::string plain = "GET /128 HTTP/1.1\r\nHost: 127.0.0.1:8000\r\n\r\n";
    const Case cases[] = {
        {"status=404", plain, "HTTP/1.0 404 Not Found", "text/plain", {"Not Found"}},
        {"status=500", plain, "HTTP/1.0 500 Internal Server Error", "text/plain", {}},
        {"html", plain, "HTTP/1.0 200 OK", "text/html; charset=utf-8", {"<html>", "</html>"}},
        {"playlist-self",
         absolute,
         "HTTP/1.0 200 OK",
         "audio/x-scpls",
         {"[playlist]\nFile1=http://radio.velmora.fm:8051/128\nNumberOfEntries=1\n"}},
        {"playlist-self",
         plain,
         "HTTP/1.0 200 OK",
         "audio/x-scpls",
         {"File1=http://127.0.0.1:8000/128\n"}},
        {"playlist-self=m3u",
         absolute,
         "HTTP/1.0 200 OK",
         "audio/x-mpegurl",
         {"#EXTM3U\nhttp://radio.velmora.fm:8051/128\n"}},
        {"playlist-huge",
         absolute,
         "HTTP/1.0 200 OK",
         "audio/x-scpls",
         {"File1=http://radio.velmora.fm:8051/huge/1.pls\n",
          "File10000=http://radio.velmora.fm:8051/huge/10000.pls\nNumberOfEntries=10000\n"}},
        {"playlist-huge=m3u",
         absolute,
         "HTTP/1.0 200 OK",
         "audio/x-mpegurl",
         {"#EXTM3U\nhttp://radio.velmora.fm:8051/huge/1.m3u\n", "/huge/10000.m3u\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault + " " + c.request);
        ToolProcess station(TEST_STATION_BIN, fault_args(c.fault));
        ASSERT_TRUE(station.ready());
        tools_test::Reply r = fetch(station.port(), c.request, 10000000);
        EXPECT_TRUE(r.closed);
        ASSERT_TRUE(r.head.starts_with(c.status_line + "\r\n")) << r.head;
        EXPECT_EQ(header_value(r.head, "content-type"), c.content_type);
        EXPECT_EQ(header_value(r.head, "content-length"), std::to_string(r.body.size()));
        for (const std::string& part : c.body_has)
            EXPECT_NE(r.body.find(part), std::string::npos) << part;
    }
}

TEST(StationFaults, RedirectLoopPointsBackAtTheSamePath) {
    ToolProcess station(TEST_STATION_BIN, fault_args("redirect-loop"));
    ASSERT_TRUE(station.ready());
    for (const char* target : {"/128", "http://radio.velmora.fm:8051/128"}) {
        SCOPED_TRACE(target);
        tools_test::Reply r =
            fetch(station.port(), std::string("GET ") + target + " HTTP/1.1\r\n\r\n", 1000000);
        ASSERT_TRUE(r.head.starts_with("HTTP/1.0 302 Found\r\n")) << r.head;
        EXPECT_EQ(header_value(r.head, "location"), "/128");
    }
}

TEST(StationFaults, HugeHeadersPrecedeANormalStream) {
    ToolProcess station(TEST_STATION_BIN, fault_args("huge-headers", {"--metaint", "1000"}));
    ASSERT_TRUE(station.ready());
    tools_test::Reply r = fetch(station.port(), icy_request, 5000, 60s);
    EXPECT_GE(r.head.size(), 1024u * 1024u);
    ASSERT_TRUE(r.head.starts_with("HTTP/1.0 200 OK\r\nX-Filler-0: ")) << r.head.substr(0, 100);
    EXPECT_EQ(header_value(r.head, "icy-metaint"), "1000");
    tools_test::IcyParts parts = split_icy(r.body, 1000);
    ASSERT_FALSE(parts.blocks.empty());
    EXPECT_EQ(parts.blocks[0], "StreamTitle='Fault test';StreamUrl='';");
}

TEST(StationFaults, GarbageHasNoFrameSyncAnywhere) {
    ToolProcess station(TEST_STATION_BIN, fault_args("garbage"));
    ASSERT_TRUE(station.ready());
    tools_test::Reply r = fetch(station.port(), "GET / HTTP/1.0\r\n\r\n", 60000);
    ASSERT_TRUE(r.head.starts_with("HTTP/1.0 200 OK\r\n"));
    EXPECT_EQ(header_value(r.head, "content-type"), "audio/mpeg");
    ASSERT_GE(r.body.size(), 60000u);
    EXPECT_EQ(r.body.find('\xFF'), std::string::npos);
}

TEST(StationFaults, CloseAfterEndsTheBodyAtExactlyThatByte) {
    ToolProcess station(TEST_STATION_BIN, fault_args("close-after=50000", {"--metaint", "1000"}));
    ASSERT_TRUE(station.ready());
    tools_test::Reply r = fetch(station.port(), icy_request, 10000000, 60s);
    EXPECT_TRUE(r.closed);
    EXPECT_EQ(r.body.size(), 50000u);
}

// A close that cuts into a title's block leaves that title unsent, so the
// log, which tells what listeners were sent, must not hold it; a close just
// after the whole block does log it. The first block, after 1000 bytes of
// audio, is 49 bytes long.
TEST(StationFaults, CloseAfterLogsOnlyTitlesSentWhole) {
    const struct {
        long close_after;
        bool logged;
    } cases[] = {{1000, false}, {1001, false}, {1048, false}, {1049, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.close_after);
        std::string log = tools_test::scratch_dir() + "/close-after-" +
                          std::to_string(c.close_after) + ".log";
        ToolProcess station(TEST_STATION_BIN,
                            fault_args("close-after=" + std::to_string(c.close_after),
                                       {"--metaint", "1000", "--log", log}));
        ASSERT_TRUE(station.ready());
        tools_test::Reply r = fetch(station.port(), icy_request, 10000, 60s);
        EXPECT_TRUE(r.closed);
        ASSERT_EQ(r.body.size(), size_t(c.close_after));
        std::vector<std::string> logged = lines_of(read_file(log));
        EXPECT_EQ(logged, c.logged ? std::vector<std::string>{"Fault test"}
                                   : std::vector<std::string>{});
    }
}

// Stall: the burst (two blocks of 4000 bytes), then nothing for 2 s, then
// the normal pace of 8000 bytes a second without catching up: block 3 is
// made 2.5 s or more after the start (slot 6 or later), block 4 3 s or more.
TEST(StationFaults, StallSendsNothingAfterTheBurstThenResumes) {
    ToolProcess station(TEST_STATION_BIN,
                        slot_clock_args({"--fault", "stall=2", "--bitrate", "64", "--burst",
                                         "8000", "--metaint", "4000"}));
    ASSERT_TRUE(station.ready());
    tools_test::Reply r = fetch(station.port(), icy_request, 4 * (4000 + 33), 60s);
    EXPECT_FALSE(r.closed);
    std::vector<long> slots = block_slots(r.body, 4000);
    ASSERT_GE(slots.size(), 4u);
    EXPECT_GE(slots[2], 6) << "audio went out during the stall";
    EXPECT_GE(slots[3], 7) << "the pace caught up after the stall";
}

// Drip: 800 bytes a second, a twentieth of the bitrate, from the first
// byte: block k, after k × 400 bytes, is made k / 2 s or more after the
// start (slot k + 1 or later), where the normal pace would make it in the
// first slot.
TEST(StationFaults, DripSendsFarBelowTheBitrate) {
    ToolProcess station(TEST_STATION_BIN, slot_clock_args({"--fault", "drip=800", "--burst", "0",
                                                           "--metaint", "400"}));
    ASSERT_TRUE(station.ready());
    tools_test::Reply r = fetch(station.port(), icy_request, 4 * (400 + 33), 60s);
    EXPECT_FALSE(r.closed);
    EXPECT_TRUE(starts_with_frame_sync(r.body));
    std::vector<long> slots = block_slots(r.body, 400);
    ASSERT_GE(slots.size(), 4u);
    for (size_t k = 1; k <= 4; ++k)
        EXPECT_GE(slots[k - 1], long(k) + 1) << "block " << k << " came too early";
}

// The first title block breaks the framing it announces; what follows is
// framed as if the block had been well made, so a client that trusts the
// length byte is off by the difference from then on.
TEST(StationFaults, MetadataBlockShorterOrLongerThanAnnounced) {
    const size_t metaint = 2000;
    const std::string text = "StreamTitle='Fault test';StreamUrl='';"; // 38 bytes: 3 units
    const size_t units = 3;
    struct Case {
        std::string fault;
        size_t sent; // metadata bytes really sent after the length byte
    };
    for (const Case& c : {Case{"meta-short", units * 16 / 2}, Case{"meta-long", units * 16 + 16}}) {
        SCOPED_TRACE(c.fault);
        ToolProcess station(TEST_STATION_BIN,
                            fault_args(c.fault, {"--metaint", std::to_string(metaint)}));
        ASSERT_TRUE(station.ready());
        tools_test::Reply r = fetch(station.port(), icy_request, 3 * metaint + 200);
        const std::string& b = r.body;
        ASSERT_GE(b.size(), 2 * metaint + 1 + c.sent + 1);
        EXPECT_EQ(static_cast<unsigned char>(b[metaint]), units);
        std::string sent = b.substr(metaint + 1, c.sent);
        EXPECT_EQ(sent.substr(0, std::min(sent.size(), text.size())),
                  text.substr(0, std::min(sent.size(), text.size())));
        if (c.sent > units * 16) {
            EXPECT_EQ(sent.substr(units * 16), std::string(16, 'X'));
        }
        // The next block, empty, comes metaint audio bytes after what was sent.
        EXPECT_EQ(b[metaint + 1 + c.sent + metaint], '\0');
    }
}

TEST(StationFaults, ExtremeMetaintsKeepTheFraming) {
    for (int metaint : {1, 65535}) {
        SCOPED_TRACE(metaint);
        ToolProcess station(TEST_STATION_BIN,
                            station_args({"--metaint", std::to_string(metaint), "--title", "Edge",
                                          "--burst", "140000"}));
        ASSERT_TRUE(station.ready());
        tools_test::Reply r = fetch(station.port(), icy_request, metaint == 1 ? 5000 : 140000);
        EXPECT_EQ(header_value(r.head, "icy-metaint"), std::to_string(metaint));
        tools_test::IcyParts parts = split_icy(r.body, static_cast<size_t>(metaint));
        ASSERT_TRUE(parts.ok);
        ASSERT_GE(parts.blocks.size(), 2u);
        EXPECT_EQ(parts.blocks[0], "StreamTitle='Edge';StreamUrl='';");
        EXPECT_EQ(parts.blocks[1], "");
        EXPECT_TRUE(starts_with_frame_sync(parts.audio));
    }
}
