/*
 * Drives IcyReader, which splits an ICY stream into audio and metadata and reports both to a Sink.
 * The stream is metaint audio bytes, then a length byte counting 16-byte units, then that many
 * bytes of text. Collect records every callback so that inputs cut at any point can be compared.
 * The tests check that a block is held back until the following length byte arrives where metaint
 * says it should. A block out of step yields one lost-place report, and nothing more is taken from
 * that connection afterwards. parse_metaint and shaped_like_block are checked on their own.
 */
#include "platform/snd/icy_reader.h"

#include <gtest/gtest.h>

namespace {

// A Sink that appends every audio byte, stores each reported text, and counts lost-place reports.
struct Collect : snd::IcyReader::Sink {
    std::string audio;
    std::vector<std::string> metas;
    int lost{0};
    void on_audio(const char* d, size_t n) override { audio.append(d, n); }
    void on_meta(std::string_view t) override { metas.emplace_back(t); }
    void on_lost_place() override { ++lost; }
};

// Builds one block: a length byte of ceil(size/16) units, the text, then zero padding up to that
// many units. For example, 17 bytes of text gives 2 units and 33 bytes in all. pad_to_blocks can
// only raise the count.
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
    // 13 + 4067 = 4080 bytes, which is exactly 255 units, the most one length byte can announce.
    // The text has no closing quote.
    const std::string max_text = "StreamTitle='" + std::string(4080 - 13, 'x'); // 255 * 16 bytes
    std::string body = "AAAAAAAA" + block(title) + "BBBBBBBB" + block("") + "CCCCCCCC" +
                       block(max_text) + "DDDDDDDD" + block(std::string(16, '\0')) + "EEEE";
    // Every split point into two reads, and byte-by-byte reads.
    for (size_t cut = 0; cut <= body.size(); ++cut) {
        SCOPED_TRACE(cut);
        snd::IcyReader reader(metaint);
        Collect c;
        // Cut 0 and cut body.size() each make one of the two reads empty.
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
    // 4 runs of 8 audio bytes plus "EEEE" give 36 bytes.
    EXPECT_EQ(c.audio.size(), 36u);
    EXPECT_EQ(c.metas.size(), 2u);
}

TEST(IcyReader, ABlockIsReportedOnceTheNextLengthByteIsInStep) {
    // With a metaint of 2, A's block ends the first read, so no following length byte confirms it
    // yet.
    snd::IcyReader reader(2);
    Collect c;
    std::string body = "ab" + block("StreamTitle='A';");
    reader.push(body.data(), body.size(), c);
    EXPECT_TRUE(c.metas.empty()); // held back: the block may have been the wrong length
    std::string more = "cd" + std::string(1, '\0') + "ef" + block("StreamTitle='B';") + "gh";
    reader.push(more.data(), more.size(), c);
    ASSERT_EQ(c.metas.size(), 1u); // the empty block confirmed A; B waits for its successor
    EXPECT_EQ(c.metas[0], "StreamTitle='A';");
    EXPECT_EQ(c.audio, "abcdefgh");
    EXPECT_EQ(c.lost, 0);
    // The connection ends before B's successor: B is released once, as read.
    reader.release_held(c);
    reader.release_held(c);
    ASSERT_EQ(c.metas.size(), 2u);
    EXPECT_EQ(c.metas[1], "StreamTitle='B';");
}

TEST(IcyReader, ControlCharactersOfTheTextBecomeSpaces) {
    snd::IcyReader reader(1);
    Collect c;
    std::string text = "StreamTitle='A\r\nB\x1b[31m\x07\b\tC\x7f\x01';";
    std::string body = "a" + block(text) + "b" + std::string(1, '\0');
    reader.push(body.data(), body.size(), c);
    ASSERT_EQ(c.metas.size(), 1u);
    // Each of \r, \n, ESC, BEL, BS, TAB, DEL and \x01 becomes one space. Printable bytes such as
    // "[31m" stay as they are.
    EXPECT_EQ(c.metas[0], "StreamTitle='A  B [31m   C  ';");
}

TEST(IcyReader, OddlyShapedTextIsMetadataLikeAnyOther) {
    const char* texts[] = {
        "StreamTitle='No final semicolon'",
        "Stream2Title='A key with a digit';",
        "StreamTitle='After the last quote';junk",
        "StreamTitle=Unquoted",
        "StreamTitle='It''s';StreamUrl='http://x/?a=1';",
        "X-Title='Кино';",
    };
    // No key=value parsing is done: text in a block that arrives in step is passed through byte
    // for byte.
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        snd::IcyReader reader(3);
        Collect c;
        std::string body = "abc" + block(text) + "def" + std::string(1, '\0') + "g";
        reader.push(body.data(), body.size(), c);
        ASSERT_EQ(c.metas.size(), 1u);
        EXPECT_EQ(c.metas[0], text);
        EXPECT_EQ(c.audio, "abcdefg");
        EXPECT_EQ(c.lost, 0);
    }
}

