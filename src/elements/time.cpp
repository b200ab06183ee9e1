// now: the letters in a fixed order, each replaced everywhere; the digits
// put in cannot match a later letter.
#include "elements/time.h"

#include <utility>

namespace {
std::string twoDigits(int v) {
    return (v >= 0 && v < 10 ? "0" : "") + std::to_string(v);
}
} // namespace

std::string formatTime(const std::string& format, const LocalTime& t) {
    const std::pair<char, int> fields[] = {{'Y', t.year},  {'M', t.month}, {'W', t.dayOfWeek},
                                           {'D', t.day},   {'h', t.hour},  {'m', t.minute},
                                           {'s', t.second}};
    std::string result = format;
    for (const auto& [letter, v] : fields) {
        const std::string digits = twoDigits(v);
        for (size_t pos = result.find(letter); pos != std::string::npos;
             pos = result.find(letter, pos + digits.size()))
            result.replace(pos, 1, digits);
    }
    return result;
}

void THITime::now(TData& value, uint16_t) {
    value = TData::Str(formatTime(format, localTime()));
}
