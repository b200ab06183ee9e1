// The playback part of the schema, wired as the program wires it, against
// the recording SND: start-up, Start, Stop, reopen, failed opens and the
// error box, with library calls and events checked as one ordered list.
#include "audio/snd_channel_play.h"
#include "audio/snd_channel_stop.h"
#include "audio/snd_init.h"
#include "audio/snd_stream_create_url.h"
#include "elements/message.h"
#include "elements/str_cat.h"
#include "fake_snd.h"
#include "graph/dispatcher.h"
#include "graph/wiring.h"
#include "platform/ui/message_box.h"
#include "recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Log = std::vector<std::string>;

namespace {
// The two URLs differ only in their port, so each StreamCreateURL line shows which one was opened.
const std::string FirstUrl = "http://127.0.0.1:8051/128";
const std::string SecondUrl = "http://127.0.0.1:8052/128";

// Any icon other than these two reads "other", so a box shown with the wrong icon shows up in the
// log.
const char* iconName(BoxIcon icon) {
    switch (icon) {
    case BoxIcon::Error:
        return "error";
    case BoxIcon::Information:
        return "information";
    default:
        return "other";
    }
}
} // namespace

// StartupHub -> AudioInit, OpenHub -> Stream; StartButton/StationHub ->
// PlayHub -> Player; Stopper; Stream's OpenFailed -> ErrorText -> ErrorBox.
class Playback : public ::testing::Test {
protected:
    // snd is declared first, so it is installed before the elements exist and is destroyed after
    // them, including the Recorders that hold a reference to it.
    FakeSnd snd;
    THISND_Init audioInit;
    THISND_ChannelPlay player;
    THISND_StreamCreateURL stream;
    THISND_ChannelStop stopper;
    THIStrCat errorText;
    THIMessage errorBox;
    THIHub startupHub;
    THIMemory urlMemory;
    THIHub openHub;
    THIHub playHub;
    Recorder initialized{snd, "Initialized"};
    Recorder opened{snd, "Opened"};
    Recorder metaChanged{snd, "MetaChanged"};
    Recorder serverStatus{snd, "ServerStatus"};

    void SetUp() override {
        // The error box text is this prefix followed by the failed call's error code, for example
        // "... № -1".
        errorText.text1 = "Ошибка № ";
        errorBox.caption = "Ошибка";
        errorBox.icon = 1;
        // The stream reads its URL through UrlInput from this memory, so opens use FirstUrl until
        // chooseUrl stores another one.
        urlMemory.setInitialValue(TData::Str(FirstUrl));
        openHub.setOutputCount(1);
        playHub.setOutputCount(1);
        // Two outputs, fired in index order: out[0] starts the library, then out[1] opens the
        // stream. This is the order the start-up log expects.
        startupHub.setOutputCount(2);

        audioInit.Initialized = initialized.link();
        stream.Opened = opened.link();
        stream.MetaChanged = metaChanged.link();
        stream.ServerStatus = serverStatus.link();
        stream.OpenFailed = makeLink<&THIStrCat::join>(&errorText);
        stream.UrlInput = makeLink<&THIMemory::value>(&urlMemory);
        errorText.onResult = makeLink<&THIMessage::show>(&errorBox);
        startupHub.out[0] = makeLink<&THISND_Init::Init>(&audioInit);
        startupHub.out[1] = makeLink<&THIHub::in>(&openHub, 1);
        openHub.out[0] = makeLink<&THISND_StreamCreateURL::Open>(&stream);
        playHub.out[0] = makeLink<&THISND_ChannelPlay::Play>(&player);
        // Both share the stream's handle pointer, so they always act on the current handle: 0
        // before any open and after a failed one.
        player.Channel = stream.ChannelHandle();
        stopper.Channel = stream.ChannelHandle();

        // The hook writes each box into the same log as the library calls and answers 1, so no
        // real dialog opens.
        setMessageBoxHook(
            [this](const std::string& text, const std::string& caption, BoxIcon icon) {
                snd.note("box:" + text + "|" + caption + "|" + iconName(icon));
                return 1;
            });
        enableDispatch();
    }
    // The hook and the dispatcher are both reset here, so the next test starts with neither.
    void TearDown() override {
        setMessageBoxHook(nullptr);
        disableDispatch();
    }

    void startUp() {
        TData v;
        // An empty TData; only the input index matters. Index 0 of startupHub starts the whole
        // start-up chain.
        startupHub.in(v, 0);
    }
    void open() {
        TData v;
        openHub.in(v, 0);
    }
    void startButton() {
        TData v;
        // Input 1 of playHub, the one the Start button uses.
        playHub.in(v, 1);
    }
    void stopButton() {
        TData v;
        stopper.Stop(v, 0);
    }
    void chooseUrl(const std::string& url) {
        TData v = TData::Str(url);
        urlMemory.store(v, 0);
    }
};

TEST_F(Playback, StartUpStartsTheLibraryThenOpensWithoutPlaying) {
    // One scripted handle: the open gets 7 and the first sync handle, 100.
    snd.createResults = {7};
    startUp();
    EXPECT_EQ(snd.take(), (Log{
                              "SND_Init(-1,128,0,0,null)",
                              "Initialized",
                              "SND_Start()",
                              "SND_SetConfig(21,1)",
                              "SND_StreamCreateURL(" + FirstUrl + ",0,0x800000)",
                              "SND_ChannelSetSync(7,0x40000004,0)=100",
                              "Opened",
                          }));
    EXPECT_EQ(*stream.ChannelHandle(), 7u);
}

