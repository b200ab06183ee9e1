// THICharset: text conversion between encodings. The program uses one
// mode, 7: stream metadata to the program's own text. Every text here is
// UTF-8, so valid UTF-8 passes unchanged, and anything else is read as
// CP1251, the code page older Russian stations send. Other modes pass the
// text through as it is.
#pragma once

#include "graph/data.h"
#include "graph/element.h"

#include <cstdint>

class THICharset : public Element {
public:
    static constexpr uint8_t kUtf8ToAnsi = 7;

    uint8_t Mode = kUtf8ToAnsi;
    Link TextInput; // data: the text (unlinked: the value's text)
    Link onResult;  // event, Str: the converted text, also when empty

    void convert(TData& value, uint16_t index);
};
