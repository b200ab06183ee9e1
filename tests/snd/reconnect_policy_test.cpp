// The two retry policies: what each attempt waits, where they give up, and
// that the README tells the listener the same figures.
#include "platform/snd/reconnect_policy.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

using namespace std::chrono_literals;
using snd::Backoff;
using snd::RetryPolicy;

// -1 stands for an attempt the policy refuses, that is, one where delay returns no value.
std::vector<long> delays_of(const RetryPolicy& policy, int attempts) {
    std::vector<long> out;
    for (int i = 0; i < attempts; ++i)
        out.push_back(policy.delay(i) ? long(policy.delay(i)->count()) : -1);
    return out;
}

TEST(ReconnectPolicy, TheStationGetsFiveTriesTheSoundServerAsManyAsItTakes) {
    // The network tries five times with doubling waits and then gives up. The sound server is
    // retried at once and then every 500 ms, still at the thousandth attempt.
    EXPECT_EQ(delays_of(snd::network_retry, 7),
              (std::vector<long>{0, 500, 1000, 2000, 4000, -1, -1}));
    EXPECT_EQ(delays_of(snd::sound_server_retry, 5), (std::vector<long>{0, 500, 500, 500, 500}));
    EXPECT_EQ(delays_of(snd::sound_server_retry, 1000).back(), 500);
}

TEST(ReconnectPolicy, BackoffCountsFromEachFailureAndStartsAgainAfterAReset) {
    Backoff backoff(snd::network_retry);
    // Adding an hour keeps t0 away from the clock's zero point.
    auto t0 = Backoff::Clock::time_point{} + 1h;
    for (auto expected : {0ms, 500ms, 1000ms, 2000ms, 4000ms}) {
        // Each schedule from the same t0 moves due by the next delay in turn; a sixth one returns
        // false.
        ASSERT_TRUE(backoff.schedule(t0));
        EXPECT_EQ(backoff.due() - t0, expected);
    }
    EXPECT_FALSE(backoff.schedule(t0));
    // reset starts again from the first delay, which is 0.
    backoff.reset();
    ASSERT_TRUE(backoff.schedule(t0));
    EXPECT_EQ(backoff.due(), t0);
}

// "0, 0.5, 1, 2 and 4 s" from a table of delays.
std::string seconds_list(const RetryPolicy& policy) {
    std::ostringstream out;
    for (size_t i = 0; i < policy.delays.size(); ++i) {
        if (i > 0)
            out << (i + 1 == policy.delays.size() ? " and " : ", ");
        // The milliseconds are divided by 1000 and printed with default formatting, so 500 shows
        // as 0.5 and 1000 as 1.
        out << double(policy.delays[i].count()) / 1000;
    }
    out << " s";
    return out.str();
}

TEST(ReconnectPolicy, TheReadmeGivesTheListenerTheCodesFigures) {
    std::ifstream file(SOURCE_DIR "/README.md");
    ASSERT_TRUE(file) << "README.md not found";
    std::stringstream text;
    text << file.rdbuf();
    const std::string readme = text.str();
    // For network_retry this reads "up to 5 tries after 0, 0.5, 1, 2 and 4 s".
    const std::string tries = "up to " + std::to_string(snd::network_retry.delays.size()) +
                              " tries after " + seconds_list(snd::network_retry);
    EXPECT_NE(readme.find(tries), std::string::npos) << "README lacks: " << tries;
    const std::string silence =
        "after " + std::to_string(snd::network_silence_limit.count()) + " s of silence";
    EXPECT_NE(readme.find(silence), std::string::npos) << "README lacks: " << silence;
    const std::string server = "tries again at once, then every " +
                               seconds_list({snd::sound_server_retry.delays.subspan(1), false});
    EXPECT_NE(readme.find(server), std::string::npos) << "README lacks: " << server;
}

} // namespace
