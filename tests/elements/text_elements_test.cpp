// THIDelete, THIFormatStr and THICharset: the text elements of the title chain.
#include "elements/charset.h"
#include "elements/delete.h"
#include "elements/format_str.h"

#include "../graph/recorder.h"

#include <gtest/gtest.h>

namespace {

// Marker that cutOnce returns when the cut sent nothing to onResult, so cases with empty text can
// expect it like any other result.
const std::string kNothing = "(nothing fired)";

// Runs one cut on `text` (given through TextInput) and returns what onResult got.
std::string cutOnce(const std::string& text, int32_t position, int32_t count, uint8_t direction) {
    DispatchOn on;
    Recorder source("edit"), sink("sink");
    // The text reaches the element through the linked TextInput getter, not through the value the
    // cut receives, which stays Null.
    source.answer = TData::Str(text);
    THIDelete del;
    del.Position = position;
    del.Count = count;
    del.Direction = direction;
    del.TextInput = source.getter();
    del.onResult = sink.in();
    TData v = TData::Null(); // what the title chain's hubs pass on
    del.cut(v, 0);
    // An empty journal means the cut fired nothing; this check assumes the journal held no earlier
    // record when the cut began.
    if (journal().empty())
        return kNothing;
    // Any result must be exactly one Str record, so a cut that fired twice or sent another kind
    // fails here.
    EXPECT_EQ(journal().size(), 1u);
    EXPECT_EQ(journal()[0].kind, DataKind::Str);
    return journal()[0].text;
}

TEST(THIDelete, CutsCountCharactersFromTheStartOrTheEnd) {
    struct Case {
        std::string text;
        int32_t position, count;
        uint8_t direction;
        std::string expected;
    };
    // Direction 0 removes Count characters starting at the 1-based Position. Direction 1 counts
    // Position back from the last character, so the cut starts at 1-based length - Position -
    // Count + 2. For "abcdef", 2, 2 that is 4, removing d and e. For "x", 1, 2 it is 0, outside
    // the text. Count 13 removes exactly the 13 characters of StreamTitle='.
    const Case cases[] = {
        // The title cleaner's two cuts.
        {"StreamTitle='Artist - Song';", 1, 13, 0, "Artist - Song';"},
        {"Artist - Song';", 1, 2, 1, "Artist - Song"},
        {"StreamTitle='A - B';StreamUrl='';", 1, 13, 0, "A - B';StreamUrl='';"},
        {"A - B';StreamUrl='';", 1, 2, 1, "A - B';StreamUrl='"},
        {"Artist - Song", 1, 13, 0, ""}, // exactly 13: all goes
        {"short", 1, 13, 0, ""},         // fewer than 13 follow: those go
        {"x", 1, 2, 1, "x"},             // start works out as 0: unchanged
        {"ab", 1, 2, 1, ""},
        {"", 1, 13, 0, kNothing},
        {"", 1, 2, 1, kNothing},
        // Code points, never bytes.
        {"StreamTitle='Кино - Звезда';", 1, 13, 0, "Кино - Звезда';"},
        {"Кино - Звезда';", 1, 2, 1, "Кино - Звезда"},
        {"Ёж", 1, 2, 1, ""},
        {"Ё", 1, 2, 1, "Ё"},
        {"аб🎵вг", 3, 1, 0, "абвг"},
        // Positions and counts outside the text change nothing.
        {"abc", 0, 1, 0, "abc"},
        {"abc", 4, 1, 0, "abc"},
        {"abc", 2, 0, 0, "abc"},
        {"abc", 2, -1, 0, "abc"},
        {"abcdef", 2, 2, 0, "adef"},
        {"abcdef", 2, 2, 1, "abcf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " p=" + std::to_string(c.position) + " n=" + std::to_string(c.count) +
                     " dir=" + std::to_string(c.direction));
        EXPECT_EQ(cutOnce(c.text, c.position, c.count, c.direction), c.expected);
    }
}

// With TextInput left unset, the cut works on the incoming value's own text, and the unset
// Position and Direction cut from the first character forward.
TEST(THIDelete, UnlinkedTextInputCutsTheValuesText) {
    DispatchOn on;
    Recorder sink("sink");
    THIDelete del;
    del.Count = 13;
    del.onResult = sink.in();
    TData v = TData::Str("StreamTitle='Song';");
    del.cut(v, 0);
    ASSERT_EQ(journal().size(), 1u);
    EXPECT_EQ(journal()[0].text, "Song';");
}

TEST(THIFormatStr, PutsTheArgumentAtEveryPercentOne) {
    struct Case {
        std::string mask, arg, expected;
    };
    const std::string search = "https://yandex.ru/search/?text=%1&lr=55";
    // %1 is replaced only when no digit follows it, %% becomes one %, and a % with nothing usable
    // after it is kept. The argument is inserted once and not scanned for markers, yet a \1 byte
    // in it is dropped and a NUL byte comes out as %.
    const Case cases[] = {
        {search, "Artist - Song", "https://yandex.ru/search/?text=Artist - Song&lr=55"},
        {search, "", "https://yandex.ru/search/?text=&lr=55"},
        {"%1+%1", "ab", "ab+ab"},
        {"%10|%1", "x", "%10|x"}, // %1 followed by a digit is not argument 1
        {"100%%", "x", "100%"},
        {"%%1 %1", "x", "%1 x"},
        {"%", "x", "%"},
        {"%1%", "x", "x%"},
        // The argument is never scanned again ...
        {"[%1]", "%1", "[%1]"},
        {"[%1]", "%%", "[%%]"},
        // ... but the marker and placeholder characters go everywhere.
        {"[%1]", std::string("a\1b"), "[ab]"},
        {"[%1]", std::string("a\0b", 3), "[a%b]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask + " / " + c.arg);
        EXPECT_EQ(formatMask(c.mask, c.arg), c.expected);
    }
}

TEST(THIFormatStr, FormatReadsArg1InputAndFiresOnResultAfterReturning) {
    DispatchOn on;
    Recorder title("title"), sink("sink");
    title.answer = TData::Str("Song");
    THIFormatStr fmt;
    fmt.Mask = "q=%1";
    fmt.Arg1Input = title.getter();
    // The index 1 given to sink.in(1) comes back in the journal, so the link's index reaches the
    // receiver unchanged.
    fmt.onResult = sink.in(1);
    TData v = TData::Null();
    fireEvent(makeLink<&THIFormatStr::format>(&fmt), v);
    ASSERT_EQ(journal().size(), 1u);
    EXPECT_EQ(journal()[0].text, "q=Song");
    EXPECT_EQ(journal()[0].index, 1);
}

TEST(THICharset, Utf8PassesAndOtherBytesAreReadAsCp1251) {
    struct Case {
        std::string in, out;
    };
    // Text that is valid UTF-8 passes unchanged, and other bytes are read as a single-byte code
    // page. The text ends at the first NUL byte, so "ab\0cd" comes out as "ab".
    const Case cases[] = {
        {"StreamTitle='Artist - Song';", "StreamTitle='Artist - Song';"},
        {"StreamTitle='Кино - Звезда';", "StreamTitle='Кино - Звезда';"},
        {"StreamTitle='\xCA\xE8\xED\xEE';", "StreamTitle='Кино';"},
        {"", ""}, // an empty result is still sent
        {std::string("ab\0cd", 5), "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // Each case builds its own DispatchOn, sink and element, and the size check of 1 expects
        // the journal to hold only that case's result.
        DispatchOn on;
        Recorder sink("edit");
        THICharset cs;
        cs.onResult = sink.in();
        TData v = TData::Str(c.in);
        cs.convert(v, 0);
        ASSERT_EQ(journal().size(), 1u);
        EXPECT_EQ(journal()[0].kind, DataKind::Str);
        EXPECT_EQ(journal()[0].text, c.out);
    }
}

} // namespace
