// Construction, links, finishing steps and teardown of the player's schema.

#include "shell/main_form_schema.h"

#include "audio/snd_api.h"
#include "shell/features.h"
#include "window/layout.h"

TClassMainForm_29D1540* g_mainSchema = nullptr;

namespace {

SchemaTrace g_trace = nullptr;

void trace(const std::string& line) {
    if (g_trace)
        g_trace(line);
}

} // namespace

void setSchemaTrace(SchemaTrace t) { g_trace = t; }

template <class T> T* TClassMainForm_29D1540::create(T*& slot, const char* name, const char* className) {
    slot = new T();
    m_created.push_back({slot, name});
    trace(std::string("+") + name + " " + className);
    return slot;
}

TClassMainForm_29D1540::TClassMainForm_29D1540() {
    g_mainSchema = this;
    // Everything an element fires while the schema is being built reaches
    // nobody: the dispatcher stays off until the main window starts.
    createElements();
    makeLinks();
    finish();
    restSpectrumWhenIdle();
}

TClassMainForm_29D1540::~TClassMainForm_29D1540() {
    setSndChannelChangeListener(nullptr);
    MainWindow->setSeenChanged(nullptr);
    for (auto it = m_created.rbegin(); it != m_created.rend(); ++it) {
        trace(std::string("-") + it->name);
        delete it->element;
    }
    m_created.clear();
    if (g_mainSchema == this)
        g_mainSchema = nullptr;
}

std::vector<std::string> TClassMainForm_29D1540::elementNames() const {
    std::vector<std::string> names;
    for (const Created& c : m_created)
        names.emplace_back(c.name);
    return names;
}

const char* TClassMainForm_29D1540::elementName(const void* element) const {
    for (const Created& c : m_created)
        if (c.element == element)
            return c.name;
    return nullptr;
}

