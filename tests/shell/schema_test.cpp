// The whole player's schema, built for real (window hidden until start)
// against the recording SND: the orders of creation, links, finishing steps
// and teardown as the running program makes them, the start-up chain, and
// what the listener's actions set off.

#include "fake_snd.h"
#include "gui_support.h"

#include "graph/dispatcher.h"
#include "platform/os/background_save.h"
#include "platform/ui/app.h"
#include "platform/ui/mailbox.h"
#include "platform/ui/message_box.h"
#include "shell/main_form_schema.h"
#include "stations/channels.h"

#include "../support/temp_folder.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

Lines g_trace;
void traceLine(const std::string& line) { g_trace.push_back(line); }

// Keeps, in their original order, the lines that start with `prefix`; `rfind(prefix, 0)` can only
// match at position 0, so it works as a starts-with test. For example, {"+Stream
// THISND_StreamCreateURL", "link 8 ..."} with "+" gives just the first line.
Lines withPrefix(const Lines& lines, const std::string& prefix) {
    Lines out;
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0)
            out.push_back(l);
    return out;
}

// Pumps the message loop until `done` holds, for at most 20 s.
bool pumpUntil(const std::function<bool()>& done) {
    // The deadline is fixed once, before the loop, on the steady clock, so a change to the wall
    // clock cannot stretch or cut the 20 s.
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        // Gives up with false instead of hanging, so callers can ASSERT on the result and stop the
        // test.
        if (std::chrono::steady_clock::now() > limit)
            return false;
        // Serves pending events and timers, waiting at most 50 ms, so `done` is checked again at
        // least that often.
        Fl::wait(0.05);
    }
    return true;
}

