// A real Icecast 2 server (the Icecast world of tools/world: icecast2, a live
// source feeding a tone per mount frame by frame, a title feeder, the forward
// proxy), heard through
// snd-probe as the player hears it: through http_proxy, on the station's URL.
#include "support.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace {

using namespace snd_test;

class IcecastWorld : public testing::Test {
protected:
    void SetUp() override {
        if (access("/usr/bin/icecast2", X_OK) != 0 || access("/usr/bin/python3", X_OK) != 0)
            GTEST_SKIP() << "icecast2 or python3 is not installed";
        m_dir = scratch_dir() + "/icecast";
        std::string out;
        int rc = run_command({ICECAST_WORLD, "start", m_dir}, &out,
                             {"RADIO_VL_TOOLS=" FORWARD_PROXY_DIR, "ICECAST_WORLD_LIMIT=120",
                              "ICECAST_WORLD_TITLE_INTERVAL=2"});
        ASSERT_EQ(rc, 0) << out;
        m_started = true;
        std::istringstream lines(out);
        std::string line;
        while (std::getline(lines, line))
            if (line.rfind("export http_proxy=", 0) == 0)
                m_proxy = line.substr(7);
        ASSERT_FALSE(m_proxy.empty()) << out;
    }
    void TearDown() override {
        if (m_started)
            run_command({ICECAST_WORLD, "stop", m_dir});
    }

    std::string m_dir;
    std::string m_proxy;
    bool m_started{false};
};

TEST_F(IcecastWorld, PlaysTheChannelsToneWithItsTitlesInOrder) {
    Recorder rec;
    ASSERT_TRUE(rec.ok());
    size_t mark = rec.frames();
    std::string out;
    int rc = run_command({SND_PROBE, "http://radio.velmora.fm:8051/128", "7"}, &out, {m_proxy});
    ASSERT_EQ(rc, 0) << out;
    ASSERT_TRUE(out.starts_with("open ok\n")) << out;
    EXPECT_NE(out.find("\nactive 1\n"), std::string::npos) << out;

    // Channel 1 is the 1 kHz mount.
    std::vector<int16_t> heard = rec.left(mark, rec.frames() - mark);
    size_t first = first_loud(heard);
    ASSERT_NE(first, std::string::npos) << "nothing heard";
    std::vector<int16_t> tone(heard.begin() + ptrdiff_t(first),
                              heard.begin() + ptrdiff_t(std::min(heard.size(), first + rate)));
    EXPECT_NEAR(frequency_of(tone), 1000.0, 10.0);

    // Titles change every 2 s, a metadata block comes every second: each
    // title is sent at least once.
    // Every title reported was set on /ch1, in the order the feeder set
    // them, each once; the Cyrillic ones arrive as UTF-8.
    std::vector<std::string> set;
    std::ifstream log(m_dir + "/titles.log");
    std::string line;
    while (std::getline(log, line)) {
        std::istringstream fields(line);
        std::string when, mount, title;
        std::getline(fields, when, '\t');
        std::getline(fields, mount, '\t');
        std::getline(fields, title);
        if (mount == "/ch1")
            set.push_back("StreamTitle='" + title + "';");
    }
    std::vector<std::string> reported;
    std::istringstream lines(out);
    while (std::getline(lines, line))
        if (line.rfind("meta ", 0) == 0)
            reported.push_back(line.substr(5));
    ASSERT_GE(reported.size(), 3u) << out;
    size_t at = 0;
    for (size_t i = 0; i < reported.size(); ++i) {
        SCOPED_TRACE(reported[i]);
        // The first title is whatever was current when the probe connected.
        auto it = std::find(set.begin() + ptrdiff_t(i == 0 ? 0 : at), set.end(), reported[i]);
        ASSERT_NE(it, set.end());
        if (i > 0) {
            EXPECT_EQ(it, set.begin() + ptrdiff_t(at)) << "a title was skipped or repeated";
        }
        at = size_t(it - set.begin()) + 1;
    }
    bool cyrillic = false;
    for (const auto& r : reported)
        cyrillic = cyrillic || r.find("Кино") != std::string::npos ||
                   r.find("ДДТ") != std::string::npos || r.find("Наутилус") != std::string::npos ||
                   r.find("Я хочу") != std::string::npos;
    EXPECT_TRUE(cyrillic) << out;
}

} // namespace
