#include "platform/os/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8, ValidityFollowsTheStrictRules) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"Artist - Song", true},
        {"Кино — Группа крови", true},
        {"\xF0\x9F\x8E\xB5 ♪", true},
        {std::string("a\0b", 3), true},
        {"\xC0\xAF", false},                 // overlong '/'
        {"\xE0\x80\xAF", false},             // overlong
        {"\xED\xA0\x80", false},             // surrogate
        {"\xF4\x90\x80\x80", false},         // above U+10FFFF
        {"\xD0", false},                     // cut short
        {"\x80", false},                     // stray continuation
        {"\xCF\xF0\xE8\xE2\xE5\xF2", false}, // "Привет" in CP1251
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid);
    }
}

TEST(Utf8, MetadataIsUtf8WhenValidAndCp1251Otherwise) {
    EXPECT_EQ(metadataToUtf8("Кино"), "Кино");
    EXPECT_EQ(metadataToUtf8("\xCF\xF0\xE8\xE2\xE5\xF2"), "Привет");
    EXPECT_EQ(metadataToUtf8("\xA8\xB8 \xB9 \x88 \x96"), "Ёё № € –");
    EXPECT_EQ(metadataToUtf8("\x98"), "\xEF\xBF\xBD"); // unassigned in CP1251
    EXPECT_EQ(metadataToUtf8("plain"), "plain");
    // One bad byte makes the whole text CP1251, so nothing is half-decoded.
    EXPECT_EQ(metadataToUtf8("\xC0\xE1 \xD0\x90"), "Аб Рђ");
}

TEST(Utf8, LengthAndOffsetCountCodePointsAndNeverSplitOne) {
    EXPECT_EQ(utf8Length(""), 0u);
    EXPECT_EQ(utf8Length("abc"), 3u);
    EXPECT_EQ(utf8Length("Ёж🎵"), 3u);
    EXPECT_EQ(utf8Offset("Ёж🎵x", 0), 0u);
    EXPECT_EQ(utf8Offset("Ёж🎵x", 2), 4u);
    EXPECT_EQ(utf8Offset("Ёж🎵x", 3), 8u);
    EXPECT_EQ(utf8Offset("Ёж🎵x", 9), 9u);
    // Bytes that start no valid sequence count one each.
    EXPECT_EQ(utf8Length("\xD0\x80\xD0"), 2u);
    EXPECT_EQ(utf8Length("\x80\x80"), 2u);
}

} // namespace