// The file as it is once the title log's saves have reached the disk.
std::string readFile(const fs::path& p) {
    // Without this wait, a background save still in flight could leave the file with its older
    // content.
    waitForSaves();
    // Binary mode keeps the "\r\n" pairs exactly as written, because the expectations compare the
    // file byte for byte.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Lines of the log that belong to a spectrum frame: its library calls and
// the Draw the paint box fires (with events observed).
size_t frameLines(const Lines& log) {
    // Zero means that no frame was asked for and none was painted while the log was collected.
    size_t n = 0;
    for (const std::string& l : log)
        if (l.rfind("SND_ChannelIsActive", 0) == 0 || l.rfind("SND_ChannelGetData", 0) == 0 ||
            l.rfind("-> Spectrum ", 0) == 0)
            ++n;
    return n;
}

// Counts only the data requests, which stand for the spectrum frames that really fetched data; the
// bool comparison adds 0 or 1.
size_t fftCalls(const Lines& log) {
    size_t n = 0;
    for (const std::string& l : log)
        n += l.rfind("SND_ChannelGetData", 0) == 0;
    return n;
}

// One recorded message box; mainWindowShown tells a box raised before the main window appeared
// from one raised after it.
struct Box {
    std::string text, caption;
    BoxIcon icon;
    bool mainWindowShown;
};

// One schema per test, with a private data folder, the recording SND, a
// box recorder and the dispatcher observed into the SND log.
class Schema : public ::testing::Test {
protected:
    FakeSnd snd;
    std::vector<Box> boxes;
    // Optional so that SetUp makes a fresh folder for each test and TearDown can remove it only
    // after the pending saves are done.
    std::optional<TempFolder> dataFolder;
    fs::path dataHome;
    // Stays null until build(); the message-box hook and TearDown both check it before touching
    // the schema.
    TClassMainForm_29D1540* schema = nullptr;
    // Static, so the dispatch observer lambda, which captures nothing, can reach the running
    // fixture; SetUp sets it and TearDown clears it.
    static Schema* current;

    void SetUp() override {
        current = this;
        dataFolder.emplace();
        // dataHome is exported as XDG_DATA_HOME next, so the program's data folder, and with it
        // logFile(), lies inside the private temp folder.
        dataHome = dataFolder->path();
        ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        // Every box is answered at once with 1 instead of waiting for a click; it is also noted
        // into the SND log, so its place among the library calls can be checked.
        setMessageBoxHook([this](const std::string& text, const std::string& caption, BoxIcon icon) {
            // Counts as shown only when the schema and its window both exist and the window is
            // both shown and visible at the moment the box comes up.
            bool shown = schema && schema->MainWindow->window() &&
                         schema->MainWindow->window()->shown() &&
                         schema->MainWindow->window()->visible();
            boxes.push_back({text, caption, icon, shown});
            snd.note("box " + caption + ": " + text);
            return 1;
        });
        // Every stream opened reads this title unless a test changes the tags before the next
        // open.
        snd.tags = "StreamTitle='Artist - Song';";
    }

    void TearDown() override {
        // Both observers are detached first, so events fired while closing and deleting are not
        // recorded and `current` is not used during teardown.
        setDispatchObserver(nullptr);
        setSchemaTrace(nullptr);
        if (schema) {
            // The user's close path runs only while dispatch is still on; a test that has already
            // closed the window, or has dispatch off, skips it.
            if (dispatchEnabled())
                schema->MainWindow->closeByUser();
            delete schema;
        }
        waitForSaves(); // the title log's writer may still be saving into dataHome
        setMessageBoxHook(nullptr);
        // Global dispatch and started flags go back to off, so the next test begins from the same
        // state as this one.
        disableDispatch();
        setStarted(false);
        // The folder is removed only here, after waitForSaves, so no writer is still saving into
        // it.
        dataFolder.reset();
        current = nullptr;
    }

    fs::path logFile() const { return dataHome / "radio-vl" / "list.txt"; }

    // Only constructs the schema; its window stays hidden and the start-up chain does not run
    // until start().
    void build() { schema = new TClassMainForm_29D1540(); }

    // Event calls between the schema's own elements go into the SND log,
    // so library calls and the chain are one ordered list.
    void observeEvents() {
        // Only 'E' (event) dispatches are logged; a target the schema has no name for is skipped.
        // Each entry reads "-> Name index", e.g. "-> TitleLog 4".
        setDispatchObserver([](char kind, const Link& link, const TData&) {
            if (kind != 'E' || !current || !current->schema)
                return;
            if (const char* name = current->schema->elementName(link.target))
                current->snd.note(std::string("-> ") + name + " " + std::to_string(link.index));
        });
    }

    // Starts the form, then serves the loop until the window reports shown, for at most 20 s.
    void start() {
        schema->MainWindow->start();
        pumpUntil([&] { return schema->MainWindow->window()->shown() != 0; });
    }
};
Schema* Schema::current = nullptr;

} // namespace

