#include "platform/snd/icy_reader.h"

#include <gtest/gtest.h>

namespace {

struct Collect : snd::IcyReader::Sink {
    std::string audio;
    std::vector<std::string> metas;
    void on_audio(const char* d, size_t n) override { audio.append(d, n); }
    void on_meta(std::string_view t) override { metas.emplace_back(t); }
};

std::string block(const std::string& text, size_t pad_to_blocks = 0) {
    size_t blocks = (text.size() + 15) / 16;
    blocks = std::max(blocks, pad_to_blocks);
    std::string b(1, char(blocks));
    b += text;
    b.resize(1 + blocks * 16, '\0');
    return b;
}

TEST(IcyReader, SplitsAudioAndMetadataWhereverReadsAreCut) {
    const size_t metaint = 8;
    const std::string title = "StreamTitle='Кино - Группа крови';";
    const std::string max_text(4080, 'x'); // a block of 255 * 16 bytes
    std::string body = "AAAAAAAA" + block(title) + "BBBBBBBB" + block("") + "CCCCCCCC" +
                       block(max_text) + "DDDDDDDD" + block(std::string(16, '\0')) + "EEEE";
    // Every split point into two reads, and byte-by-byte reads.
    for (size_t cut = 0; cut <= body.size(); ++cut) {
        SCOPED_TRACE(cut);
        snd::IcyReader reader(metaint);
        Collect c;
        reader.push(body.data(), cut, c);
        reader.push(body.data() + cut, body.size() - cut, c);
        EXPECT_EQ(c.audio, "AAAAAAAABBBBBBBBCCCCCCCCDDDDDDDDEEEE");
        ASSERT_EQ(c.metas.size(), 2u); // the empty and all-zero blocks mean "unchanged"
        EXPECT_EQ(c.metas[0], title);
        EXPECT_EQ(c.metas[1], max_text);
    }
    snd::IcyReader reader(metaint);
    Collect c;
    for (char ch : body)
        reader.push(&ch, 1, c);
    EXPECT_EQ(c.audio.size(), 36u);
    EXPECT_EQ(c.metas.size(), 2u);
}

TEST(IcyReader, TextEndsAtItsFirstZeroByte) {
    snd::IcyReader reader(2);
    Collect c;
    std::string body = "ab" + block(std::string("StreamTitle='A';\0junk", 21), 2) + "cd";
    reader.push(body.data(), body.size(), c);
    ASSERT_EQ(c.metas.size(), 1u);
    EXPECT_EQ(c.metas[0], "StreamTitle='A';");
    EXPECT_EQ(c.audio, "abcd");
}

TEST(IcyReader, WithoutMetaintEverythingIsAudio) {
    snd::IcyReader reader(0);
    Collect c;
    std::string body = "\x03StreamTitle='x';";
    reader.push(body.data(), body.size(), c);
    EXPECT_EQ(c.audio, body);
    EXPECT_TRUE(c.metas.empty());
}

TEST(IcyReader, ResetStartsANewConnection) {
    snd::IcyReader reader(4);
    Collect c;
    std::string half = "abcd\x02StreamTi"; // cut inside a block
    reader.push(half.data(), half.size(), c);
    reader.reset(2);
    std::string next = "xy" + block("T") + "z";
    reader.push(next.data(), next.size(), c);
    EXPECT_EQ(c.audio, "abcdxyz");
    ASSERT_EQ(c.metas.size(), 1u);
    EXPECT_EQ(c.metas[0], "T");
}

TEST(IcyReader, ParsesMetaintHeaderValues) {
    struct Case {
        const char* value;
        size_t expected;
    } cases[] = {
        {"16000", 16000},
        {" 8192 ", 8192},
        {"1", 1},
        {"1048576", 1048576},
        {"0", 0},
        {"", 0},
        {"-5", 0},
        {"abc", 0},
        {"16000abc", 0},
        {"1048577", 0},
        {"99999999999999999999", 0},
        {"1e4", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(snd::parse_metaint(c.value), c.expected);
    }
}

TEST(IcyReader, KnowsMetadataFromAudioReadAsMetadata) {
    struct Case {
        std::string text;
        bool plausible;
    } cases[] = {
        {"StreamTitle='Artist - Title';", true},
        {"StreamTitle='Кино';StreamUrl='';", true},
        {"StreamTitle='';", true},
        {"StreamTitle='It''s';  ", true},
        {"StreamTitle='cut off", false},
        {"='x';", false},
        {"Stream Title='x';", false},
        {"\xFF\xFB\x90StreamTitle='x';", false},
        {"LAME3.100UUUU", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(snd::plausible_meta(c.text), c.plausible);
    }
}

} // namespace
