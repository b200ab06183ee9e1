// The value conversions: text to integer (sign, digits, wrapping modulo
// 2^32, stop at the first non-digit), text to real (any text, never a
// crash), and real to text (plain decimal, 15 significant digits, no
// exponent). A text conversion of a real must read back as the same
// 15-digit number.
#include "fuzz_check.h"
#include "graph/data.h"
#include "graph/dispatcher.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int32_t expected_int(const std::string& text) {
    size_t i = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        i = 1;
    }
    uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = (value * 10 + uint64_t(text[i] - '0')) & 0xFFFFFFFFu;
    if (negative)
        value = (0x100000000u - value) & 0xFFFFFFFFu;
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

void check_real_text(double v) {
    const std::string text = realToText(v);
    const TData real = TData::Real(v);
    FUZZ_CHECK(toStr(real) == text);
    (void)toInt(real); // any double, rounded and cut to 32 bits, without undefined behaviour
    if (!std::isfinite(v))
        return;
    FUZZ_CHECK(!text.empty());
    FUZZ_CHECK(text.find_first_not_of("-0123456789.") == std::string::npos);
    FUZZ_CHECK(text.find('-', 1) == std::string::npos);
    size_t point = text.find('.');
    if (point != std::string::npos) {
        FUZZ_CHECK(text.find('.', point + 1) == std::string::npos);
        FUZZ_CHECK(text.back() != '0' && text.back() != '.');
    }
    // The same number as the C library's 15-digit rounding.
    char rounded[64];
    std::snprintf(rounded, sizeof rounded, "%.14e", v);
    FUZZ_CHECK(std::strtod(text.c_str(), nullptr) == std::strtod(rounded, nullptr));
    // Read back by our own reader where its digits can carry the value.
    const double back = textToReal(text);
    if (std::fabs(v) >= 1e-6 && std::fabs(v) <= 1e15)
        FUZZ_CHECK(std::fabs(back - v) <= std::fabs(v) * 1e-13);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    FUZZ_CHECK(textToInt(text) == expected_int(text));

    const TData str = TData::Str(text);
    FUZZ_CHECK(toInt(str) == textToInt(text));
    const double real = textToReal(text);
    FUZZ_CHECK(std::isnan(real) ? std::isnan(toReal(str)) : toReal(str) == real);
    check_real_text(real);

    if (size >= sizeof(double)) {
        double bits;
        std::memcpy(&bits, data, sizeof bits);
        check_real_text(bits);
    }
    return 0;
}
