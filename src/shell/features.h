// The player's features as wiring steps. A feature's set-up gives each of
// its elements that `e` holds its settings: the schema hands it one element
// at a time, right after creating it, so that every element has its
// settings before the next one is created; a feature's test hands it all of
// them at once. Its wire step plans the feature's links with the numbers
// they carry in the schema's one link order. The schema calls every step on
// its own elements; a feature's test calls the same steps on elements of its
// own, so a change of the wiring shows in both.
//
// The steps take the player's elements by the names the schema gives them:
// those of the feature, and those of other features its links lead into.
// Links that end at a window control that the feature only uses (the title
// box) take that control's operations as Doors.
#pragma once

#include "graph/link_plan.h"
#include "shell/player_elements.h"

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

// Settings shared by several features, each given only when the element
// is there: a hub's input and output counts; a container's points (its
// instance is built at bindFactory); a timer that runs from its creation.
void setUpHub(THIHub* hub, uint8_t inputs, uint8_t outputs);
void setUpContainer(MultiContainer* c, int outputs, int dataInputs);
void setUpTimer(THITimer* timer, int interval);

// Volume. The slider sets the stream's volume and the number beside it:
// VolumeBar -> VolumeHub -> VolumeScale (position / 100) -> VolumeSetter,
// VolumeHub -> VolumeLabelHub -> VolumeLabel, which reads VolumeBar's
// position. A station change: VolumeResetHub -> VolumeDefault ("100") ->
// VolumeBar, VolumeResetHub -> VolumeLabelHub.
void setUpVolume(const PlayerElements& e);
void wireVolume(const PlayerElements& e, LinkPlan& links);

// Title. The road of a title: StreamHub -> TagReader -> TitleCharset -> the
// title box; StreamHub -> TitleCleaner, which reads the box and shows its
// cuts; StreamHub -> TitleLog, which appends the box's text and has
// LogSaveName save it. LogLoadName loads the log. What a listener does with
// the title: SearchButton -> TitleSearch, which reads the box;
// TitleClipboard reads the box when asked to copy.
void setUpTitle(const PlayerElements& e);
// The title box (TitleEdit) as the road uses it.
struct TitleBox {
    Door show; // its set-text operation
    Door text; // its text getter
};
void wireTitle(const PlayerElements& e, const TitleBox& box, LinkPlan& links);
// Search and copy; `text` is the box's text getter.
void wireTitleActions(const PlayerElements& e, Door text, LinkPlan& links);
// Finishing steps: TitleCleaner's and TitleSearch's one instances are built.
void bindCleaner(THIMultiElementEx& cleaner);
void bindSearch(THIMultiElement& search);

// Playback. Start, stop, open and the boxes: StartButton -> PlayHub ->
// Player, StopButton -> Stopper, OpenHub -> Stream (its URL from
// UrlMemory), a failed open -> ErrorText -> ErrorBox, HelpButton ->
// AboutBox. A successful open and every metadata change run the title road;
// the library's start loads the title log.
void setUpPlayback(const PlayerElements& e);
void wirePlayback(const PlayerElements& e, LinkPlan& links);

// Stations. A pick in StationCombo -> StationHub: StationUrls turns the
// index into its URL for UrlMemory, OpenHub reopens, VolumeResetHub resets
// the volume display, PlayHub plays. At start-up FirstStation selects the
// first item without counting as a pick.
void setUpStations(const PlayerElements& e);
void wireStations(const PlayerElements& e, LinkPlan& links);
// Finishing step: StationUrls' one instance is built.
void bindUrls(THIMultiElement& urls);

// Spectrum. SpectrumTimer -> SpectrumBox refresh -> onDraw -> Spectrum
// draws into the box's bitmap.
void setUpSpectrum(const PlayerElements& e);
void wireSpectrum(const PlayerElements& e, LinkPlan& links);
// Once everything is built: the timer rests while a tick would change
// nothing on the screen; and, before the elements go, the end of that.
void restSpectrumWhenIdle(const PlayerElements& e);
void endSpectrumRest(const PlayerElements& e);

// Clock. ClockTimer -> ClockLabel, which reads the time from Clock.
void setUpClock(const PlayerElements& e);
void wireClock(const PlayerElements& e, LinkPlan& links);
