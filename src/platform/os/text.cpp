// UTF-8 checks and code-point counting, and a CP1251 table of our own (so
// the result does not depend on which iconv modules a system has).
#include "platform/os/text.h"

#include <algorithm>
#include <cstdint>

namespace {

// Length of the valid UTF-8 sequence starting at text[pos], or 0 when none does.
size_t sequenceLength(std::string_view text, size_t pos) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char b0 = byte(pos);
    if (b0 < 0x80)
        return 1;
    size_t need;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 3;
        if (b0 == 0xE0)
            lo = 0xA0; // overlong
        if (b0 == 0xED)
            hi = 0x9F; // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 4;
        if (b0 == 0xF0)
            lo = 0x90; // overlong
        if (b0 == 0xF4)
            hi = 0x8F; // above U+10FFFF
    } else {
        return 0;
    }
    if (pos + need > text.size())
        return 0;
    if (byte(pos + 1) < lo || byte(pos + 1) > hi)
        return 0;
    for (size_t i = 2; i < need; ++i)
        if ((byte(pos + i) & 0xC0) != 0x80)
            return 0;
    return need;
}

size_t characterLength(std::string_view text, size_t pos) {
    size_t n = sequenceLength(text, pos);
    return n == 0 ? 1 : n;
}

// CP1251 0x80..0xBF as Unicode code points.
constexpr uint16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
};

// One CP1251 byte as a Unicode code point: ASCII as it is, 0xC0..0xFF the
// Cyrillic А..я in alphabetical order (U+0410..U+044F), the rest from the table.
uint32_t cp1251CodePoint(unsigned char b) {
    if (b < 0x80)
        return b;
    if (b >= 0xC0)
        return 0x0410 + (b - 0xC0);
    return kCp1251High[b - 0x80];
}

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The breaks of a text one after another: the next CR (and, with
// `lfIsBreak`, the next LF) is each found with one memchr-fast search and
// remembered until passed, so a text is scanned once whatever its lines.
class Breaks {
public:
    Breaks(std::string_view text, bool lfIsBreak)
        : m_text(text), m_lfIsBreak(lfIsBreak), m_cr(text.find('\r')),
          m_lf(lfIsBreak ? text.find('\n') : std::string_view::npos) {}
    // The first break at or after `pos`; npos when there is none.
    size_t next(size_t pos) {
        if (m_cr < pos)
            m_cr = m_text.find('\r', pos);
        if (m_lfIsBreak && m_lf < pos)
            m_lf = m_text.find('\n', pos);
        return std::min(m_cr, m_lf);
    }

private:
    std::string_view m_text;
    bool m_lfIsBreak;
    size_t m_cr, m_lf;
};

} // namespace

bool isValidUtf8(std::string_view text) {
    for (size_t pos = 0; pos < text.size();) {
        size_t n = sequenceLength(text, pos);
        if (n == 0)
            return false;
        pos += n;
    }
    return true;
}

std::string cp1251ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        appendUtf8(out, cp1251CodePoint(b));
    }
    return out;
}

std::string metadataToUtf8(std::string_view bytes) {
    return isValidUtf8(bytes) ? std::string(bytes) : cp1251ToUtf8(bytes);
}

size_t utf8Length(std::string_view text) {
    size_t count = 0;
    for (size_t pos = 0; pos < text.size(); pos += characterLength(text, pos))
        ++count;
    return count;
}

size_t utf8Offset(std::string_view text, size_t index) {
    size_t pos = 0;
    for (size_t i = 0; i < index && pos < text.size(); ++i)
        pos += characterLength(text, pos);
    return pos;
}

std::vector<std::string> splitLines(std::string_view text, LineSplit options) {
    Breaks breaks(text, options.lfIsBreak);
    std::vector<std::string> lines;
    size_t pos = 0;
    for (;;) {
        if (options.breakEndsLine && pos >= text.size())
            break;
        const size_t brk = breaks.next(pos);
        const size_t end = brk == std::string_view::npos ? text.size() : brk;
        lines.emplace_back(text.substr(pos, end - pos));
        if (brk == std::string_view::npos)
            break;
        pos = brk + 1;
        if (text[brk] == '\r' && pos < text.size() && text[pos] == '\n')
            ++pos;
    }
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
    size_t size = 0;
    for (const auto& line : lines)
        size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

void appendInFileForm(std::string& out, std::string_view text) {
    // Text already in the form (lines ended by CR LF) is copied in runs;
    // only a CR or LF alone, or a last line with no break, changes.
    Breaks breaks(text, true);
    size_t run = 0; // start of the text not yet copied
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t brk = breaks.next(pos);
        if (brk == std::string_view::npos) {
            out.append(text.substr(run));
            out += "\r\n";
            return;
        }
        if (text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n') {
            pos = brk + 2;
            continue;
        }
        out.append(text.substr(run, brk - run));
        out += "\r\n";
        pos = run = brk + 1;
    }
    out.append(text.substr(run));
}
