// format: placeholder for "%%", marker-and-argument for "%1", then the
// marker characters go and the placeholders become "%" again. Both special
// characters are removed or replaced in the whole text, the argument
// included (a code 1 in the argument disappears, a code 0 becomes "%").
#include "elements/format_str.h"

#include "graph/dispatcher.h"

namespace {
constexpr char kPlaceholder = '\0';
constexpr char kMarker = '\1';

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
} // namespace

std::string formatMask(const std::string& mask, const std::string& arg1) {
    std::string text;
    text.reserve(mask.size() + arg1.size());
    for (size_t i = 0; i < mask.size(); ++i) {
        if (mask[i] == '%' && i + 1 < mask.size() && mask[i + 1] == '%') {
            text += kPlaceholder;
            ++i;
        } else {
            text += mask[i];
        }
    }

    std::string out;
    out.reserve(text.size() + arg1.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '1' &&
            !(i + 2 < text.size() && isDigit(text[i + 2]))) {
            out += kMarker;
            out += arg1;
            ++i;
        } else {
            out += text[i];
        }
    }

    std::string result;
    result.reserve(out.size());
    for (char c : out) {
        if (c == kMarker)
            continue;
        result += c == kPlaceholder ? '%' : c;
    }
    return result;
}

void THIFormatStr::format(TData& value, uint16_t) {
    const std::string arg1 = readStr(value, Arg1Input, "");
    continueWithStr(value, onResult, formatMask(Mask, arg1));
}