TEST_F(Schema, CreationLinksFinishingStepsAndTeardownFollowTheFixedOrders) {
    // The hook is set before build() so that creation, links and finishing steps are all traced.
    setSchemaTrace(traceLine);
    g_trace.clear();
    build();

    const Lines created = {
        "+MainWindow THIMainForm", "+AudioInit THISND_Init", "+Player THISND_ChannelPlay",
        "+VolumeSetter THISND_ChannelAttribute", "+VolumeScale THIMath",
        "+Placeholder Placeholder", "+VolumeBar THIScrollBar", "+VolumeLabel THILabel",
        "+VolumeHub THIHub", "+Stream THISND_StreamCreateURL", "+StartButton THIButton",
        "+StopButton THIButton", "+Stopper THISND_ChannelStop",
        "+TagReader THISND_ChannelEnumTags", "+TitleEdit THIEdit", "+StreamHub THIHub",
        "+Spectrum THISND_ChannelVisibleSpectrum", "+SpectrumBox THIPaintBox",
        "+SpectrumTimer THITimer", "+TitleCleaner THIMultiElementEx", "+ErrorText THIStrCat",
        "+ErrorBox THIMessage", "+HelpButton THIButton", "+AboutBox THIMessage",
        "+StartupHub THIHub", "+TitleClipboard THIClipboard", "+ClockTimer THITimer",
        "+Clock THITime", "+ClockLabel THILabel", "+StationCombo THIComboBox",
        "+StationUrls THIMultiElement", "+UrlMemory THIMemory", "+StationHub THIHub",
        "+OpenHub THIHub", "+VolumeDefault THIDoData", "+VolumeResetHub THIHub",
        "+VolumeLabelHub THIHub", "+LogSaveName THIDoData", "+LogLoadName THIDoData",
        "+TitleLog THIStrList", "+PlayHub THIHub", "+FirstStation THIDoData",
        "+TitleCharset THICharset", "+TitleSearch THIMultiElement", "+SearchButton THIButton",
    };
    // Each creation line is "+Name Type", in the order in which the schema makes its elements.
    EXPECT_EQ(withPrefix(g_trace, "+"), created);

    const Lines links = {
        "link 1 MainWindow:onCreate -> StartupHub:in 0",
        "link 2 AudioInit:Initialized -> LogLoadName:send 0",
        "link 3 VolumeScale:onResult -> VolumeSetter:SetValue 0",
        "link 4 VolumeBar:onPosition -> VolumeHub:in 0",
        "link 5 VolumeLabel:textInput -> VolumeBar:position 0",
        "link 6 VolumeHub:out0 -> VolumeScale:calculate 0",
        "link 7 VolumeHub:out1 -> VolumeLabelHub:in 0",
        "link 8 Stream:Opened -> StreamHub:in 0",
        "link 9 Stream:MetaChanged -> StreamHub:in 0",
        "link 10 Stream:OpenFailed -> ErrorText:join 0",
        "link 11 Stream:UrlInput -> UrlMemory:value 0",
        "link 12 StartButton:onClick -> PlayHub:in 1",
        "link 13 StopButton:onClick -> Stopper:Stop 0",
        "link 14 TagReader:TagFound -> TitleCharset:convert 0",
        "link 15 TitleEdit:onMouseDown -> TitleEdit:selectAll 3",
        "link 16 StreamHub:out0 -> TagReader:ReadTags 0",
        "link 17 StreamHub:out1 -> TitleCleaner:input 0",
        "link 18 StreamHub:out2 -> TitleLog:add 0",
        "link 19 Spectrum:BitmapInput -> SpectrumBox:image 0",
        "link 20 SpectrumBox:onDraw -> Spectrum:Draw 0",
        "link 21 SpectrumTimer:onTimer -> SpectrumBox:refresh 0",
        "link 22 TitleCleaner:output0 -> TitleEdit:setText 0",
        "link 23 TitleCleaner:dataInput0 -> TitleEdit:text 0",
        "link 24 ErrorText:onResult -> ErrorBox:show 0",
        "link 25 HelpButton:onClick -> AboutBox:show 0",
        "link 26 StartupHub:out0 -> AudioInit:Init 0",
        "link 27 StartupHub:out1 -> OpenHub:in 1",
        "link 28 StartupHub:out2 -> ClockTimer:restart 0",
        "link 29 StartupHub:out3 -> FirstStation:send 0",
        "link 30 TitleClipboard:TextInput -> TitleEdit:text 0",
        "link 31 ClockTimer:onTimer -> ClockLabel:setText 0",
        "link 32 ClockLabel:textInput -> Clock:now 0",
        "link 33 StationCombo:onSelChange -> StationHub:in 0",
        "link 34 StationUrls:output0 -> UrlMemory:store 0",
        "link 35 StationHub:out0 -> StationUrls:input 0",
        "link 36 StationHub:out1 -> OpenHub:in 0",
        "link 37 StationHub:out2 -> VolumeResetHub:in 0",
        "link 38 StationHub:out3 -> PlayHub:in 0",
        "link 39 OpenHub:out0 -> Stream:Open 0",
        "link 40 VolumeDefault:onSend -> VolumeBar:setPosition 0",
        "link 41 VolumeResetHub:out0 -> VolumeDefault:send 0",
        "link 42 VolumeResetHub:out1 -> VolumeLabelHub:in 1",
        "link 43 VolumeLabelHub:out0 -> VolumeLabel:setText 0",
        "link 44 LogSaveName:onSend -> TitleLog:save 5",
        "link 45 LogLoadName:onSend -> TitleLog:load 4",
        "link 46 TitleLog:onChange -> LogSaveName:send 0",
        "link 47 TitleLog:StrInput -> TitleEdit:text 0",
        "link 48 PlayHub:out0 -> Player:Play 0",
        "link 49 FirstStation:onSend -> StationCombo:select 6",
        "link 50 TitleCharset:onResult -> TitleEdit:setText 0",
        "link 51 TitleSearch:dataInput0 -> TitleEdit:text 0",
        "link 52 SearchButton:onClick -> TitleSearch:input 0",
    };
    // Links are numbered 1 to 52 in the order they are made; the last number is the index passed
    // to the target.
    EXPECT_EQ(withPrefix(g_trace, "link "), links);

    const Lines steps = {
        "step 1 MainWindow",
        "step 2 Player VolumeSetter",
        "step 3 VolumeBar VolumeLabel StartButton StopButton",
        "step 4 Stopper TagReader",
        "step 5 TitleEdit",
        "step 6 Spectrum",
        "step 7 SpectrumBox",
        "step 8 TitleCleaner",
        "step 9 HelpButton ClockLabel StationCombo",
        "step 10 StationCombo",
        "step 11 StationUrls TitleSearch",
        "step 12 SearchButton",
        "step 13 MainWindow",
    };
    // Some elements appear in more than one step, e.g. StationCombo in steps 9 and 10 and
    // MainWindow in steps 1 and 13.
    EXPECT_EQ(withPrefix(g_trace, "step "), steps);
    // Creation, then links, then finishing steps: nothing interleaves.
    EXPECT_EQ(g_trace.size(), created.size() + links.size() + steps.size());
    // The line right after the last creation line is link 1, so linking starts only once every
    // element exists.
    EXPECT_EQ(g_trace[created.size()].rfind("link 1 ", 0), 0u);

    // The three containers' instances exist once construction is over.
    EXPECT_NE(schema->TitleCleaner->current, nullptr);
    // The containers' inner instances are already made when the constructor returns, before any
    // start.
    EXPECT_NE(schema->StationUrls->bridge, nullptr);
    EXPECT_NE(schema->TitleSearch->bridge, nullptr);
    // Channel users read the one handle variable of the stream.
    EXPECT_EQ(schema->Player->Channel, schema->Stream->ChannelHandle());
    // Player and Spectrum both read the stream's handle, so a reopen that gives a new handle
    // reaches them both without relinking.
    EXPECT_EQ(schema->Spectrum->Channel, schema->Stream->ChannelHandle());
    // Events fired during construction reached nobody and nothing was called.
    EXPECT_TRUE(snd.log.empty());

    // From here the trace holds only the teardown lines.
    g_trace.clear();
    delete schema;
    schema = nullptr;
    Lines destroyed;
    // Expected teardown is the creation order reversed, with only the names kept: "+SearchButton
    // THIButton" becomes substr(1, 12) = "SearchButton", then "-SearchButton".
    for (auto it = created.rbegin(); it != created.rend(); ++it)
        destroyed.push_back("-" + it->substr(1, it->find(' ') - 1));
    EXPECT_EQ(g_trace, destroyed);
    EXPECT_EQ(destroyed.front(), "-SearchButton");
    EXPECT_EQ(destroyed.back(), "-MainWindow");
}

