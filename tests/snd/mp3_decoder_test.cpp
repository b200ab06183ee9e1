/*
 * Tests Mp3Decoder by feeding MP3 bytes in pieces and draining decoded PCM after each feed.
 * decode_all records each change of AudioFormat in order, the total frame count, and upward zero
 * crossings per frame on the first channel, from which a tone's pitch follows. The inputs come
 * from snd_test::tone_mp3. Other tests cut them mid-frame, insert junk, join two formats, prefix
 * ID3v2 tags full of false frame syncs, or replace them with HTML. id3v2_tag_length is also
 * checked on raw header bytes.
 */
#include "platform/snd/mp3_decoder.h"

#include "support.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

std::vector<char> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Decoded {
    std::vector<snd::AudioFormat> formats; // each change, in order
    size_t frames{0};
    // Multiplied by the sample rate, this gives Hz; a 1000 Hz tone at 44100 gives about 0.0227
    // crossings per frame.
    double crossings_per_frame{0};
};

// Feeds `data` in `chunk`-byte pieces and decodes everything.
Decoded decode_all(const std::vector<char>& data, size_t chunk) {
    snd::Mp3Decoder decoder;
    Decoded d;
    size_t crossings = 0;
    int16_t last = 0;
    // Pulls frames until decode returns anything but Frame, which happens once the bytes fed so
    // far hold no further frame.
    auto drain = [&] {
        const int16_t* pcm;
        size_t frames;
        while (decoder.decode(pcm, frames) == snd::Mp3Decoder::Status::Frame) {
            snd::AudioFormat f = decoder.format();
            if (d.formats.empty() || !(d.formats.back() == f))
                d.formats.push_back(f);
            for (size_t i = 0; i < frames; ++i) {
                // The PCM is interleaved, so frame i's first channel sits at i*channels.
                int16_t s = pcm[i * size_t(f.channels)];
                // A step from negative to non-negative happens once per period of a sine.
                crossings += last < 0 && s >= 0;
                last = s;
            }
            d.frames += frames;
        }
    };
    for (size_t pos = 0; pos < data.size(); pos += chunk) {
        decoder.feed(data.data() + pos, std::min(chunk, data.size() - pos));
        drain();
    }
    // With no frames decoded, the rate is 0 rather than a division by zero.
    d.crossings_per_frame = d.frames ? double(crossings) / double(d.frames) : 0;
    return d;
}

TEST(Mp3Decoder, DecodesATone) {
    std::vector<char> mp3 = read_file(snd_test::tone_mp3(1000, 2));
    // The pieces are single bytes, an odd size, and one piece larger than the file.
    for (size_t chunk : {size_t(1), size_t(417), size_t(65536)}) {
        SCOPED_TRACE(chunk);
        Decoded d = decode_all(mp3, chunk);
        ASSERT_EQ(d.formats.size(), 1u);
        EXPECT_EQ(d.formats[0], (snd::AudioFormat{44100, 2}));
        EXPECT_NEAR(double(d.frames), 2 * 44100.0, 3000.0);
        EXPECT_NEAR(d.crossings_per_frame * 44100.0, 1000.0, 10.0);
    }
}

TEST(Mp3Decoder, FindsItsWayAfterDamageAndMidFrameStarts) {
    std::vector<char> mp3 = read_file(snd_test::tone_mp3(1000, 2));
    // Dropping the first 1001 bytes makes the input start inside a frame.
    std::vector<char> damaged(mp3.begin() + 1001, mp3.end()); // starts mid-frame
    // Garbage (no frame sync) in the middle, as after a metadata spill.
    std::vector<char> junk(3000);
    for (size_t i = 0; i < junk.size(); ++i)
        junk[i] = char('A' + i % 26);
    damaged.insert(damaged.begin() + ptrdiff_t(damaged.size() / 2), junk.begin(), junk.end());
    Decoded d = decode_all(damaged, 1000);
    ASSERT_FALSE(d.formats.empty());
    EXPECT_EQ(d.formats[0], (snd::AudioFormat{44100, 2}));
    // At least 1.7 of the 2 seconds must come through, so the cut frame and the junk may cost only
    // a few frames.
    EXPECT_GT(d.frames, size_t(1.7 * 44100));
}

TEST(Mp3Decoder, ReportsRateAndChannelChangesMidStream) {
    std::vector<char> a = read_file(snd_test::tone_mp3(1000, 1, 44100, 2));
    std::vector<char> b = read_file(snd_test::tone_mp3(500, 1, 22050, 1));
    std::vector<char> both = a;
    both.insert(both.end(), b.begin(), b.end());
    Decoded d = decode_all(both, 4096);
    ASSERT_EQ(d.formats.size(), 2u);
    EXPECT_EQ(d.formats[0], (snd::AudioFormat{44100, 2}));
    EXPECT_EQ(d.formats[1], (snd::AudioFormat{22050, 1}));
}

