#include "title/url_encode.h"

#include "graph/dispatcher.h"

namespace {
bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}
} // namespace

std::string percentEncode(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

// Always answers a Str, also when TextInput is unlinked: the reader then
// gets the empty text rather than falling back to text nobody encoded.
void THIUrlEncode::encoded(TData& value, uint16_t) {
    TData fresh = TData::Null();
    value = TData::Str(percentEncode(readStr(fresh, TextInput, "")));
}
