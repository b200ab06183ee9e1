// The program's one schema object: creates the 45 elements of the player in
// their fixed order with their settings, makes the 52 links, runs the
// finishing steps, and destroys everything in the exact reverse order.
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

#include <string>
#include <vector>

// An inert element that only holds its place in the creation order.
class Placeholder : public Element {};

// Receives a line for every element created or destroyed, every link made
// and every finishing step, as the schema does them ("+Name Class",
// "-Name", "link N From:out -> To:op", "step N ..."). Tests record the
// orders from the running program with it; null: nothing is traced.
using SchemaTrace = void (*)(const std::string& line);
void setSchemaTrace(SchemaTrace trace);

class TClassMainForm_29D1540 {
public:
    TClassMainForm_29D1540();
    ~TClassMainForm_29D1540();
    TClassMainForm_29D1540(const TClassMainForm_29D1540&) = delete;
    TClassMainForm_29D1540& operator=(const TClassMainForm_29D1540&) = delete;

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

    // Element names in creation order (for tests and diagnostics).
    std::vector<std::string> elementNames() const;
    // The name of one of the schema's elements, or null.
    const char* elementName(const void* element) const;

private:
    struct Created {
        Element* element;
        const char* name;
    };
    template <class T> T* create(T*& slot, const char* name, const char* className);
    void createElements();
    void makeLinks();
    void finish();
    void restSpectrumWhenIdle();

    std::vector<Created> m_created;
};

// The process-wide reference to the schema, set first thing in its
// construction and cleared when it is destroyed.
extern TClassMainForm_29D1540* g_mainSchema;