TEST_F(Schema, StartUpRunsInitLogLoadOpenTitleClockAndFirstStationBeforeTheWindowShows) {
    // The seeded log holds two titles and no final line break; after start the file ends with the
    // new title and "\r\n".
    fs::create_directories(logFile().parent_path());
    {
        std::ofstream(logFile(), std::ios::binary) << "Earlier\r\nOld - Title";
    }
    // The first stream the recording SND creates gets handle 7, which shows up in the SetSync and
    // GetTags calls.
    snd.createResults = {7};
    build();
    // Building alone neither shows the window nor selects a station; the combo still shows its
    // initial caption.
    EXPECT_FALSE(schema->MainWindow->window()->shown());
    EXPECT_EQ(schema->StationCombo->fieldText(), "Радиостанции");
    // Observing starts after build(), so only the start-up chain and what it sets off are logged.
    observeEvents();
    start();

    const std::string url = "http://" + stationHost() + ":8051/128";
    // StartupHub's outputs run in link order (links 26 to 29): AudioInit, OpenHub, ClockTimer,
    // FirstStation, and each branch finishes, title chain included, before the next begins.
    const Lines expected = {
        "-> StartupHub 0",
        "-> AudioInit 0",
        "SND_Init(-1,128,0,0,null)",
        "-> LogLoadName 0",
        "-> TitleLog 4",
        "-> LogSaveName 0",
        "-> TitleLog 5",
        "SND_Start()",
        "-> OpenHub 1",
        "-> Stream 0",
        "SND_SetConfig(21,1)",
        "SND_StreamCreateURL(" + url + ",0,0x800000)",
        "SND_ChannelSetSync(7,0x40000004,0)=100",
        "-> StreamHub 0",
        "-> TagReader 0",
        "SND_ChannelGetTags(7,5)",
        "-> TitleCharset 0",
        "-> TitleEdit 0",
        "-> TitleCleaner 0",
        "-> TitleEdit 0",
        "-> TitleEdit 0",
        "-> TitleLog 0",
        "-> LogSaveName 0",
        "-> TitleLog 5",
        "-> ClockTimer 0",
        "-> FirstStation 0",
        "-> StationCombo 6",
    };
    Lines log = snd.take();
    // Timer ticks may already have painted the spectrum: keep the chain only.
    Lines chain;
    // `rfind(..., 0)` is non-zero, npos, when the line does not start with the prefix, so spectrum
    // and clock lines that ticks add at unpredictable points are dropped.
    for (const std::string& l : log)
        if (l != "-> SpectrumBox 0" && l != "-> Spectrum 0" && l != "-> ClockLabel 0" &&
            l.rfind("SND_ChannelIsActive", 0) && l.rfind("SND_ChannelGetData", 0))
            chain.push_back(l);
    EXPECT_EQ(chain, expected);

    // After start the window is visible, the title is the one read from the tags, the first
    // station is selected and no error box was raised.
    EXPECT_TRUE(schema->MainWindow->window()->visible());
    EXPECT_EQ(schema->TitleEdit->currentText(), "Artist - Song");
    EXPECT_EQ(schema->StationCombo->fieldText(), "Основной");
    EXPECT_EQ(schema->StationCombo->currentIndex(), 0);
    // The loaded lines are saved back together with the new title, each line ending in "\r\n".
    EXPECT_EQ(readFile(logFile()), "Earlier\r\nOld - Title\r\nArtist - Song\r\n");
    EXPECT_TRUE(started());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Schema, FailedOpenAtStartShowsTheErrorBoxBeforeTheWindowAndStartDoesNothingVisible) {
    snd.errorCode = 2; // no handle: the open fails
    build();
    start();
    // Exactly one box, the error box built from the error code, and it came up while the main
    // window was not yet shown.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Ошибка № 2");
    EXPECT_EQ(boxes[0].caption, "Ошибка");
    EXPECT_EQ(boxes[0].icon, BoxIcon::Error);
    EXPECT_FALSE(boxes[0].mainWindowShown);
    // Start-up still goes on after the failed open: the window shows and the first station is
    // selected.
    EXPECT_TRUE(schema->MainWindow->window()->visible());
    EXPECT_EQ(schema->StationCombo->fieldText(), "Основной");
    waitForSaves();
    EXPECT_FALSE(fs::exists(logFile())); // no title run after a failed open

    // Drains the start-up log so that only the button's calls are checked next.
    snd.take();
    fireNull(schema->StartButton->onClick);
    // Play still reaches the library, with handle 0 because no stream was made, and raises no
    // further box.
    EXPECT_EQ(snd.take(), Lines{"SND_ChannelPlay(0,false)"});
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(Schema, FailedInitSkipsTheLogLoadButStillStartsAndOpens) {
    fs::create_directories(logFile().parent_path());
    {
        std::ofstream(logFile(), std::ios::binary) << "Kept\r\n";
    }
    // The file's time is recorded so the test can show it was not written, not just that its text
    // is unchanged.
    auto before = fs::last_write_time(logFile());
    snd.initResult = false;
    snd.errorCode = 23;
    build();
    start();
    Lines log = snd.take();
    // Init fails and its code is read for the box; there is no log load, but Start and the open's
    // SetConfig still follow.
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[0], "SND_Init(-1,128,0,0,null)");
    EXPECT_EQ(log[1], "SND_ErrorGetCode()");
    EXPECT_EQ(log[2], "SND_Start()");
    EXPECT_EQ(log[3], "SND_SetConfig(21,1)");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Ошибка № 23");
    // Neither the content nor the modification time changed, so nothing loaded or saved the log.
    EXPECT_EQ(readFile(logFile()), "Kept\r\n");
    EXPECT_EQ(fs::last_write_time(logFile()), before);
}

