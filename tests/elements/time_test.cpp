/*
 * Checks that formatTime replaces the letters h, m, s, M, Y, D and W case-sensitively with the
 * matching fields, padded to at least two digits. It also checks that THITime::now answers the
 * hooked local time as a Str, and that the real clock gives an eight-character 24-hour reading.
 */
#include "elements/time.h"

#include "../graph/recorder.h"

#include <gtest/gtest.h>

namespace {

// Fixed date fields give M, Y, D and W known values, and milliseconds of 999 show that 23:59:59 is
// not rounded up into the next second.
LocalTime at(int h, int m, int s) {
    LocalTime t;
    t.year = 2024;
    t.month = 3;
    t.dayOfWeek = 4;
    t.day = 7;
    t.hour = h;
    t.minute = m;
    t.second = s;
    t.milliseconds = 999;
    return t;
}

TEST(THITime, FormatLettersAreReplacedCaseSensitivelyWithTwoDigitsAtLeast) {
    struct Case {
        std::string format;
        LocalTime time;
        std::string expected;
    };
    const Case cases[] = {
        {"h:m:s", at(9, 5, 3), "09:05:03"},
        {"h:m:s", at(7, 3, 9), "07:03:09"},
        {"h:m:s", at(0, 0, 0), "00:00:00"},
        {"h:m:s", at(23, 59, 59), "23:59:59"},
        {"h:m:s", at(14, 30, 10), "14:30:10"},
        {"h:h", at(14, 0, 0), "14:14"},
        {"M/m", at(1, 42, 0), "03/42"}, // M is the month
        {"Y-M-D W", at(0, 0, 0), "2024-03-07 04"},
        {"y d H S x", at(1, 2, 3), "y d H S x"},
        {"", at(1, 2, 3), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(formatTime(c.format, c.time), c.expected);
    }
}

TEST(THITime, NowAnswersTheLocalTimeAsStrWhateverItIsAskedWith) {
    setLocalTimeHook([] { return at(21, 7, 0); });
    THITime clock;
    clock.format = "h:m:s";
    DispatchOn on;
    Recorder label("label");
    TData answer = TData::Int(5);
    readData(makeLink<&THITime::now>(&clock), answer);
    // The hook is removed here so that later tests, such as the real-clock one, read the real time
    // again.
    setLocalTimeHook(nullptr);
    EXPECT_EQ(answer.dataKind(), DataKind::Str);
    EXPECT_EQ(answer.strValue, "21:07:00");
}

TEST(THITime, RealClockGivesEightCharactersOnA24HourClock) {
    const std::string text = formatTime("h:m:s", localTime());
    ASSERT_EQ(text.size(), 8u);
    for (size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
        EXPECT_TRUE(isdigit(static_cast<unsigned char>(text[i]))) << text;
    EXPECT_EQ(text[2], ':');
    EXPECT_EQ(text[5], ':');
    EXPECT_LE(std::stoi(text.substr(0, 2)), 23);
}

} // namespace
