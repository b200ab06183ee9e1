// The title log reader on any file: CR LF, an LF alone and a CR alone each
// end a line, and every other byte, a zero byte too, stays in its line.
// Whatever the file holds, no byte but its breaks is lost; the lines that
// come out are written back (each + CR LF) so that reading the written file
// gives the same lines again; and the one-pass rewrite a save makes of the
// file is that same text.
#include "fuzz_check.h"
#include "platform/os/text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto lines = splitLines(text, kFileLines);

    std::string kept; // the text without its breaks
    for (char c : text)
        if (c != '\r' && c != '\n')
            kept += c;
    std::string joined;
    for (const std::string& line : lines) {
        FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
        joined += line;
    }
    FUZZ_CHECK(joined == kept);

    const std::string written = joinLines(lines);
    FUZZ_CHECK(splitLines(written, kFileLines) == lines);
    std::string rewritten;
    appendInFileForm(rewritten, text);
    FUZZ_CHECK(rewritten == written);
    return 0;
}