void TClassMainForm_29D1540::createElements() {
    // Each element is created and given its settings before the next one.
    create(MainWindow, "MainWindow", "THIMainForm");
    setUpMainWindow(*MainWindow);
    THIMainForm& form = *MainWindow;
    create(AudioInit, "AudioInit", "THISND_Init");
    playback::setUpInit(*AudioInit);
    create(Player, "Player", "THISND_ChannelPlay");
    playback::setUpPlayer(*Player);
    create(VolumeSetter, "VolumeSetter", "THISND_ChannelAttribute");
    volume::setUpSetter(*VolumeSetter);
    create(VolumeScale, "VolumeScale", "THIMath");
    volume::setUpScale(*VolumeScale);
    create(Placeholder_, "Placeholder", "Placeholder");
    create(VolumeBar, "VolumeBar", "THIScrollBar");
    setUpVolumeBar(*VolumeBar, form);
    create(VolumeLabel, "VolumeLabel", "THILabel");
    setUpVolumeLabel(*VolumeLabel, form);
    create(VolumeHub, "VolumeHub", "THIHub");
    volume::setUpHub(*VolumeHub);
    create(Stream, "Stream", "THISND_StreamCreateURL");
    playback::setUpStream(*Stream);
    create(StartButton, "StartButton", "THIButton");
    setUpStartButton(*StartButton, form);
    create(StopButton, "StopButton", "THIButton");
    setUpStopButton(*StopButton, form);
    create(Stopper, "Stopper", "THISND_ChannelStop");
    create(TagReader, "TagReader", "THISND_ChannelEnumTags");
    title::setUpTagReader(*TagReader);
    create(TitleEdit, "TitleEdit", "THIEdit");
    setUpTitleEdit(*TitleEdit, form);
    create(StreamHub, "StreamHub", "THIHub");
    title::setUpStreamHub(*StreamHub);
    create(Spectrum, "Spectrum", "THISND_ChannelVisibleSpectrum");
    spectrum::setUpSpectrum(*Spectrum);
    create(SpectrumBox, "SpectrumBox", "THIPaintBox");
    setUpSpectrumBox(*SpectrumBox, form);
    create(SpectrumTimer, "SpectrumTimer", "THITimer");
    spectrum::setUpTimer(*SpectrumTimer);
    create(TitleCleaner, "TitleCleaner", "THIMultiElementEx");
    setUpContainer(*TitleCleaner, 1, 1, MainWindow, this);
    create(ErrorText, "ErrorText", "THIStrCat");
    playback::setUpErrorText(*ErrorText);
    create(ErrorBox, "ErrorBox", "THIMessage");
    playback::setUpErrorBox(*ErrorBox);
    create(HelpButton, "HelpButton", "THIButton");
    setUpHelpButton(*HelpButton, form);
    create(AboutBox, "AboutBox", "THIMessage");
    playback::setUpAboutBox(*AboutBox);
    create(StartupHub, "StartupHub", "THIHub");
    setUpHub(*StartupHub, 1, 4);
    create(TitleClipboard, "TitleClipboard", "THIClipboard");
    create(ClockTimer, "ClockTimer", "THITimer");
    clockface::setUpTimer(*ClockTimer);
    create(Clock, "Clock", "THITime");
    clockface::setUpTime(*Clock);
    create(ClockLabel, "ClockLabel", "THILabel");
    setUpClockLabel(*ClockLabel, form);
    create(StationCombo, "StationCombo", "THIComboBox");
    setUpStationCombo(*StationCombo, form);
    create(StationUrls, "StationUrls", "THIMultiElement");
    setUpContainer(*StationUrls, 1, 0, MainWindow, this);
    create(UrlMemory, "UrlMemory", "THIMemory");
    stations::setUpUrlMemory(*UrlMemory);
    create(StationHub, "StationHub", "THIHub");
    stations::setUpHub(*StationHub);
    create(OpenHub, "OpenHub", "THIHub");
    playback::setUpOpenHub(*OpenHub);
    create(VolumeDefault, "VolumeDefault", "THIDoData");
    volume::setUpDefault(*VolumeDefault);
    create(VolumeResetHub, "VolumeResetHub", "THIHub");
    volume::setUpResetHub(*VolumeResetHub);
    create(VolumeLabelHub, "VolumeLabelHub", "THIHub");
    volume::setUpLabelHub(*VolumeLabelHub);
    create(LogSaveName, "LogSaveName", "THIDoData");
    title::setUpLogName(*LogSaveName);
    create(LogLoadName, "LogLoadName", "THIDoData");
    title::setUpLogName(*LogLoadName);
    create(TitleLog, "TitleLog", "THIStrList");
    title::setUpLog(*TitleLog);
    create(PlayHub, "PlayHub", "THIHub");
    playback::setUpPlayHub(*PlayHub);
    create(FirstStation, "FirstStation", "THIDoData");
    stations::setUpFirstStation(*FirstStation);
    create(TitleCharset, "TitleCharset", "THICharset");
    title::setUpCharset(*TitleCharset);
    create(TitleSearch, "TitleSearch", "THIMultiElement");
    setUpContainer(*TitleSearch, 0, 1, MainWindow, this);
    create(SearchButton, "SearchButton", "THIButton");
    setUpSearchButton(*SearchButton, form);
}

