// The player's features as wiring steps. Each step gives the elements of
// one feature their settings (the schema calls each set-up right after it
// creates the element, in its creation order) and plans the feature's links
// with the numbers they carry in the schema's one link order. The schema
// calls every step; a feature's test calls the same step on its own
// elements, so a change of the wiring shows in both.
//
// A link that leads into another feature names that feature's element as
// the step's argument; links that end at a window control that the feature
// only uses (the title box) take that control's operations as Doors.
#pragma once

#include "audio/snd_channel_attribute.h"
#include "audio/snd_channel_enum_tags.h"
#include "audio/snd_channel_play.h"
#include "audio/snd_channel_stop.h"
#include "audio/snd_channel_visualiser.h"
#include "audio/snd_init.h"
#include "audio/snd_stream_create_url.h"
#include "elements/charset.h"
#include "elements/clipboard.h"
#include "elements/math.h"
#include "elements/message.h"
#include "elements/str_cat.h"
#include "elements/str_list.h"
#include "elements/time.h"
#include "elements/timer.h"
#include "graph/link_plan.h"
#include "graph/multi.h"
#include "graph/wiring.h"
#include "window/button.h"
#include "window/combo_box.h"
#include "window/edit.h"
#include "window/label.h"
#include "window/paint_box.h"
#include "window/scroll_bar.h"

#include <cstdint>
#include <string>

// The number a link to one of these operations carries: the operation's
// place on its element, which the element itself does not look at.
constexpr uint16_t kEditSelectAll = 3;
constexpr uint16_t kListLoad = 4;
constexpr uint16_t kListSave = 5;
constexpr uint16_t kComboSelect = 6;

// Hub inputs that take more than one road in.
constexpr uint16_t kOpenHubStation = 0, kOpenHubStartup = 1;
constexpr uint16_t kPlayHubStation = 0, kPlayHubStartButton = 1;
constexpr uint16_t kVolumeLabelHubSlider = 0, kVolumeLabelHubReset = 1;

// The title log's file, in the program's Windows-style names.
extern const char* const kLogFile;
// The about box's text.
extern const std::string kAboutText;

// A hub's input and output counts.
void setUpHub(THIHub& hub, uint8_t inputs, uint8_t outputs);

// A container's points and owners, as the schema gives them at creation.
void setUpContainer(MultiContainer& c, int outputs, int dataInputs, Element* parentControl,
                    void* schema);

namespace volume {
// The slider sets the stream's volume and the number beside it:
// VolumeBar -> VolumeHub -> VolumeScale (position / 100) -> VolumeSetter,
// VolumeHub -> VolumeLabelHub -> VolumeLabel, which reads VolumeBar's
// position. A station change: VolumeResetHub -> VolumeDefault ("100") ->
// VolumeBar, VolumeResetHub -> VolumeLabelHub.
struct Parts {
    THISND_ChannelAttribute& setter; // VolumeSetter
    THIMath& scale;                  // VolumeScale
    THIScrollBar& bar;               // VolumeBar
    THILabel& label;                 // VolumeLabel
    THIHub& hub;                     // VolumeHub
    THIDoData& defaultPosition;      // VolumeDefault
    THIHub& resetHub;                // VolumeResetHub
    THIHub& labelHub;                // VolumeLabelHub
};
void setUpSetter(THISND_ChannelAttribute& setter);
void setUpScale(THIMath& scale);
void setUpHub(THIHub& hub);
void setUpDefault(THIDoData& defaultPosition);
void setUpResetHub(THIHub& resetHub);
void setUpLabelHub(THIHub& labelHub);
// Every set-up above, for a test that builds the feature on its own.
void setUp(const Parts& p);
void wire(const Parts& p, LinkPlan& links);
} // namespace volume

