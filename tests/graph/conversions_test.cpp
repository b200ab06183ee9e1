// The text and number conversions every element relies on.

#include "graph/dispatcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Parsing accepts one optional sign and then digits, and stops at the first other character. A
// leading space or no digits gives 0. The result wraps modulo 2^32, so "2147483648" becomes
// -2147483648 and "4294967297" becomes 1.
TEST(Conversions, TextToInt) {
    struct Case {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"", 0},          {"100", 100},     {" 100", 0},          {"100abc", 100},
        {"12abc", 12},    {"abc", 0},       {"-7", -7},           {"+7", 7},
        {"-", 0},         {"+-1", 0},       {"--1", 0},           {"2147483647", 2147483647},
        {"2147483648", -2147483647 - 1},    {"4294967296", 0},    {"4294967297", 1},
        {"-2147483648", -2147483647 - 1},   {"007", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(textToInt(c.text), c.expected);
        EXPECT_EQ(toInt(TData::Str(c.text)), c.expected);
    }
}

// Halves go to the even neighbour, 2.5 to 2 and 3.5 to 4. The result wraps modulo 2^32, so
// -4294967295.0 plus 2^32 gives 1, and NaN and infinity give 0.
TEST(Conversions, RealToIntRoundsTiesToEvenAndWraps) {
    struct Case {
        double value;
        int32_t expected;
    } cases[] = {
        {2.5, 2},       {3.5, 4},       {-2.5, -2},      {-3.5, -4},       {0.49999, 0},
        {0.37, 0},      {99.6, 100},    {-0.5, 0},       {1.5, 2},         {4294967296.0, 0},
        {4294967297.0, 1}, {2147483648.0, -2147483647 - 1}, {-4294967295.0, 1},
        {std::numeric_limits<double>::quiet_NaN(), 0}, {std::numeric_limits<double>::infinity(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(toInt(TData::Real(c.value)), c.expected);
    }
}

// Int is taken as it is, while Null and Object records give 0.
TEST(Conversions, OtherKindsToInt) {
    EXPECT_EQ(toInt(TData::Int(-5)), -5);
    EXPECT_EQ(toInt(TData::Null()), 0);
    int x = 0;
    EXPECT_EQ(toInt(TData::Object(&x)), 0);
}

TEST(Conversions, ToStr) {
    struct Case {
        TData value;
        const char* expected;
    } cases[] = {
        {TData::Int(0), "0"},
        {TData::Int(-2147483647 - 1), "-2147483648"},
        {TData::Int(2147483647), "2147483647"},
        {TData::Str("x y"), "x y"},
        {TData::Null(), ""},
        {TData::Real(100.0), "100"},
        {TData::Real(0.5), "0.5"},
        {TData::Real(0.25), "0.25"},
        {TData::Real(0.37), "0.37"},
        {TData::Real(0.0), "0"},
        {TData::Real(-0.0), "0"},
        {TData::Real(-1.5), "-1.5"},
        {TData::Real(0.1 + 0.2), "0.3"},             // 15 significant digits hide the binary noise
        {TData::Real(1.0 / 3.0), "0.333333333333333"},
        {TData::Real(2.0 / 3.0), "0.666666666666667"},
        {TData::Real(1e20), "100000000000000000000"}, // never an exponent
        {TData::Real(1.5e-7), "0.00000015"},
        {TData::Real(123456789012345678.0), "123456789012346000"},
        {TData::Real(-1234.5678), "-1234.5678"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(toStr(c.value), c.expected);
    }
}

// Spaces, commas and a minus inside the number are skipped, so "1,5" gives 15 and "3-4" gives 34.
// A second dot or another character ends the number: "1.2.3" gives 1.2 and "1.5e2x" gives 150.
TEST(Conversions, TextToReal) {
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"", 0.0},       {"1.5", 1.5},     {"-1.5", -1.5},   {"+2", 2.0},     {"1 000", 1000.0},
        {"1,5", 15.0},   {"1.2.3", 1.2},   {"2e3", 2000.0},  {"2E-1", 0.2},   {"1.5e2x", 150.0},
        {"abc", 0.0},    {".25", 0.25},    {"0.37", 0.37},   {"3-4", 34.0},   {"-", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(textToReal(c.text), c.expected);
        EXPECT_DOUBLE_EQ(toReal(TData::Str(c.text)), c.expected);
    }
    // Non-text kinds convert directly: Int -7 to -7.0 and Null to 0.
    EXPECT_EQ(toReal(TData::Int(-7)), -7.0);
    EXPECT_EQ(toReal(TData::Null()), 0.0);
}
