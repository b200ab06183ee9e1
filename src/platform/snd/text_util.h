// Small text helpers the HTTP head, ICY and playlist parsers share.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace snd {

inline std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Without leading and trailing white space (blanks, tabs, CR, LF).
inline std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

} // namespace snd