TEST_F(Schema, StartStopAndAChannelPickCallTheLibraryInOrder) {
    // The start-up open gets handle 7 and the reopen after a station pick gets 8.
    snd.createResults = {7, 8};
    build();
    start();
    snd.take();

    // Start, Stop and Start again all act on the one current handle, 7, in the order clicked.
    fireNull(schema->StartButton->onClick);
    fireNull(schema->StopButton->onClick);
    fireNull(schema->StartButton->onClick);
    EXPECT_EQ(snd.take(), (Lines{"SND_ChannelPlay(7,false)", "SND_ChannelStop(7)",
                                 "SND_ChannelPlay(7,false)"}));

    // Volume at 30, then the listener picks "Rock".
    schema->VolumeBar->notify(ScrollCode::ThumbPosition, 30);
    // VolumeHub feeds both VolumeScale, which gives the library 0.3 for position 30, and the
    // label, which shows "30".
    EXPECT_EQ(snd.take(), Lines{"SND_ChannelSetAttribute(7,2,0.3)"});
    EXPECT_EQ(schema->VolumeLabel->caption(), "30");

    // The new tags apply to the next open, the one that the pick below starts.
    snd.tags = "StreamTitle='Rock - Song';";
    schema->StationCombo->picked(3);
    // The pick's chain finishes through the message loop, so the loop is served until the Play
    // call appears.
    ASSERT_TRUE(pumpUntil([&] {
        for (const std::string& l : snd.log)
            if (l.rfind("SND_ChannelPlay", 0) == 0)
                return true;
        return false;
    }));
    const std::string rock = "http://" + stationHost() + ":8054/128";
    Lines calls;
    for (const std::string& l : snd.take())
        if (l.rfind("SND_ChannelIsActive", 0) && l.rfind("SND_ChannelGetData", 0))
            calls.push_back(l);
    // The old stream's sync is removed and the stream freed before the new one is created; the new
    // sync gets id 101, after the 100 of the first open.
    EXPECT_EQ(calls, (Lines{"SND_ChannelRemoveSync(7,100)", "SND_StreamFree(7)",
                            "SND_SetConfig(21,1)", "SND_StreamCreateURL(" + rock + ",0,0x800000)",
                            "SND_ChannelSetSync(8,0x40000004,0)=101", "SND_ChannelGetTags(8,5)",
                            "SND_ChannelPlay(8,false)"}));
    // A station pick resets the volume to 100 through StationHub's out2, and the label follows.
    EXPECT_EQ(schema->VolumeBar->currentPosition(), 100);
    EXPECT_EQ(schema->VolumeLabel->caption(), "100");
    EXPECT_EQ(schema->TitleEdit->currentText(), "Rock - Song");
    // UrlMemory holds the URL of the last stream opened, here the picked station's.
    TData url;
    readData(makeLink<&THIMemory::value>(schema->UrlMemory), url);
    EXPECT_EQ(url.strValue, rock);
}

