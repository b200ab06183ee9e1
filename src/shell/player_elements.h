// The player's elements, each named as the schema names it, in the order
// the schema creates them. The schema creates, owns and destroys them; each
// wiring step (shell/features.h) sets up and links those of its feature, and
// a feature's test points the same names at elements of its own.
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
#include "graph/multi.h"
#include "graph/wiring.h"
#include "window/button.h"
#include "window/combo_box.h"
#include "window/edit.h"
#include "window/label.h"
#include "window/main_form.h"
#include "window/paint_box.h"
#include "window/scroll_bar.h"

// An inert element that only holds its place in the creation order.
class Placeholder : public Element {};

struct PlayerElements;

// A feature's set-up: gives each of the feature's elements that `e` holds
// its settings, and leaves alone every element `e` does not hold.
using SetUp = void (*)(const PlayerElements& e);

struct PlayerElements {
    THIMainForm* MainWindow = nullptr;
    THISND_Init* AudioInit = nullptr;
    THISND_ChannelPlay* Player = nullptr;
    THISND_ChannelAttribute* VolumeSetter = nullptr;
    THIMath* VolumeScale = nullptr;
    Placeholder* Placeholder_ = nullptr;
    THIScrollBar* VolumeBar = nullptr;
    THILabel* VolumeLabel = nullptr;
    THIHub* VolumeHub = nullptr;
    THISND_StreamCreateURL* Stream = nullptr;
    THIButton* StartButton = nullptr;
    THIButton* StopButton = nullptr;
    THISND_ChannelStop* Stopper = nullptr;
    THISND_ChannelEnumTags* TagReader = nullptr;
    THIEdit* TitleEdit = nullptr;
    THIHub* StreamHub = nullptr;
    THISND_ChannelVisibleSpectrum* Spectrum = nullptr;
    THIPaintBox* SpectrumBox = nullptr;
    THITimer* SpectrumTimer = nullptr;
    THIMultiElementEx* TitleCleaner = nullptr;
    THIStrCat* ErrorText = nullptr;
    THIMessage* ErrorBox = nullptr;
    THIButton* HelpButton = nullptr;
    THIMessage* AboutBox = nullptr;
    THIHub* StartupHub = nullptr;
    THIClipboard* TitleClipboard = nullptr;
    THITimer* ClockTimer = nullptr;
    THITime* Clock = nullptr;
    THILabel* ClockLabel = nullptr;
    THIComboBox* StationCombo = nullptr;
    THIMultiElement* StationUrls = nullptr;
    THIMemory* UrlMemory = nullptr;
    THIHub* StationHub = nullptr;
    THIHub* OpenHub = nullptr;
    THIDoData* VolumeDefault = nullptr;
    THIHub* VolumeResetHub = nullptr;
    THIHub* VolumeLabelHub = nullptr;
    THIDoData* LogSaveName = nullptr;
    THIDoData* LogLoadName = nullptr;
    THIStrList* TitleLog = nullptr;
    THIHub* PlayHub = nullptr;
    THIDoData* FirstStation = nullptr;
    THICharset* TitleCharset = nullptr;
    THIMultiElement* TitleSearch = nullptr;
    THIButton* SearchButton = nullptr;
};