// An ID3v2 tag of `total` bytes whose body is full of false frame syncs,
// as a picture's bytes are.
std::vector<char> id3_tag(size_t total, bool footer) {
    // The 10-byte header is "ID3", version 4, revision 0, flags (0x10 marks a footer), then the
    // body size as four 7-bit bytes, most significant first. For example, a body of 300 gives 0,
    // 0, 2, 44. The body size excludes the header and the footer.
    size_t body = total - 10 - (footer ? 10 : 0);
    std::vector<char> tag = {'I', 'D', '3', 4, 0, char(footer ? 0x10 : 0)};
    for (int shift = 21; shift >= 0; shift -= 7)
        tag.push_back(char((body >> shift) & 0x7F));
    for (size_t i = 0; i < body; ++i)
        tag.push_back(char(i % 3 == 0 ? 0xFF : i % 3 == 1 ? 0xFB : (i * 37) & 0xFF));
    if (footer) {
        // The footer is a copy of the header with "ID3" replaced by "3DI".
        tag.insert(tag.end(), tag.begin(), tag.begin() + 10);
        std::copy_n("3DI", 3, tag.end() - 10);
    }
    return tag;
}

TEST(Mp3Decoder, SkipsALeadingId3TagAsItsHeaderSays) {
    std::vector<char> mp3 = read_file(snd_test::tone_mp3(1000, 2));
    struct Case {
        const char* name;
        std::vector<std::vector<char>> tags;
    } cases[] = {
        {"200 KB of cover art", {id3_tag(200 * 1024, false)}},
        {"with a footer", {id3_tag(150 * 1024, true)}},
        {"two tags", {id3_tag(20 * 1024, true), id3_tag(30 * 1024, false)}},
    };
    for (const Case& c : cases) {
        std::vector<char> data;
        size_t tag_bytes = 0;
        for (const auto& tag : c.tags) {
            data.insert(data.end(), tag.begin(), tag.end());
            tag_bytes += tag.size();
        }
        data.insert(data.end(), mp3.begin(), mp3.end());
        for (size_t chunk : {size_t(1), size_t(4096), size_t(1 << 20)}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(chunk));
            snd::Mp3Decoder decoder;
            // Only the tag bytes are fed here; every feed must succeed. tag_bytes must equal their
            // total, so a second tag directly after the first is skipped as well.
            for (size_t pos = 0; pos < tag_bytes; pos += chunk)
                ASSERT_TRUE(decoder.feed(data.data() + pos, std::min(chunk, tag_bytes - pos)));
            EXPECT_EQ(decoder.tag_bytes(), tag_bytes);
            // No false frame of the picture is decoded: the tone, and only it.
            Decoded d = decode_all(data, chunk);
            ASSERT_EQ(d.formats.size(), 1u);
            EXPECT_NEAR(double(d.frames), 2 * 44100.0, 3000.0);
            EXPECT_NEAR(d.crossings_per_frame * 44100.0, 1000.0, 10.0);
        }
    }
}

TEST(Mp3Decoder, TellsAnId3HeaderFromOtherBytes) {
    struct Case {
        std::vector<uint8_t> bytes;
        size_t length;
    } cases[] = {
        {{'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0}, 10},
        {{'I', 'D', '3', 3, 0, 0, 0, 0, 0x02, 0x01}, 10 + 257},
        {{'I', 'D', '3', 4, 0, 0x10, 0x7F, 0x7F, 0x7F, 0x7F}, 10 + 0x0FFFFFFF + 10},
        {{'I', 'D', '3', 4, 0, 0, 0, 0, 0x80, 0}, 0},    // not seven-bit
        {{'I', 'D', '3', 0xFF, 0, 0, 0, 0, 0, 0}, 0},    // no such version
        {{'I', 'D', '3', 4, 0, 0, 0, 0, 0}, 0},          // too short to tell
        {{'T', 'A', 'G', 4, 0, 0, 0, 0, 0, 0}, 0},       // ID3v1 sits at the end
        {{0xFF, 0xFB, 0x90, 0x44, 0, 0, 0, 0, 0, 0}, 0}, // a frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        // The result is the whole tag length, header and footer included, or 0 when the bytes are
        // not such a header. Size bytes 0x02, 0x01 give 2*128+1 = 257, plus 10. The largest size
        // with a footer adds 20.
        EXPECT_EQ(snd::id3v2_tag_length(c.bytes.data(), c.bytes.size()), c.length);
    }
}

TEST(Mp3Decoder, TextIsNoAudio) {
    std::string html = "<!DOCTYPE html><html><body>" + std::string(20000, 'x') + "</body></html>";
    // HTML bytes yield no frame, even though the decoder searches for syncs through all 20000
    // filler bytes.
    Decoded d = decode_all(std::vector<char>(html.begin(), html.end()), 512);
    EXPECT_EQ(d.frames, 0u);
}

} // namespace
