// The ICY de-interleaver on any body: the input gives an `icy-metaint`
// header value (up to the first newline), then the sizes in which the body
// arrives, then the body. Whatever arrives, the reader must split it exactly
// as a plain byte-by-byte model of the format does, however the reads cut it,
// and find where it lost its place at the same block.
#include "fuzz_check.h"
#include "platform/snd/icy_reader.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Collect : snd::IcyReader::Sink {
    std::string audio;
    std::vector<std::string> metas;
    bool lost{false};
    void on_audio(const char* data, size_t size) override {
        FUZZ_CHECK(size > 0);
        FUZZ_CHECK(!lost);
        audio.append(data, size);
    }
    void on_meta(std::string_view text) override {
        FUZZ_CHECK(!lost);
        metas.emplace_back(text);
    }
    void on_lost_place() override {
        FUZZ_CHECK(!lost);
        lost = true;
    }
};

// A block as servers send it: all zero bytes, or a field name of letters,
// digits, '_' or '-', then '=', then anything but a zero byte, then only
// zero bytes.
bool model_shaped(std::string_view block) {
    size_t end = block.find('\0');
    for (size_t i = end; i < block.size(); ++i)
        if (block[i] != '\0')
            return false;
    std::string_view text = block.substr(0, end);
    if (text.empty())
        return true;
    size_t eq = text.find('=');
    if (eq == 0 || eq == std::string_view::npos)
        return false;
    for (size_t i = 0; i < eq; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (!(std::isalnum(c) && c < 0x80) && c != '_' && c != '-')
            return false;
    }
    return true;
}

// The format, one byte at a time: `metaint` audio bytes, a length byte L,
// 16 * L bytes of block whose text ends at its first zero byte. A block's
// text (control characters as spaces) is reported when the next length byte
// and its block have come and are shaped as blocks; a block that is not so
// shaped ends everything, and drops the text still held.
void model(std::string_view body, size_t metaint, Collect& out) {
    size_t pos = 0;
    bool held = false;
    std::string text;
    while (pos < body.size()) {
        size_t audio = std::min(metaint, body.size() - pos);
        out.audio.append(body.substr(pos, audio));
        pos += audio;
        if (pos >= body.size())
            break;
        size_t length = size_t(static_cast<unsigned char>(body[pos++])) * 16;
        if (body.size() - pos < length)
            break; // the block is not complete yet
        std::string_view block = body.substr(pos, length);
        pos += length;
        if (!model_shaped(block)) {
            out.lost = true;
            return;
        }
        if (held)
            out.metas.push_back(text);
        text.assign(block.substr(0, block.find('\0')));
        for (char& c : text)
            if (static_cast<unsigned char>(c) < 32 || c == 127)
                c = ' ';
        held = !text.empty();
    }
}

// The reference decimal reading of a header value: white space around it
// (blanks, tabs, CR, LF, VT, FF), at most seven digits, nothing else,
// 1..max_metaint.
size_t expected_metaint(std::string_view value) {
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!value.empty() && space(value.front()))
        value.remove_prefix(1);
    while (!value.empty() && space(value.back()))
        value.remove_suffix(1);
    if (value.empty() || value.size() > 7)
        return 0;
    size_t n = 0;
    for (char c : value) {
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + size_t(c - '0');
    }
    return n <= snd::max_metaint ? n : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t newline = input.find('\n');
    if (newline == std::string_view::npos)
        return 0;
    std::string_view header = input.substr(0, newline);
    input.remove_prefix(newline + 1);

    size_t metaint = snd::parse_metaint(header);
    FUZZ_CHECK(metaint == expected_metaint(header));
    FUZZ_CHECK(metaint <= snd::max_metaint);
    if (metaint > 4096)
        metaint = metaint % 4096 + 1; // keep the body long enough to reach blocks

    // Read sizes: one byte says how many follow (each 1..256).
    std::vector<size_t> cuts;
    if (!input.empty()) {
        size_t count = static_cast<unsigned char>(input[0]) % 16;
        input.remove_prefix(1);
        for (size_t i = 0; i < count && !input.empty(); ++i) {
            cuts.push_back(size_t(static_cast<unsigned char>(input[0])) + 1);
            input.remove_prefix(1);
        }
    }
    if (cuts.empty())
        cuts.push_back(input.size() + 1);

    Collect whole;
    snd::IcyReader one(metaint);
    one.push(input.data(), input.size(), whole);

    Collect pieces;
    snd::IcyReader many(metaint);
    for (size_t pos = 0, i = 0; pos < input.size(); ++i) {
        size_t n = std::min(cuts[i % cuts.size()], input.size() - pos);
        many.push(input.data() + pos, n, pieces);
        pos += n;
    }

    Collect expected;
    if (metaint == 0)
        expected.audio.assign(input);
    else
        model(input, metaint, expected);

    FUZZ_CHECK(whole.audio == expected.audio);
    FUZZ_CHECK(whole.metas == expected.metas);
    FUZZ_CHECK(whole.lost == expected.lost);
    FUZZ_CHECK(pieces.audio == expected.audio);
    FUZZ_CHECK(pieces.metas == expected.metas);
    FUZZ_CHECK(pieces.lost == expected.lost);
    for (const std::string& text : whole.metas) {
        FUZZ_CHECK(!text.empty() && text.size() <= 255 * 16);
        for (char c : text)
            FUZZ_CHECK(static_cast<unsigned char>(c) >= 32 && c != 127);
    }
    return 0;
}
