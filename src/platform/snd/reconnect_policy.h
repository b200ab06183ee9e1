// The two ways a stream tries again after losing something it needs, side
// by side: the station's connection, and the sound server. Each is a small
// table of delays, one per attempt, counted from the failure before it;
// the README's figures come from these tables.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

namespace snd {

struct RetryPolicy {
    // The wait before attempt 1, 2, ... after a failure.
    std::span<const std::chrono::milliseconds> delays;
    // After the table, the last delay again for ever; otherwise the table
    // is all the attempts there are.
    bool endless;

    // The wait before attempt `attempt` (0 is the first); none when the
    // policy gives up.
    std::optional<std::chrono::milliseconds> delay(int attempt) const {
        if (attempt < 0 || delays.empty())
            return std::nullopt;
        if (size_t(attempt) < delays.size())
            return delays[size_t(attempt)];
        if (endless)
            return delays.back();
        return std::nullopt;
    }
};

using namespace std::chrono_literals;

// A live station whose connection drops while playing: five tries, the
// first at once; only then does the stream end.
inline constexpr std::chrono::milliseconds network_retry_delays[] = {0ms, 500ms, 1000ms, 2000ms,
                                                                     4000ms};
inline constexpr RetryPolicy network_retry{network_retry_delays, false};
// A connection that brought this much audio was healthy: its loss starts
// the count afresh.
inline constexpr uint64_t healthy_connection_bytes = 32 * 1024;
// A station that sends nothing for this long is treated as dropped.
inline constexpr std::chrono::seconds network_silence_limit{10};

// The sound server gone (restarted or crashed): tried again at once, then
// every half second for as long as it takes. A server on this machine whose
// socket has gone is not tried on the timer: its socket is watched for, and
// a try made the moment it is back (the half second applies again should
// that try fail).
inline constexpr std::chrono::milliseconds sound_server_retry_delays[] = {0ms, 500ms};
inline constexpr RetryPolicy sound_server_retry{sound_server_retry_delays, true};

// Counts the attempts of one policy and knows when the next is due.
class Backoff {
public:
    using Clock = std::chrono::steady_clock;

    explicit Backoff(const RetryPolicy& policy) : m_policy(policy) {}

    // Schedules the next attempt, counted from `now`; false when the policy
    // has none left.
    bool schedule(Clock::time_point now) {
        auto wait = m_policy.delay(m_attempts);
        if (!wait)
            return false;
        ++m_attempts;
        m_due = now + *wait;
        return true;
    }
    Clock::time_point due() const { return m_due; }
    int attempts() const { return m_attempts; }
    void reset() { m_attempts = 0; }

private:
    const RetryPolicy& m_policy;
    int m_attempts{0};
    Clock::time_point m_due{};
};

} // namespace snd
