// The title log reader on any file: the text is split into lines at CR (an
// LF right after it belongs to the break), a zero byte ends its line, and at
// the start of a line ends the text. Whatever the file holds, the lines that
// come out are written back (each + CR LF) so that reading the written file
// gives the same lines again, and no line holds a CR or a zero byte.
#include "elements/str_list.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto lines = splitLines(text, kListLines);

    size_t breaks = 0;
    for (char c : text)
        breaks += c == '\r';
    FUZZ_CHECK(lines.size() <= breaks + 1);

    size_t bytes = 0;
    for (const std::string& line : lines) {
        FUZZ_CHECK(line.find('\r') == std::string::npos);
        FUZZ_CHECK(line.find('\0') == std::string::npos);
        FUZZ_CHECK(text.find(line) != std::string_view::npos);
        bytes += line.size();
    }
    FUZZ_CHECK(bytes <= text.size());

    const std::string written = joinLines(lines);
    FUZZ_CHECK(written.size() == bytes + 2 * lines.size());
    FUZZ_CHECK(splitLines(written, kListLines) == lines);

    // A file with no CR, no zero byte and no LF right after a CR is read
    // back exactly when it ends with a break.
    if (text.find('\0') == std::string_view::npos && text.find("\r\n") == std::string_view::npos &&
        !lines.empty() && text.ends_with('\r')) {
        std::string crlf;
        for (const std::string& line : lines)
            crlf += line + "\r\n";
        FUZZ_CHECK(crlf == written);
    }
    return 0;
}