TEST(IcyReader, ABlockOfTheWrongLengthIsFoundAtTheNextBlockAndDropped) {
    // Each server sends "StreamTitle='T';" after 4 audio bytes, but announces
    // a length that does not match; the title must never be reported.
    const std::string title = "StreamTitle='T';";                   // 16 bytes: one unit
    const std::string audio("\x11\xFF\xFB\x90\x44\x00\x0F\xE8", 8); // MP3 frame-like bytes
    const std::string zero(1, '\0');                                // an "unchanged" block
    struct Case {
        const char* name;
        std::string body;
    } cases[] = {
        {"shorter than announced: audio taken for its end",
         "abcd" + std::string(1, '\x02') + title + "efgh" + zero + "ijkl" + zero + "mnop" + zero +
             "qrst" + zero + audio},
        {"longer than announced: its end taken for audio",
         "abcd" + std::string(1, '\x01') + title + "wxyz" + "\x01\x02\x03\x04" +
             std::string(1, '\0') + audio + audio + audio},
        {"text, zero, then junk", "abcd" + std::string(1, '\x02') + title +
                                      std::string("\0\0\0junk\0\0\0\0\0\0\0\0\0", 16) + audio},
    };
    // Every case's title block is out of step, so it is held and then dropped instead of reported.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        snd::IcyReader reader(4);
        Collect sink;
        reader.push(c.body.data(), c.body.size(), sink);
        EXPECT_TRUE(sink.metas.empty());
        // Losing its place is reported once per connection.
        EXPECT_EQ(sink.lost, 1);
        // Nothing more is taken from a connection that lost its place.
        size_t audio_then = sink.audio.size();
        // Pushing the same bytes again delivers no audio and no second report.
        reader.push(c.body.data(), c.body.size(), sink);
        EXPECT_EQ(sink.audio.size(), audio_then);
        EXPECT_EQ(sink.lost, 1);
        // The held title went with the lost place: nothing is released at the end.
        reader.release_held(sink);
        EXPECT_TRUE(sink.metas.empty());
    }
}

TEST(IcyReader, WithoutMetaintEverythingIsAudio) {
    // A metaint of 0 turns splitting off, so the length byte and the text arrive as audio.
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
    // reset drops the half-read block and starts counting afresh with a metaint of 2. The audio
    // delivered before the reset stays delivered.
    reader.reset(2);
    std::string next = "xy" + block("K=T") + "zw" + std::string(1, '\0');
    reader.push(next.data(), next.size(), c);
    EXPECT_EQ(c.audio, "abcdxyzw");
    ASSERT_EQ(c.metas.size(), 1u);
    EXPECT_EQ(c.metas[0], "K=T");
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
    // Accepted values are a plain decimal, optionally surrounded by spaces, up to 1048576. Signs,
    // trailing text, exponents, empty strings and values past the limit all give 0, the same as no
    // metaint.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(snd::parse_metaint(c.value), c.expected);
    }
}

TEST(IcyReader, KnowsABlockFromAudioReadAsOne) {
    using namespace std::string_literals;
    struct Case {
        std::string block;
        bool shaped;
    } cases[] = {
        {"StreamTitle='Artist - Title';", true},
        {"StreamTitle='Кино';StreamUrl='';\0\0\0"s, true},
        {"StreamTitle='cut off", true},
        {"StreamTitle=", true},
        {"Stream_Title-2='x'", true},
        {std::string(32, '\0'), true},
        {"", true},
        {"StreamTitle='A';\0\0junk\0"s, false},
        {"\0StreamTitle='A';"s, false},
        {"='x';", false},
        {"Stream Title='x';", false},
        {"StreamTitle", false},
        {" StreamTitle='x';", false},
        {"\xFF\xFB\x90StreamTitle='x';", false},
        {"LAME3.100UUUU", false},
    };
    // A block is shaped when it starts with a key of letters, digits, '_' or '-' followed by '='.
    // Its text may be cut off and may end in zero padding. Empty and all-zero blocks count as
    // shaped. A leading space or NUL, a space in the key, no '=', bytes after the padding, or a
    // binary start do not.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.block));
        EXPECT_EQ(snd::shaped_like_block(c.block), c.shaped);
    }
}

} // namespace
