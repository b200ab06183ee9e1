// THITime: answers the local time as text. In `format` the letters Y
// (year), M (month), W (day of the week, 0 Sunday), D (day), h (hour 0..23),
// m (minute) and s (second) are replaced by the value, two digits at least;
// every other character stays.
#pragma once

#include "graph/data.h"
#include "graph/element.h"
#include "platform/os/local_time.h"

#include <string>

class THITime : public Element {
public:
    std::string format;

    void now(TData& value, uint16_t index); // data getter: Str
};

std::string formatTime(const std::string& format, const LocalTime& t);