TEST_F(Schema, MetadataFromTheLibraryThreadRunsTheTitleChainOnTheGuiThread) {
    snd.createResults = {7};
    build();
    start();
    // The stream's SetSync call handed the recording SND the callback that a metadata change would
    // call.
    ASSERT_NE(snd.syncProc, nullptr);
    snd.tags = "StreamTitle='Next - One';";
    // The callback runs on a thread other than the GUI's, as the library's own thread would call
    // it.
    std::thread libraryThread([&] { snd.syncProc(100, 7, 0, snd.syncUser); });
    libraryThread.join();
    // The title changes only once the loop is served, so the chain runs on the GUI thread and not
    // on the caller's.
    ASSERT_TRUE(pumpUntil([&] { return schema->TitleEdit->currentText() == "Next - One"; }));
    EXPECT_EQ(readFile(logFile()), "Artist - Song\r\nNext - One\r\n");
}

TEST_F(Schema, AboutBoxShowsTheFiveLineText) {
    snd.createResults = {7};
    build();
    start();
    // The help button goes straight to AboutBox (link 25); the box is the only one raised.
    fireNull(schema->HelpButton->onClick);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Справка");
    EXPECT_EQ(boxes[0].icon, BoxIcon::Information);
    EXPECT_EQ(boxes[0].text, "Радио VL v 2.4.2\r\n\r\nПрограмма предназначена\r\n"
                             "для прослушивания радиостанции\r\nVelmora FM.");
}

