// Local time from the system clock and the time zone (TZ or /etc/localtime).
#include "platform/os/local_time.h"

#include <ctime>
#include <mutex>

namespace {
std::mutex g_hookMutex;
std::function<LocalTime()> g_hook;
} // namespace

void setLocalTimeHook(std::function<LocalTime()> hook) {
    std::lock_guard lock(g_hookMutex);
    g_hook = std::move(hook);
}

LocalTime localTime() {
    {
        // The hook runs with the mutex held, so a hook must not call localTime or setLocalTimeHook
        // itself; an empty hook falls through to the system clock.
        std::lock_guard lock(g_hookMutex);
        if (g_hook)
            return g_hook();
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm parts{};
    localtime_r(&now.tv_sec, &parts);
    LocalTime t;
    t.year = parts.tm_year + 1900;
    t.month = parts.tm_mon + 1;
    t.dayOfWeek = parts.tm_wday;
    t.day = parts.tm_mday;
    t.hour = parts.tm_hour;
    t.minute = parts.tm_min;
    // tm_sec can be 60 during a leap second; it is clamped so the field stays 0..59.
    t.second = parts.tm_sec > 59 ? 59 : parts.tm_sec;
    // Truncates nanoseconds, e.g. 999999999 gives 999.
    t.milliseconds = static_cast<int>(now.tv_nsec / 1000000);
    return t;
}
