// The metadata text on its way to the title box: the charset conversion
// (valid UTF-8 as it is, anything else read as CP1251) and the two cuts of
// the title cleaner (the first 13 characters, then the last 2), counted in
// code points. Any bytes a station sends must give valid UTF-8 of the
// expected length, and a cut must never split a character.
#include "elements/delete.h"
#include "fuzz_check.h"
#include "platform/os/text.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    bytes.resize(std::strlen(bytes.c_str())); // the tag text ends at its first zero byte

    const bool valid = isValidUtf8(bytes);
    const std::string text = metadataToUtf8(bytes);
    FUZZ_CHECK(isValidUtf8(text));
    if (valid) {
        FUZZ_CHECK(text == bytes);
    } else {
        FUZZ_CHECK(text == cp1251ToUtf8(bytes));
        FUZZ_CHECK(utf8Length(text) == bytes.size()); // one character per byte
    }

    // Offsets step over whole characters and end at the text's end.
    const size_t length = utf8Length(text);
    FUZZ_CHECK(utf8Offset(text, length) == text.size());
    FUZZ_CHECK(utf8Offset(text, length + 5) == text.size());
    for (size_t i = 0; i < length && i < 64; ++i) {
        size_t here = utf8Offset(text, i);
        FUZZ_CHECK(here < utf8Offset(text, i + 1));
        FUZZ_CHECK((static_cast<unsigned char>(text[here]) & 0xC0) != 0x80);
    }

    // HeadCut: position 1, count 13, from the start.
    const std::string head = deleteCharacters(text, 1, 13);
    FUZZ_CHECK(isValidUtf8(head));
    FUZZ_CHECK(utf8Length(head) == (length > 13 ? length - 13 : 0));
    FUZZ_CHECK(text.size() >= head.size() &&
               text.compare(text.size() - head.size(), head.size(), head) == 0);

    // TailCut: position 1, count 2, from the end: p = length - 2 - 1 + 2.
    const size_t headLength = utf8Length(head);
    const std::string tail =
        deleteCharacters(head, static_cast<int64_t>(headLength) - 2 - 1 + 2, 2);
    FUZZ_CHECK(isValidUtf8(tail));
    if (headLength >= 2) {
        FUZZ_CHECK(utf8Length(tail) == headLength - 2);
        FUZZ_CHECK(head.compare(0, tail.size(), tail) == 0);
    } else {
        FUZZ_CHECK(tail == head); // one character: its start position works out as 0
    }

    // Cuts anywhere keep the text valid and remove what they say.
    if (size >= 2) {
        const int64_t p = static_cast<int8_t>(data[0]);
        const int64_t n = static_cast<int8_t>(data[1]);
        const std::string cut = deleteCharacters(text, p, n);
        FUZZ_CHECK(isValidUtf8(cut));
        if (p < 1 || p > static_cast<int64_t>(length) || n <= 0)
            FUZZ_CHECK(cut == text);
        else
            FUZZ_CHECK(utf8Length(cut) ==
                       length - static_cast<size_t>(std::min<int64_t>(n, length - p + 1)));
    }
    return 0;
}
