// The volume control as the schema's volume step wires it: position p ->
// VolumeScale (p / 100.0) -> VolumeSetter -> SND_ChannelSetAttribute(handle,
// 2, p / 100 as a float), then the label's turn; first the chain from
// VolumeHub on, then with the slider.
#include "fake_snd.h"
#include "graph/dispatcher.h"
#include "recorder.h"
#include "shell/features.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Log = std::vector<std::string>;

// The volume elements wired by the schema's own volume step.
class VolumeWired : public ::testing::Test {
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

    void wire() {
        volumeSetter.Channel = &channelHandle;
        const PlayerElements e{.VolumeSetter = &volumeSetter,
                               .VolumeScale = &volumeScale,
                               .VolumeBar = &volumeBar,
                               .VolumeLabel = &volumeLabel,
                               .VolumeHub = &volumeHub,
                               .VolumeDefault = &volumeDefault,
                               .VolumeResetHub = &volumeResetHub,
                               .VolumeLabelHub = &volumeLabelHub};
        setUpVolume(e);
        LinkPlan links;
        wireVolume(e, links);
        links.make();
    }
    void TearDown() override { disableDispatch(); }
};

// The chain from VolumeHub on; the label's turn is recorded in its place.
class VolumeChain : public VolumeWired {
protected:
    Recorder label{snd, "label"};

    void SetUp() override {
        wire();
        volumeLabelHub.out[0] = label.link();
        enableDispatch();
    }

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
class VolumeControl : public VolumeWired {
protected:
    // With the slider's and the label's own settings (the window gives them
    // in the program).
    void SetUp() override {
        volumeBar.min = 0;
        volumeBar.max = 100;
        volumeBar.page = 10;
        volumeLabel.text = "100";
        wire();
        TData start = TData::Int(100);
        volumeBar.setPosition(start, 0);
        enableDispatch();
    }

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
