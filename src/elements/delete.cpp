// cut: text, position and count by the usual read order, then the deletion
// on code points.
#include "elements/delete.h"

#include "graph/dispatcher.h"
#include "platform/os/text.h"

std::string deleteCharacters(const std::string& text, int64_t p, int64_t n) {
    const auto length = static_cast<int64_t>(utf8Length(text));
    if (p < 1 || p > length || n <= 0)
        return text;
    const int64_t last = std::min(length, p - 1 + n); // characters p..last go
    const size_t from = utf8Offset(text, static_cast<size_t>(p - 1));
    const size_t to = utf8Offset(text, static_cast<size_t>(last));
    return text.substr(0, from) + text.substr(to);
}

void THIDelete::cut(TData& value, uint16_t) {
    const std::string s = readStr(value, TextInput, "");
    if (s.empty())
        return;
    int64_t p = readInt(value, PositionInput, Position);
    const int64_t n = readInt(value, CountInput, Count);
    if (Direction == 1)
        p = static_cast<int64_t>(utf8Length(s)) - n - p + 2;
    fireStr(onResult, deleteCharacters(s, p, n));
}
