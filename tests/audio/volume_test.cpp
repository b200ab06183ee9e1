// The volume chain from VolumeHub on: position p -> VolumeScale (p / 100.0)
// -> VolumeSetter -> SND_ChannelSetAttribute(handle, 2, p / 100 as a float),
// then the label's turn. The slider itself is a window element.
#include "audio/snd_channel_attribute.h"
#include "elements/math.h"
#include "fake_snd.h"
#include "graph/dispatcher.h"
#include "graph/wiring.h"
#include "recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Log = std::vector<std::string>;

class VolumeChain : public ::testing::Test {
protected:
    FakeSnd snd;
    uint32_t channelHandle = 7;
    THISND_ChannelAttribute volumeSetter;
    THIMath volumeScale;
    THIHub volumeHub;
    Recorder label{snd, "label"};

    void SetUp() override {
        volumeSetter.Channel = &channelHandle;
        volumeSetter.Attribute = 1;
        volumeScale.operation = 3;
        volumeScale.op1 = 0.0;
        volumeScale.op2 = 100.0;
        volumeScale.resultKind = 1;
        volumeHub.setOutputCount(2);
        volumeScale.onResult = makeLink<&THISND_ChannelAttribute::SetValue>(&volumeSetter);
        volumeHub.out[0] = makeLink<&THIMath::calculate>(&volumeScale);
        volumeHub.out[1] = label.link();
        enableDispatch();
    }
    void TearDown() override { disableDispatch(); }

    void move(int32_t position) {
        TData v = TData::Int(position);
        volumeHub.in(v, 0);
    }
};

TEST_F(VolumeChain, PositionBecomesTheVolumeAsAFloat) {
    const struct {
        int32_t position;
        float volume;
        const char* call;
    } cases[] = {
        {37, 0.37f, "SND_ChannelSetAttribute(7,2,0.37)"},
        {0, 0.0f, "SND_ChannelSetAttribute(7,2,0)"},
        {50, 0.5f, "SND_ChannelSetAttribute(7,2,0.5)"},
        {100, 1.0f, "SND_ChannelSetAttribute(7,2,1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        move(c.position);
        EXPECT_EQ(snd.lastAttributeValue, c.volume);
        EXPECT_EQ(snd.take(), (Log{c.call, "label=" + std::to_string(c.position)}));
    }
}

TEST_F(VolumeChain, TheStreamIsReadAtEveryCall) {
    channelHandle = 0; // before any open: refused by the library, the label still follows
    move(30);
    channelHandle = 9;
    move(30);
    EXPECT_EQ(snd.take(), (Log{"SND_ChannelSetAttribute(0,2,0.3)", "label=30",
                               "SND_ChannelSetAttribute(9,2,0.3)", "label=30"}));
}
