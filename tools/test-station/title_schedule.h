// Which title a channel announces at a given moment, and the record of titles
// as they are first sent, so a test can compare what a player logged with
// what the station really sent.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace station {

// Titles follow one clock for every listener: slot k = elapsed / interval,
// title = titles[k % count]. "{port}" becomes the channel's port and "{n}" the
// slot number counted from 1, so a schedule can make every title unique.
class TitleSchedule {
public:
    using Clock = std::chrono::steady_clock;

    TitleSchedule(std::vector<std::string> titles, int interval_ms);

    int64_t slot(Clock::time_point now) const;
    std::string title(int64_t slot, uint16_t port) const;

private:
    std::vector<std::string> m_titles;
    int m_interval_ms;
    Clock::time_point m_start;
};

// Appends each title once, when a block first carries it to any listener of
// its channel; lines are flushed at once so a killed station loses nothing.
class TitleLog {
public:
    explicit TitleLog(const std::string& path); // empty path: no log
    ~TitleLog();
    TitleLog(const TitleLog&) = delete;
    TitleLog& operator=(const TitleLog&) = delete;

    bool ok() const { return m_path.empty() || m_file != nullptr; }
    // `channel` indexes the station's ports. A slot already logged for that
    // channel (or an earlier one) is not logged again, nor a title equal to the
    // one logged just before it, which listeners see as no change.
    void sent(size_t channel, int64_t slot, const std::string& title);

private:
    std::string m_path;
    std::FILE* m_file{nullptr};
    std::mutex m_mutex;
    std::vector<int64_t> m_last_slot;
    std::vector<std::string> m_last_title;
};

} // namespace station