TEST_F(Playback, FailedInitStillStartsTheLibraryAndTheOpenShowsItsError) {
    // The init fails, but Start and the open still run. createResults is empty, so the open
    // returns 0 and its error code reaches the box.
    snd.initResult = false;
    snd.errorCode = SND_ERROR_DEVICE;
    startUp();
    EXPECT_EQ(snd.take(), (Log{
                              "SND_Init(-1,128,0,0,null)",
                              "SND_ErrorGetCode()",
                              "SND_Start()",
                              "SND_SetConfig(21,1)",
                              "SND_StreamCreateURL(" + FirstUrl + ",0,0x800000)",
                              "SND_ErrorGetCode()",
                              "box:Ошибка № 23|Ошибка|error",
                          }));
}

TEST_F(Playback, InitFailedCarriesTheCode) {
    Recorder failed{snd, "InitFailed"};
    // InitFailed fires with the code between ErrorGetCode and Start.
    audioInit.InitFailed = failed.link();
    snd.initResult = false;
    snd.errorCode = -1;
    TData v;
    audioInit.Init(v, 0);
    EXPECT_EQ(snd.take(), (Log{"SND_Init(-1,128,0,0,null)", "SND_ErrorGetCode()", "InitFailed=-1",
                               "SND_Start()"}));
}

// KeepPosition is left at its default, so each play passes restart false and the stopped channel
// resumes on the same handle.
TEST_F(Playback, StartStopStartPlaysTheSameHandleWithoutRestart) {
    snd.createResults = {7};
    open();
    snd.take();
    startButton();
    stopButton();
    startButton();
    EXPECT_EQ(snd.take(),
              (Log{"SND_ChannelPlay(7,false)", "SND_ChannelStop(7)", "SND_ChannelPlay(7,false)"}));
}

TEST_F(Playback, KeepPositionZeroAsksForARestart) {
    snd.createResults = {7};
    open();
    snd.take();
    player.KeepPosition = 0;
    startButton();
    EXPECT_EQ(snd.take(), (Log{"SND_ChannelPlay(7,true)"}));
}

TEST_F(Playback, ReopenFreesTheOldStreamWithItsSyncFirst) {
    // The handles go 7, 9, 11 and the syncs 100, 101, 102. Each reopen removes the old sync before
    // it frees the stream.
    snd.createResults = {7, 9, 11};
    open();
    startButton();
    snd.take();

    chooseUrl(SecondUrl);
    open();
    EXPECT_EQ(snd.take(), (Log{
                              "SND_ChannelRemoveSync(7,100)",
                              "SND_StreamFree(7)",
                              "SND_SetConfig(21,1)",
                              "SND_StreamCreateURL(" + SecondUrl + ",0,0x800000)",
                              "SND_ChannelSetSync(9,0x40000004,0)=101",
                              "Opened",
                          }));
    open();
    EXPECT_EQ(snd.take().front(), "SND_ChannelRemoveSync(9,101)");
    EXPECT_EQ(*stream.ChannelHandle(), 11u);
}

TEST_F(Playback, FailedReopenLeavesNoStreamAndALaterStartShowsNothing) {
    snd.createResults = {7};
    open();
    startButton();
    snd.take();

    // The reopen fails because createResults is empty after the first open.
    snd.errorCode = -1; // a negative code keeps its sign
    open();
    EXPECT_EQ(snd.take(), (Log{
                              "SND_ChannelRemoveSync(7,100)",
                              "SND_StreamFree(7)",
                              "SND_SetConfig(21,1)",
                              "SND_StreamCreateURL(" + FirstUrl + ",0,0x800000)",
                              "SND_ErrorGetCode()",
                              "box:Ошибка № -1|Ошибка|error",
                          }));
    EXPECT_EQ(*stream.ChannelHandle(), 0u);

    // With handle 0, play and stop reach the library, the fake answers false and nothing shows a
    // box.
    startButton();
    stopButton();
    EXPECT_EQ(snd.take(), (Log{"SND_ChannelPlay(0,false)", "SND_ChannelStop(0)"}));

    // With no stream left, the next open frees nothing.
    snd.createResults = {12};
    open();
    // With the handle at 0, no RemoveSync or StreamFree comes before the config call.
    EXPECT_EQ(snd.take().front(), "SND_SetConfig(21,1)");
}

TEST_F(Playback, StartBeforeAnyOpenPlaysHandleZeroSilently) {
    startButton();
    EXPECT_EQ(snd.take(), (Log{"SND_ChannelPlay(0,false)"}));
}

TEST_F(Playback, UrlSettingAndFlagsWhenNothingIsLinked) {
    // An empty link makes the stream fall back to its Url setting, and the flags are combined with
    // the bit it always sets: 0x4 with 0x800000 gives 0x800004.
    stream.UrlInput = Link{};
    stream.Url = "http://127.0.0.1:9/x";
    stream.Flags = 0x4;
    stream.Playlists = 0;
    snd.createResults = {3};
    open();
    EXPECT_EQ(snd.take().front(), "SND_StreamCreateURL(http://127.0.0.1:9/x,0,0x800004)");
}

TEST_F(Playback, FailedSyncStillOpensAndIsRemovedHarmlessly) {
    snd.createResults = {7, 8};
    // The failed sync leaves MetaSync at 0. The open still succeeds, and the next open removes
    // sync 0 on handle 7.
    snd.syncFails = true;
    open();
    EXPECT_EQ(snd.take().back(), "Opened");
    EXPECT_EQ(stream.MetaSync(), 0u);
    open();
    EXPECT_EQ(snd.take().front(), "SND_ChannelRemoveSync(7,0)");
}
