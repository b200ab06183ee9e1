// Title schedule and sent-title log.
#include "title_schedule.h"

namespace station {

static void replace_all(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains `from` is not
    // expanded again.
    for (size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

TitleSchedule::TitleSchedule(std::vector<std::string> titles, int interval_ms)
    : m_titles(std::move(titles)), m_interval_ms(interval_ms), m_start(Clock::now()) {
    // An empty title list gets one default title, so title()'s modulo never divides by zero.
    if (m_titles.empty())
        m_titles.push_back("Test tone {port}");
}

int64_t TitleSchedule::slot(Clock::time_point now) const {
    // A zero or negative interval keeps every moment in slot 0, so the title never changes.
    if (m_interval_ms <= 0)
        return 0;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_start).count();
    return ms / m_interval_ms;
}

std::string TitleSchedule::title(int64_t slot, uint16_t port) const {
    // For example, slot 5 with 3 titles picks titles[2], and "{n}" then becomes "6".
    std::string text = m_titles[static_cast<size_t>(slot) % m_titles.size()];
    replace_all(text, "{port}", std::to_string(port));
    replace_all(text, "{n}", std::to_string(slot + 1));
    return text;
}

TitleLog::TitleLog(const std::string& path) : m_path(path) {
    if (!path.empty())
        m_file = std::fopen(path.c_str(), "w");
}

TitleLog::~TitleLog() {
    if (m_file)
        std::fclose(m_file);
}

void TitleLog::sent(size_t channel, int64_t slot, const std::string& title) {
    std::lock_guard lock(m_mutex);
    if (m_last_slot.size() <= channel) {
        // Slot -1 marks a channel with nothing logged yet.
        m_last_slot.resize(channel + 1, -1);
        m_last_title.resize(channel + 1);
    }
    // Other listeners of the same channel sending that slot again are dropped here.
    if (slot <= m_last_slot[channel])
        return;
    bool first = m_last_slot[channel] < 0;
    m_last_slot[channel] = slot;
    // The slot still advances when the text repeats.
    if (!first && title == m_last_title[channel])
        return;
    m_last_title[channel] = title;
    // Without a file the tracking above still runs.
    if (!m_file)
        return;
    std::fprintf(m_file, "%s\n", title.c_str());
    std::fflush(m_file);
}

} // namespace station
