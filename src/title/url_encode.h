// THIUrlEncode: answers the text of its data input percent-encoded for use
// inside a URL query, so that outside text (a track title) can never add
// query parameters or a fragment to the address it is put into. Every byte
// except the RFC 3986 unreserved characters (A-Z a-z 0-9 - . _ ~) becomes
// %XX; a space is %20. The text is UTF-8, so a letter is encoded byte by byte.
#pragma once

#include "graph/data.h"
#include "graph/element.h"

#include <string>
#include <string_view>

class THIUrlEncode : public Element {
public:
    Link TextInput; // data: the text to encode

    void encoded(TData& value, uint16_t index); // data getter: Str
};

std::string percentEncode(std::string_view text);
