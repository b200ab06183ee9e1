// convert: the text ends at its first zero byte, as a C string would.
#include "elements/charset.h"

#include "graph/dispatcher.h"
#include "platform/os/text.h"

#include <cstring>

void THICharset::convert(TData& value, uint16_t) {
    std::string s = readStr(value, TextInput, "");
    s.resize(std::strlen(s.c_str()));
    fireStr(onResult, Mode == kUtf8ToAnsi ? metadataToUtf8(s) : s);
}
