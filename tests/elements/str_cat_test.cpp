// THIStrCat: each text from its setting when non-empty, else from the value
// the call carries (integers as signed decimal); first then second.
#include "elements/str_cat.h"
#include "graph/dispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Turns each result into text with toStr, so the expectations can be plain strings.
class TextSink : public Element {
public:
    std::vector<std::string> seen;
    void take(TData& value, uint16_t) { seen.push_back(toStr(value)); }
};
} // namespace

TEST(StrCat, JoinsSettingsAndTheCarriedValue) {
    // For example, text1 "Ошибка № " is non-empty and text2 is empty, so the carried 23 fills the
    // second slot. When both are empty, the first slot takes 5 and the second finds nothing left.
    // INT32_MIN checks that the full signed range prints.
    const struct {
        const char* text1;
        const char* text2;
        TData carried;
        const char* expected;
    } cases[] = {
        {"Ошибка № ", "", TData::Int(23), "Ошибка № 23"},
        {"Ошибка № ", "", TData::Int(-1), "Ошибка № -1"},
        {"Ошибка № ", "", TData::Int(INT32_MIN), "Ошибка № -2147483648"},
        {"Ошибка № ", "", TData::Str("x"), "Ошибка № x"},
        {"Ошибка № ", "", TData::Null(), "Ошибка № "},
        {"a", "b", TData::Int(5), "ab"},
        {"", "", TData::Int(5), "5"}, // the first read consumes the value
        {"", "!", TData::Int(5), "5!"},
    };
    // Dispatch is switched on once around all the cases and off after them.
    enableDispatch();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // A fresh element and sink in each case, so each sink.seen holds exactly one joined
        // string.
        THIStrCat cat;
        TextSink sink;
        cat.text1 = c.text1;
        cat.text2 = c.text2;
        cat.onResult = makeLink<&TextSink::take>(&sink);
        TData v = c.carried;
        cat.join(v, 0);
        EXPECT_EQ(sink.seen, std::vector<std::string>{c.expected});
    }
    disableDispatch();
}

// The linked text2Input answers 7 and overrides the text2 setting "ignored". Because text1 is
// non-empty, the carried "carried" is never read, giving "n=7".
TEST(StrCat, LinkedInputsWin) {
    class Answer : public Element {
    public:
        // Answers by overwriting the value it is handed, which is how the getter returns its
        // result.
        void give(TData& value, uint16_t) { value = TData::Int(7); }
    } answer;
    enableDispatch();
    THIStrCat cat;
    TextSink sink;
    cat.text1 = "n=";
    cat.text2 = "ignored";
    cat.text2Input = makeLink<&Answer::give>(&answer);
    cat.onResult = makeLink<&TextSink::take>(&sink);
    TData v = TData::Str("carried");
    cat.join(v, 0);
    EXPECT_EQ(sink.seen, std::vector<std::string>{"n=7"});
    disableDispatch();
}