TEST_F(Schema, NothingReachesAnElementBeforeStartOrAfterClose) {
    snd.createResults = {7};
    build();
    // Before start, neither a click nor a timer tick reaches any element, so the library sees no
    // call.
    fireNull(schema->StartButton->onClick);
    fireNull(schema->SpectrumTimer->onTimer);
    EXPECT_TRUE(snd.log.empty());

    start();
    ASSERT_NE(snd.syncProc, nullptr);
    // A user close returns true here; the window is closed and dispatch ends.
    ASSERT_TRUE(schema->MainWindow->closeByUser());
    snd.take();
    std::string titleBefore = schema->TitleEdit->currentText();
    fireNull(schema->StartButton->onClick);
    fireNull(schema->ClockTimer->onTimer);
    // A metadata notice after the close is queued; serving the mailbox by hand runs whatever it
    // holds, and nothing reaches the schema.
    snd.syncProc(100, 7, 0, snd.syncUser); // a late metadata notice
    mailboxServe();                         // served now, as the loop would
    EXPECT_TRUE(snd.log.empty());
    EXPECT_EQ(schema->TitleEdit->currentText(), titleBefore);
}

// While nobody can see the window, no frame is asked for or painted (no FFT,
// no Draw, no copy) and the spectrum's timer rests; the frame comes back as
// soon as the window shows again. Minimised, then wholly covered by another
// window.
TEST_F(Schema, AWindowNobodySeesDrawsNoFrameUntilItShowsAgain) {
    snd.createResults = {7};
    // The hidden and covered checks need a running window manager; without one the test stops
    // here.
    ASSERT_TRUE(gui::waitForWindowManager());
    build();
    observeEvents();
    start();
    fireNull(schema->StartButton->onClick); // the recording library answers "playing"
    // Frames are fetched once the channel plays, which sets the baseline before hiding.
    ASSERT_TRUE(pumpUntil([&] { return fftCalls(snd.log) > 0; }));
    Fl_Window* window = schema->MainWindow->window();
    const std::string id = std::to_string(gui::xid(window));
    // xwininfo reports IsViewable once the window is mapped on screen, so hiding starts from a
    // window that really shows.
    ASSERT_TRUE(gui::waitFor([&] {
        return gui::run("xwininfo -id " + id).output.find("IsViewable") != std::string::npos;
    }));

    // A window the size of the screen that is shown only in the "covered" case.
    Fl_Window cover(0, 0, Fl::w(), Fl::h());
    cover.end();
    cover.set_override(); // stacked on top of everything, where it is put
    struct Way {
        const char* name;
        std::function<void()> hide, show;
    };
    // Each way pairs a hide with the show that undoes it; both run in turn on the same window.
    const Way ways[] = {
        {"minimised", [&] { gui::run("xdotool windowminimize " + id); },
         [&] { gui::run("xdotool windowactivate " + id); }},
        {"covered", [&] { cover.show(); }, [&] { cover.hide(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        way.hide();
        // Waits first until the paint box knows it is off screen, then until the timer has come to
        // rest.
        ASSERT_TRUE(pumpUntil([&] { return !schema->SpectrumBox->onScreen(); }));
        ASSERT_TRUE(pumpUntil([&] { return schema->SpectrumTimer->resting(); }));
        snd.take();
        // Baseline of image copies; it must not grow while nobody can see the window.
        const uint64_t copies = schema->SpectrumBox->copies();
        gui::pump(0.5); // 15 frames' time
        // No library call and no Draw during the pause, and the timer is still resting at its end.
        EXPECT_EQ(frameLines(snd.log), 0u);
        EXPECT_EQ(schema->SpectrumBox->copies(), copies);
        EXPECT_TRUE(schema->SpectrumTimer->resting());

        way.show();
        ASSERT_TRUE(pumpUntil([&] { return fftCalls(snd.log) > 0; }));
        // And frames keep coming, tick after tick.
        snd.take();
        // The log is drained first, so at least three new requests show that the timer ticks again
        // and was not just one repaint.
        ASSERT_TRUE(pumpUntil([&] { return fftCalls(snd.log) >= 3; }));
        EXPECT_FALSE(schema->SpectrumTimer->resting());
    }
}

// A stopped channel is drawn as the cleared box once; then ticks would only
// repeat it, so the spectrum's timer rests until a channel is played,
// stopped, opened or freed. A stalled channel may play on by itself: its
// frames go on.
TEST_F(Schema, StoppedTheSpectrumTimerRestsUntilPlayWakesIt) {
    snd.createResults = {7};
    // The channel reads as stopped from the start, so the first frame drawn is the cleared one.
    snd.activeResult = SND_ACTIVE_STOPPED;
    ASSERT_TRUE(gui::waitForWindowManager());
    build();
    start();
    const std::string id = std::to_string(gui::xid(schema->MainWindow->window()));
    ASSERT_TRUE(gui::waitFor([&] {
        return gui::run("xwininfo -id " + id).output.find("IsViewable") != std::string::npos;
    }));
    // Once on screen, the cleared frame is drawn and the timer then rests.
    ASSERT_TRUE(pumpUntil([&] {
        return schema->SpectrumBox->onScreen() && schema->SpectrumTimer->resting();
    }));
    snd.take();
    gui::pump(0.3);
    EXPECT_EQ(frameLines(snd.log), 0u);
    // Resting is not the same as disabled: the timer stays enabled so that a play can wake it.
    EXPECT_TRUE(schema->SpectrumTimer->enabled());

    snd.activeResult = SND_ACTIVE_PLAYING; // what the library answers once Play is called
    fireNull(schema->StartButton->onClick);
    // Play wakes the timer at once, before the loop is served.
    EXPECT_FALSE(schema->SpectrumTimer->resting());
    ASSERT_TRUE(pumpUntil([&] { return fftCalls(snd.log) >= 3; }));

    snd.activeResult = SND_ACTIVE_STALLED;
    snd.take();
    // A stalled channel keeps drawing frames, at least 10 here, yet asks for no FFT data.
    ASSERT_TRUE(pumpUntil([&] { return frameLines(snd.log) >= 10; }));
    EXPECT_EQ(fftCalls(snd.log), 0u);
    EXPECT_FALSE(schema->SpectrumTimer->resting());

    // Stop: one cleared frame, then rest.
    snd.activeResult = SND_ACTIVE_STOPPED;
    fireNull(schema->StopButton->onClick);
    // After the stop's one cleared frame the timer rests again.
    ASSERT_TRUE(pumpUntil([&] { return schema->SpectrumTimer->resting(); }));
}
