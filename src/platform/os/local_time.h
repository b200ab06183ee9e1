// The local wall-clock time, split into the fields the clock shows.
#pragma once

#include <functional>

struct LocalTime {
    int year = 0;      // e.g. 2024
    int month = 0;     // 1..12
    int dayOfWeek = 0; // 0 Sunday .. 6
    int day = 0;       // 1..31
    int hour = 0;      // 0..23
    int minute = 0;    // 0..59
    int second = 0;    // 0..59 (a leap second shows as 59)
    int milliseconds = 0;
};

LocalTime localTime();

// Tests fix the time. Null restores the system clock.
void setLocalTimeHook(std::function<LocalTime()> hook);