void TClassMainForm_29D1540::makeLinks() {
    LinkPlan links;
    const Door titleText = door<&THIEdit::text>(TitleEdit, 0, "text");
    const title::Box titleBox{door<&THIEdit::setText>(TitleEdit, 0, "setText"), titleText};

    // The program's start: StartupHub starts the library, opens the first
    // channel, starts the clock and shows the first channel in the box.
    // clang-format off
    links.add(1, *MainWindow, "onCreate", MainWindow->onCreate, door<&THIHub::in>(StartupHub, 0, "in"));
    links.add(15, *TitleEdit, "onMouseDown", TitleEdit->onMouseDown, door<&THIEdit::selectAll>(TitleEdit, kEditSelectAll, "selectAll"));
    links.add(26, *StartupHub, "out0", StartupHub->out[0], door<&THISND_Init::Init>(AudioInit, 0, "Init"));
    links.add(27, *StartupHub, "out1", StartupHub->out[1], door<&THIHub::in>(OpenHub, kOpenHubStartup, "in"));
    links.add(28, *StartupHub, "out2", StartupHub->out[2], door<&THITimer::restart>(ClockTimer, 0, "restart"));
    links.add(29, *StartupHub, "out3", StartupHub->out[3], door<&THIDoData::send>(FirstStation, 0, "send"));
    // clang-format on

    volume::wire({*VolumeSetter, *VolumeScale, *VolumeBar, *VolumeLabel, *VolumeHub, *VolumeDefault,
                  *VolumeResetHub, *VolumeLabelHub},
                 links);
    playback::wire({*AudioInit, *Player, *Stream, *StartButton, *StopButton, *Stopper, *ErrorText,
                    *ErrorBox, *HelpButton, *AboutBox, *OpenHub, *PlayHub, *UrlMemory, *StreamHub,
                    *LogLoadName},
                   links);
    stations::wire({*StationCombo, *StationUrls, *UrlMemory, *StationHub, *FirstStation, *OpenHub,
                    *VolumeResetHub, *PlayHub},
                   links);
    title::wire({*StreamHub, *TagReader, *TitleCharset, *TitleCleaner, *TitleLog, *LogSaveName,
                 *LogLoadName, titleBox},
                links);
    title::wire({*TitleClipboard, *TitleSearch, *SearchButton, titleText}, links);
    spectrum::wire({*Spectrum, *SpectrumBox, *SpectrumTimer}, links);
    clockface::wire({*ClockTimer, *Clock, *ClockLabel}, links);

    // Both ends of every link are named by the elements themselves.
    links.make([this](const LinkPlan::Entry& e) {
        if (!g_trace)
            return;
        const char* from = elementName(e.source);
        const char* to = elementName(e.to.link.target);
        trace("link " + std::to_string(e.number) + " " + (from ? from : "?") + ":" + e.output +
              " -> " + (to ? to : "?") + ":" + e.to.name + " " + std::to_string(e.to.link.index));
    });
}

// The spectrum's timer takes no ticks while they would change nothing on the
// screen: while the window cannot be seen (a refresh paints nothing then),
// or while the spectrum shows a stopped channel and nothing has been played,
// stopped, opened or freed since. It wakes when either may have changed;
// a window that shows again is repainted at once by the desktop's request.
void TClassMainForm_29D1540::restSpectrumWhenIdle() {
    THITimer* timer = SpectrumTimer;
    THIPaintBox* box = SpectrumBox;
    THISND_ChannelVisibleSpectrum* spectrum = Spectrum;
    timer->restWhile([box, spectrum] { return !box->onScreen() || spectrum->atRest(); });
    MainWindow->setSeenChanged([timer] { timer->wake(); });
    setSndChannelChangeListener([timer] { timer->wake(); });
}

void TClassMainForm_29D1540::finish() {
    // 1. The main window has no tooltip and no optional manager.
    trace("step 1 MainWindow");
    // 2..6: the channel users get the address of Stream's handle, in order.
    const uint32_t* handle = Stream->ChannelHandle();
    Player->Channel = handle;
    VolumeSetter->Channel = handle;
    trace("step 2 Player VolumeSetter");
    for (THIWin* w : std::initializer_list<THIWin*>{VolumeBar, VolumeLabel, StartButton, StopButton})
        w->registerHint();
    trace("step 3 VolumeBar VolumeLabel StartButton StopButton");
    Stopper->Channel = handle;
    TagReader->Channel = handle;
    trace("step 4 Stopper TagReader");
    TitleEdit->registerHint();
    trace("step 5 TitleEdit");
    Spectrum->Channel = handle;
    trace("step 6 Spectrum");
    SpectrumBox->registerHint();
    trace("step 7 SpectrumBox");
    title::bindCleaner(*TitleCleaner);
    trace("step 8 TitleCleaner");
    for (THIWin* w : std::initializer_list<THIWin*>{HelpButton, ClockLabel, StationCombo})
        w->registerHint();
    trace("step 9 HelpButton ClockLabel StationCombo");
    trace("step 10 StationCombo");
    stations::bindUrls(*StationUrls);
    title::bindSearch(*TitleSearch);
    trace("step 11 StationUrls TitleSearch");
    SearchButton->registerHint();
    trace("step 12 SearchButton");
    MainWindow->enableTabNavigation();
    trace("step 13 MainWindow");
}
