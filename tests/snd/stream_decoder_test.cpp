#include "platform/snd/stream_decoder.h"

#include "support.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>

namespace {

std::vector<char> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

int peak_of(const int16_t* pcm, size_t samples) {
    int peak = 0;
    for (size_t i = 0; i < samples; ++i)
        peak = std::max(peak, std::abs(int(pcm[i])));
    return peak;
}

// The peak of each decoded frame, in order, as the output would write them;
// `head` gets the peak of the first frame's first millisecond.
std::vector<int> frame_peaks(snd::StreamDecoder& decoder, int* head = nullptr) {
    std::vector<int> peaks;
    while (decoder.frame_at_hand()) {
        const size_t channels = size_t(decoder.format().channels);
        const size_t samples = decoder.frames_left() * channels;
        if (peaks.empty() && head)
            *head = peak_of(decoder.samples_left(), std::min(samples, 44 * channels));
        peaks.push_back(peak_of(decoder.samples_left(), samples));
        decoder.consume(decoder.frames_left());
    }
    return peaks;
}

TEST(StreamDecoder, AConnectionIsHeardFromItsFirstWholeFrameOnWhereverItStarts) {
    // A quiet tone, as music is quieter than a frame decoded without its
    // predecessors. Icecast starts a new listener at one of its 1400-byte
    // blocks, seldom where a frame starts.
    std::vector<char> mp3 = read_file(snd_test::tone_mp3(1000, 3, 44100, 2, 0.1));
    const int programme = int(0.1 * 32767);
    for (size_t start : {size_t(0), size_t(211), size_t(1400), size_t(2800), size_t(4200)}) {
        SCOPED_TRACE("starting at byte " + std::to_string(start));
        snd::StreamDecoder decoder;
        decoder.append(mp3.data() + start, mp3.size() - start);
        int head = 0;
        std::vector<int> peaks = frame_peaks(decoder, &head);
        ASSERT_GT(peaks.size(), 40u);
        // No silence first: the first frame written is the programme from
        // its first millisecond on, and none is louder than it.
        EXPECT_GT(head, programme / 2);
        EXPECT_NEAR(peaks[0], programme, programme / 10);
        EXPECT_LE(*std::max_element(peaks.begin(), peaks.end()), programme * 110 / 100);
    }
}

TEST(StreamDecoder, ABurstThatComesInSeveralReadsIsHeardFromItsFirstWholeFrameToo) {
    // An open decodes the first frame as soon as it is whole, from the
    // burst's first reads; the rest of the burst comes before Play writes
    // it. How many bytes the first frame takes depends on how far back the
    // frames found first reach into bytes never sent (the encoder's bit
    // reservoir), so reads come until a frame is at hand, as they do.
    std::vector<char> mp3 = read_file(snd_test::tone_mp3(1000, 3, 44100, 2, 0.1));
    const int programme = int(0.1 * 32767);
    const size_t start = 1400, read_size = 418;
    snd::StreamDecoder decoder;
    size_t pos = start;
    while (!decoder.frame_at_hand() && pos < mp3.size()) {
        size_t n = std::min(read_size, mp3.size() - pos);
        decoder.append(mp3.data() + pos, n);
        pos += n;
    }
    // Less than a quarter second of the stream: the frame came before the
    // audio behind it.
    ASSERT_LT(pos - start, 128000u / 8 / 4) << "no frame from the burst's first reads";
    decoder.append(mp3.data() + pos, mp3.size() - pos);
    int head = 0;
    std::vector<int> peaks = frame_peaks(decoder, &head);
    ASSERT_GT(peaks.size(), 40u);
    EXPECT_GT(head, programme / 2);
    EXPECT_LE(*std::max_element(peaks.begin(), peaks.end()), programme * 110 / 100);
}

TEST(StreamDecoder, AConnectionThatComesAtThePaceOfTheClockKeepsEveryFrame) {
    // A frame's worth at a time, each decoded as it comes, as a station
    // without a burst sends it: nothing is at hand to make up for a frame
    // dropped, so the opening frames are kept, silent ones included.
    std::vector<char> mp3 = read_file(snd_test::tone_mp3(1000, 2, 44100, 2, 0.1));
    const size_t start = 1400, step = 418;
    snd::StreamDecoder decoder;
    snd::Mp3Decoder plain;
    size_t kept = 0, all = 0;
    for (size_t pos = start; pos < mp3.size(); pos += step) {
        size_t n = std::min(step, mp3.size() - pos);
        decoder.append(mp3.data() + pos, n);
        while (decoder.frame_at_hand()) {
            kept += decoder.frames_left();
            decoder.consume(decoder.frames_left());
        }
        plain.feed(mp3.data() + pos, n);
        const int16_t* pcm;
        size_t frames;
        while (plain.decode(pcm, frames) == snd::Mp3Decoder::Status::Frame)
            all += frames;
    }
    ASSERT_GT(all, 44100u);
    EXPECT_EQ(kept, all);
}

TEST(StreamDecoder, AfterAClearTheNextConnectionStartsAfreshToo) {
    std::vector<char> mp3 = read_file(snd_test::tone_mp3(1000, 2, 44100, 2, 0.1));
    const int programme = int(0.1 * 32767);
    snd::StreamDecoder decoder;
    decoder.append(mp3.data(), mp3.size() / 2);
    ASSERT_FALSE(frame_peaks(decoder).empty());
    decoder.clear();
    decoder.append(mp3.data() + 3000, mp3.size() - 3000);
    int head = 0;
    std::vector<int> peaks = frame_peaks(decoder, &head);
    ASSERT_GT(peaks.size(), 20u);
    EXPECT_GT(head, programme / 2);
    EXPECT_NEAR(peaks[0], programme, programme / 10);
}

std::vector<char> noise(size_t size, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<char> bytes(size);
    for (char& b : bytes)
        b = char(gen());
    return bytes;
}

TEST(StreamDecoder, ANewConnectionThatRepeatsTheOldOnesEndIsSplicedOnRightAfterIt) {
    // The station's one stream; the old connection sent up to `old_end`, the
    // new one starts `back` bytes before that (its burst), after `stray`
    // bytes of something else, and comes in reads of `read` bytes. Nothing
    // is decoded meanwhile, so what is buffered tells whether the repeat
    // was dropped.
    const std::vector<char> stream = noise(400000, 1);
    const std::vector<char> other = noise(300000, 2);
    const size_t window = 256 * 1024, signature = 2048;
    struct Case {
        const char* what;
        size_t old_end, back, stray, read;
        bool spliced;
    } cases[] = {
        {"the repeat within one read", 10000, 5000, 0, 100000, true},
        {"the old end split across two reads", 10000, 5000, 0, 4000, true},
        {"the old end split byte by byte", 10000, 3000, 0, 1, true},
        {"the old end just inside the window", 10000, signature, window - signature, 1500, true},
        {"the old end just past the window", 10000, signature, window - signature + 1, 1500, false},
        {"no repeat: the new connection starts later", 10000, 0, 0, 4000, false},
        {"too little of the old connection", signature - 1, signature - 1, 0, 4000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        snd::StreamDecoder decoder;
        decoder.append(stream.data(), c.old_end);
        decoder.mark_join();
        std::vector<char> fresh(other.begin(), other.begin() + ptrdiff_t(c.stray));
        fresh.insert(fresh.end(), stream.begin() + ptrdiff_t(c.old_end - c.back),
                     stream.begin() + ptrdiff_t(c.old_end + 20000));
        for (size_t pos = 0; pos < fresh.size(); pos += c.read)
            decoder.append(fresh.data() + pos, std::min(c.read, fresh.size() - pos));
        const size_t expected = c.spliced ? c.old_end + 20000 : c.old_end + fresh.size();
        EXPECT_EQ(decoder.buffered(), expected);
    }
}

TEST(StreamDecoder, ASpliceMakesTheStationsOneStreamAndOnlyBeforeDecodingReachesTheJoin) {
    std::vector<char> mp3 = read_file(snd_test::tone_mp3(1000, 3, 44100, 2, 0.1));
    auto decoded_frames = [](snd::StreamDecoder& decoder) {
        size_t frames = 0;
        while (decoder.frame_at_hand()) {
            frames += decoder.frames_left();
            decoder.consume(decoder.frames_left());
        }
        return frames;
    };
    const size_t old_end = 20000, back = 8000;
    snd::StreamDecoder whole;
    whole.append(mp3.data(), mp3.size());
    const size_t all = decoded_frames(whole);
    ASSERT_GT(all, 44100u * 2);

    // Spliced: every frame of the stream, as if it had come in one piece.
    snd::StreamDecoder spliced;
    spliced.append(mp3.data(), old_end);
    spliced.mark_join();
    spliced.append(mp3.data() + old_end - back, mp3.size() - old_end + back);
    EXPECT_EQ(decoded_frames(spliced), all);

    // Decoding passed the join first: the new connection is joined as a
    // fresh start, its repeat and its opening frames included.
    // The old connection's end has not come yet when decoding gets there.
    snd::StreamDecoder late;
    late.append(mp3.data(), old_end);
    late.mark_join();
    const size_t first_read = 3000;
    late.append(mp3.data() + old_end - back, first_read);
    size_t before = decoded_frames(late);
    late.append(mp3.data() + old_end - back + first_read, mp3.size() - old_end + back - first_read);
    EXPECT_GT(before + decoded_frames(late), all);
}

} // namespace
