// THIDelete: deletes Count characters of a text from a position, counted
// from the start (Direction 0) or from the end (Direction 1), and sends what
// is left. Characters are code points: a cut never splits one.
#pragma once

#include "graph/data.h"
#include "graph/element.h"

#include <cstdint>
#include <string>

class THIDelete : public Element {
public:
    int32_t Position = 1; // 1-based
    int32_t Count = 1;
    uint8_t Direction = 0; // 0 from the start, 1 from the end
    Link TextInput;        // data: the text
    Link PositionInput;    // data: overrides Position
    Link CountInput;       // data: overrides Count
    Link onResult;         // event, Str: the text after the cut

    void cut(TData& value, uint16_t index);
};

// The cut itself: delete n characters from 1-based position p; p < 1,
// p > length or n <= 0 leaves the text as it is.
std::string deleteCharacters(const std::string& text, int64_t p, int64_t n);
