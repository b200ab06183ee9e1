// The volume control: position p -> VolumeScale (p / 100.0) -> VolumeSetter
// -> SND_ChannelSetAttribute(handle, 2, p / 100 as a float), then the
// label's turn; first the chain from VolumeHub on, then with the slider.
#include "audio/snd_channel_attribute.h"
#include "elements/math.h"
#include "fake_snd.h"
#include "graph/dispatcher.h"
#include "graph/wiring.h"
#include "recorder.h"
#include "window/label.h"
#include "window/scroll_bar.h"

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

// The whole volume control as the schema links it, with the slider and the
// label as elements (no window needed for their positions and texts):
// VolumeBar -> VolumeHub -> VolumeScale -> VolumeSetter, VolumeHub ->
// VolumeLabelHub -> VolumeLabel (reads VolumeBar's position); a station
// change: VolumeResetHub -> VolumeDefault "100" -> VolumeBar, and
// VolumeResetHub -> VolumeLabelHub.
class VolumeControl : public ::testing::Test {
protected:
    FakeSnd snd;
    uint32_t channelHandle = 7;
    THISND_ChannelAttribute volumeSetter;
    THIMath volumeScale;
    THIScrollBar volumeBar;
    THILabel volumeLabel;
    THIHub volumeHub;
    THIDoData volumeDefault;
    THIHub volumeResetHub;
    THIHub volumeLabelHub;

    void SetUp() override {
        volumeSetter.Channel = &channelHandle;
        volumeScale.op2 = 100.0;
        volumeBar.min = 0;
        volumeBar.max = 100;
        volumeBar.page = 10;
        volumeLabel.text = "100";
        volumeHub.setOutputCount(2);
        volumeDefault.constant = TData::Str("100");
        volumeResetHub.setOutputCount(2);
        volumeLabelHub.setOutputCount(1);

        volumeScale.onResult = makeLink<&THISND_ChannelAttribute::SetValue>(&volumeSetter);
        volumeBar.onPosition = makeLink<&THIHub::in>(&volumeHub);
        volumeLabel.textInput = makeLink<&THIScrollBar::position>(&volumeBar);
        volumeHub.out[0] = makeLink<&THIMath::calculate>(&volumeScale);
        volumeHub.out[1] = makeLink<&THIHub::in>(&volumeLabelHub);
        volumeDefault.onSend = makeLink<&THIScrollBar::setPosition>(&volumeBar);
        volumeResetHub.out[0] = makeLink<&THIDoData::send>(&volumeDefault);
        volumeResetHub.out[1] = makeLink<&THIHub::in>(&volumeLabelHub, 1);
        volumeLabelHub.out[0] = makeLink<&THILabel::setText>(&volumeLabel);

        TData start = TData::Int(100);
        volumeBar.setPosition(start, 0);
        enableDispatch();
    }
    void TearDown() override { disableDispatch(); }

    void setSlider(int32_t position) {
        TData v = TData::Int(position);
        volumeBar.setPosition(v, 0);
    }
    void stationChange() {
        TData v = TData::Int(2);
        volumeResetHub.in(v, 0);
    }
};

TEST_F(VolumeControl, NotificationsSetTheVolumeAndTheLabel) {
    const struct {
        int32_t from;
        ScrollCode code;
        int track;
        const char* call;
        const char* label;
    } cases[] = {
        {36, ScrollCode::LineMore, 0, "SND_ChannelSetAttribute(7,2,0.37)", "37"},
        {10, ScrollCode::ThumbTrack, 37, "SND_ChannelSetAttribute(7,2,0.37)", "37"},
        {95, ScrollCode::PageMore, 0, "SND_ChannelSetAttribute(7,2,1)", "100"},
        {5, ScrollCode::PageLess, 0, "SND_ChannelSetAttribute(7,2,0)", "0"},
        {50, ScrollCode::EndScroll, 0, "SND_ChannelSetAttribute(7,2,0.5)", "50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        setSlider(c.from);
        volumeBar.notify(c.code, c.track);
        EXPECT_EQ(snd.take(), (Log{c.call}));
        EXPECT_EQ(volumeLabel.caption(), c.label);
    }
    setSlider(36);
    volumeBar.notify(ScrollCode::LineMore);
    EXPECT_EQ(snd.lastAttributeValue, 0.37f);
}

TEST_F(VolumeControl, StationChangeResetsSliderAndLabelWithoutALibraryCall) {
    setSlider(29);
    volumeBar.notify(ScrollCode::LineMore);
    ASSERT_EQ(volumeLabel.caption(), "30");
    snd.take();

    stationChange();
    EXPECT_TRUE(snd.take().empty());
    EXPECT_EQ(volumeBar.currentPosition(), 100);
    EXPECT_EQ(volumeLabel.caption(), "100");
}