namespace title {
// The road of a title: StreamHub -> TagReader -> TitleCharset -> the title
// box; StreamHub -> TitleCleaner, which reads the box and shows its cuts;
// StreamHub -> TitleLog, which appends the box's text and has LogSaveName
// save it. LogLoadName loads the log.
struct Box {
    Door show; // the box's set-text operation
    Door text; // the box's text getter
};
struct Parts {
    THIHub& streamHub;                  // StreamHub
    THISND_ChannelEnumTags& tagReader; // TagReader
    THICharset& charset;                // TitleCharset
    THIMultiElementEx& cleaner;         // TitleCleaner
    THIStrList& log;                    // TitleLog
    THIDoData& logSaveName;             // LogSaveName
    THIDoData& logLoadName;             // LogLoadName
    Box box;                            // TitleEdit
};
void setUpTagReader(THISND_ChannelEnumTags& tagReader);
void setUpStreamHub(THIHub& streamHub);
void setUpLogName(THIDoData& name);
void setUpLog(THIStrList& log);
void setUpCharset(THICharset& charset);
void setUp(const Parts& p);
void wire(const Parts& p, LinkPlan& links);
// Finishing step: TitleCleaner's one instance is built.
void bindCleaner(THIMultiElementEx& cleaner);

// What a listener does with the title: SearchButton -> TitleSearch, which
// reads the box; TitleClipboard reads the box when asked to copy.
struct ActionParts {
    THIClipboard& clipboard;   // TitleClipboard
    THIMultiElement& search;   // TitleSearch
    THIButton& searchButton;   // SearchButton
    Door text;                 // TitleEdit's text getter
};
void wire(const ActionParts& p, LinkPlan& links);
// Finishing step: TitleSearch's one instance is built.
void bindSearch(THIMultiElement& search);
} // namespace title

namespace playback {
// Start, stop, open and the boxes: StartButton -> PlayHub -> Player,
// StopButton -> Stopper, OpenHub -> Stream (its URL from UrlMemory), a failed
// open -> ErrorText -> ErrorBox, HelpButton -> AboutBox. A successful open
// and every metadata change run the title road; the library's start loads
// the title log.
struct Parts {
    THISND_Init& init;               // AudioInit
    THISND_ChannelPlay& player;      // Player
    THISND_StreamCreateURL& stream;  // Stream
    THIButton& startButton;          // StartButton
    THIButton& stopButton;           // StopButton
    THISND_ChannelStop& stopper;     // Stopper
    THIStrCat& errorText;            // ErrorText
    THIMessage& errorBox;            // ErrorBox
    THIButton& helpButton;           // HelpButton
    THIMessage& aboutBox;            // AboutBox
    THIHub& openHub;                 // OpenHub
    THIHub& playHub;                 // PlayHub
    THIMemory& urlMemory;            // UrlMemory (stations)
    THIHub& streamHub;               // StreamHub (title)
    THIDoData& logLoadName;          // LogLoadName (title)
};
void setUpInit(THISND_Init& init);
void setUpPlayer(THISND_ChannelPlay& player);
void setUpStream(THISND_StreamCreateURL& stream);
void setUpErrorText(THIStrCat& errorText);
void setUpErrorBox(THIMessage& errorBox);
void setUpAboutBox(THIMessage& aboutBox);
void setUpOpenHub(THIHub& openHub);
void setUpPlayHub(THIHub& playHub);
void wire(const Parts& p, LinkPlan& links);
} // namespace playback

namespace stations {
// A pick in StationCombo -> StationHub: StationUrls turns the index into
// its URL for UrlMemory, OpenHub reopens, VolumeResetHub resets the
// volume display, PlayHub plays. At start-up FirstStation selects the
// first item without counting as a pick.
struct Parts {
    THIComboBox& combo;       // StationCombo
    THIMultiElement& urls;    // StationUrls
    THIMemory& urlMemory;     // UrlMemory
    THIHub& hub;              // StationHub
    THIDoData& firstStation;  // FirstStation
    THIHub& openHub;          // OpenHub (playback)
    THIHub& volumeResetHub;   // VolumeResetHub (volume)
    THIHub& playHub;          // PlayHub (playback)
};
void setUpUrlMemory(THIMemory& urlMemory);
void setUpHub(THIHub& hub);
void setUpFirstStation(THIDoData& firstStation);
void wire(const Parts& p, LinkPlan& links);
// Finishing step: StationUrls' one instance is built.
void bindUrls(THIMultiElement& urls);
} // namespace stations

namespace spectrum {
// SpectrumTimer -> SpectrumBox refresh -> onDraw -> Spectrum draws into the
// box's bitmap.
struct Parts {
    THISND_ChannelVisibleSpectrum& spectrum; // Spectrum
    THIPaintBox& box;                        // SpectrumBox
    THITimer& timer;                         // SpectrumTimer
};
void setUpSpectrum(THISND_ChannelVisibleSpectrum& spectrum);
void setUpTimer(THITimer& timer);
void wire(const Parts& p, LinkPlan& links);
} // namespace spectrum

namespace clockface {
// ClockTimer -> ClockLabel, which reads the time from Clock.
struct Parts {
    THITimer& timer;  // ClockTimer
    THITime& time;    // Clock
    THILabel& label;  // ClockLabel
};
void setUpTimer(THITimer& timer);
void setUpTime(THITime& time);
void wire(const Parts& p, LinkPlan& links);
} // namespace clockface
