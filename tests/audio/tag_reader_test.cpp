// TagReader: one TagFound per tag string, then TagsDone; the metadata type
// answers one string and nothing past its zero is read.
#include "audio/snd_channel_enum_tags.h"
#include "fake_snd.h"
#include "graph/dispatcher.h"
#include "recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Log = std::vector<std::string>;

class TagReader : public ::testing::Test {
protected:
    FakeSnd snd;
    uint32_t channelHandle = 7;
    THISND_ChannelEnumTags reader;
    Recorder found{snd, "TagFound"};
    Recorder done{snd, "TagsDone"};

    void SetUp() override {
        reader.Channel = &channelHandle;
        reader.TagFound = found.link();
        reader.TagsDone = done.link();
        enableDispatch();
    }
    void TearDown() override { disableDispatch(); }

    Log read() {
        TData v = TData::Int(3); // the value a hub passes on is ignored
        reader.ReadTags(v, 0);
        return snd.take();
    }
};

TEST_F(TagReader, MetadataAnswers) {
    // Each answer is a buffer of several zero-ended strings; type 5 uses the first only.
    static const char title[] = "StreamTitle='Artist - Song';\0StreamUrl='x';\0";
    static const char cyrillic[] = "StreamTitle='Кино - Группа крови';";
    static const char empty[] = "\0leftover\0";
    const struct {
        const char* answer;
        Log expected;
    } cases[] = {
        {title, {"SND_ChannelGetTags(7,5)", "TagFound=StreamTitle='Artist - Song';", "TagsDone"}},
        {cyrillic,
         {"SND_ChannelGetTags(7,5)", "TagFound=StreamTitle='Кино - Группа крови';", "TagsDone"}},
        {empty, {"SND_ChannelGetTags(7,5)", "TagsDone"}},
        {nullptr, {"SND_ChannelGetTags(7,5)", "TagsDone"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "(null)");
        snd.tags = c.answer;
        EXPECT_EQ(read(), c.expected);
    }
}

TEST_F(TagReader, OtherTypesSendEveryStringOfTheList) {
    static const char list[] = "TITLE=A\0ARTIST=B\0\0";
    snd.tags = list;
    reader.TagType = 2;
    EXPECT_EQ(read(), (Log{"SND_ChannelGetTags(7,2)", "TagFound=TITLE=A", "TagFound=ARTIST=B",
                           "TagsDone"}));
}

TEST_F(TagReader, ReadsTheCurrentHandleAtEveryCall) {
    channelHandle = 0;
    EXPECT_EQ(read().front(), "SND_ChannelGetTags(0,5)");
    channelHandle = 12;
    EXPECT_EQ(read().front(), "SND_ChannelGetTags(12,5)");
}
