// Construction, links, finishing steps and teardown of the player's schema.

#include "shell/main_form_schema.h"

#include "shell/features.h"
#include "window/layout.h"

TClassMainForm_29D1540* g_mainSchema = nullptr;

namespace {

// Null until setSchemaTrace is called, so by default nothing is traced.
SchemaTrace g_trace = nullptr;

// Drops the line when no trace is set; callers still build the string first.
void trace(const std::string& line) {
    if (g_trace)
        g_trace(line);
}

} // namespace

// Only lines produced after this call reach `t`, so a trace meant to record creation order must be
// set before the schema is constructed; passing null stops tracing.
void setSchemaTrace(SchemaTrace t) { g_trace = t; }

// Creates the element at `slot` and hands it alone to `setUp`, so that it
// has its settings before the next element is created.
template <class T>
T* TClassMainForm_29D1540::create(T* PlayerElements::*slot, const char* name, const char* className,
                                  SetUp setUp) {
    T* element = new T();
    // The slot is filled before setUp runs, so the schema's own member already points at the
    // element while its settings are given.
    this->*slot = element;
    // m_created keeps creation order: the destructor walks it backwards and elementName and
    // elementNames search it. Each T must convert to Element*.
    m_created.push_back({element, name});
    trace(std::string("+") + name + " " + className);
    if (setUp) {
        // A fresh PlayerElements with only this slot filled. The other members keep
        // PlayerElements' defaults, so a feature's set-up acts on this element only. For example,
        // setUpClock with ClockTimer alone runs setUpTimer(ClockTimer, 1000), and the Clock branch
        // is skipped; with Clock alone, setUpTimer returns early on null and the format is set.
        PlayerElements alone;
        alone.*slot = element;
        setUp(alone);
    }
    return element;
}

TClassMainForm_29D1540::TClassMainForm_29D1540() {
    // Set before anything is created, so code run while the elements are made and linked can
    // already reach the schema.
    g_mainSchema = this;
    // Everything an element fires while the schema is being built reaches
    // nobody: the dispatcher stays off until the main window starts.
    createElements();
    // Links need every element to exist, and the finishing steps follow the links.
    makeLinks();
    finish();
    // Runs last, since it needs everything built.
    restSpectrumWhenIdle(*this);
}

TClassMainForm_29D1540::~TClassMainForm_29D1540() {
    // Undone first, while every element it touches still exists.
    endSpectrumRest(*this);
    // Reverse creation order: MainWindow, created first, is deleted last.
    for (auto it = m_created.rbegin(); it != m_created.rend(); ++it) {
        trace(std::string("-") + it->name);
        delete it->element;
    }
    // Afterwards elementName answers null and elementNames is empty.
    m_created.clear();
    // Cleared only if the global still names this schema, so destroying another instance leaves it
    // alone.
    if (g_mainSchema == this)
        g_mainSchema = nullptr;
}

std::vector<std::string> TClassMainForm_29D1540::elementNames() const {
    std::vector<std::string> names;
    for (const Created& c : m_created)
        names.emplace_back(c.name);
    return names;
}

// Compares against the addresses stored in m_created, taken as Element*. Anything else, including
// null, gives null, which makeLinks' trace prints as "?".
const char* TClassMainForm_29D1540::elementName(const void* element) const {
    for (const Created& c : m_created)
        if (c.element == element)
            return c.name;
    return nullptr;
}

void TClassMainForm_29D1540::createElements() {
    // Each element is created and given its settings before the next one.
    using E = PlayerElements;
    // clang-format off
    create(&E::MainWindow, "MainWindow", "THIMainForm");
    // Window controls take their settings by direct call, with the form as their owner, instead of
    // a feature's set-up.
    setUpMainWindow(*MainWindow);
    THIMainForm& form = *MainWindow;
    create(&E::AudioInit, "AudioInit", "THISND_Init", setUpPlayback);
    create(&E::Player, "Player", "THISND_ChannelPlay", setUpPlayback);
    create(&E::VolumeSetter, "VolumeSetter", "THISND_ChannelAttribute", setUpVolume);
    create(&E::VolumeScale, "VolumeScale", "THIMath", setUpVolume);
    // Has no settings but still holds its place in the order, so creation and teardown traces keep
    // their full sequence.
    create(&E::Placeholder_, "Placeholder", "Placeholder");
    create(&E::VolumeBar, "VolumeBar", "THIScrollBar");
    setUpVolumeBar(*VolumeBar, form);
    create(&E::VolumeLabel, "VolumeLabel", "THILabel");
    setUpVolumeLabel(*VolumeLabel, form);
    create(&E::VolumeHub, "VolumeHub", "THIHub", setUpVolume);
    create(&E::Stream, "Stream", "THISND_StreamCreateURL", setUpPlayback);
    create(&E::StartButton, "StartButton", "THIButton");
    setUpStartButton(*StartButton, form);
    create(&E::StopButton, "StopButton", "THIButton");
    setUpStopButton(*StopButton, form);
    create(&E::Stopper, "Stopper", "THISND_ChannelStop");
    create(&E::TagReader, "TagReader", "THISND_ChannelEnumTags", setUpTitle);
    create(&E::TitleEdit, "TitleEdit", "THIEdit");
    setUpTitleEdit(*TitleEdit, form);
    create(&E::StreamHub, "StreamHub", "THIHub", setUpTitle);
    create(&E::Spectrum, "Spectrum", "THISND_ChannelVisibleSpectrum", setUpSpectrum);
    create(&E::SpectrumBox, "SpectrumBox", "THIPaintBox");
    setUpSpectrumBox(*SpectrumBox, form);
    create(&E::SpectrumTimer, "SpectrumTimer", "THITimer", setUpSpectrum);
    own(*create(&E::TitleCleaner, "TitleCleaner", "THIMultiElementEx", setUpTitle));
    create(&E::ErrorText, "ErrorText", "THIStrCat", setUpPlayback);
    create(&E::ErrorBox, "ErrorBox", "THIMessage", setUpPlayback);
    create(&E::HelpButton, "HelpButton", "THIButton");
    setUpHelpButton(*HelpButton, form);
    create(&E::AboutBox, "AboutBox", "THIMessage", setUpPlayback);
    // One input and four outputs, matching the out0..out3 links StartupHub gets in makeLinks.
    setUpHub(create(&E::StartupHub, "StartupHub", "THIHub"), 1, 4);
    create(&E::TitleClipboard, "TitleClipboard", "THIClipboard");
    create(&E::ClockTimer, "ClockTimer", "THITimer", setUpClock);
    create(&E::Clock, "Clock", "THITime", setUpClock);
    create(&E::ClockLabel, "ClockLabel", "THILabel");
    setUpClockLabel(*ClockLabel, form);
    create(&E::StationCombo, "StationCombo", "THIComboBox");
    setUpStationCombo(*StationCombo, form);
    own(*create(&E::StationUrls, "StationUrls", "THIMultiElement", setUpStations));
    create(&E::UrlMemory, "UrlMemory", "THIMemory", setUpStations);
    create(&E::StationHub, "StationHub", "THIHub", setUpStations);
    create(&E::OpenHub, "OpenHub", "THIHub", setUpPlayback);
    create(&E::VolumeDefault, "VolumeDefault", "THIDoData", setUpVolume);
    create(&E::VolumeResetHub, "VolumeResetHub", "THIHub", setUpVolume);
    create(&E::VolumeLabelHub, "VolumeLabelHub", "THIHub", setUpVolume);
    create(&E::LogSaveName, "LogSaveName", "THIDoData", setUpTitle);
    create(&E::LogLoadName, "LogLoadName", "THIDoData", setUpTitle);
    create(&E::TitleLog, "TitleLog", "THIStrList", setUpTitle);
    create(&E::PlayHub, "PlayHub", "THIHub", setUpPlayback);
    create(&E::FirstStation, "FirstStation", "THIDoData", setUpStations);
    create(&E::TitleCharset, "TitleCharset", "THICharset", setUpTitle);
    own(*create(&E::TitleSearch, "TitleSearch", "THIMultiElement", setUpTitle));
    create(&E::SearchButton, "SearchButton", "THIButton");
    setUpSearchButton(*SearchButton, form);
    // clang-format on
}

// A container's owners: the main window as the parent control of its
// instances' windows (none has any), and this schema.
void TClassMainForm_29D1540::own(MultiContainer& container) {
    // Both owners are set right after the container is created, before the next element exists.
    container.parentControl = MainWindow;
    container.parent = this;
}

void TClassMainForm_29D1540::makeLinks() {
    LinkPlan links;
    // One text-getter Door, shared by the title road and by search and copy.
    const Door titleText = door<&THIEdit::text>(TitleEdit, 0, "text");
    const TitleBox titleBox{door<&THIEdit::setText>(TitleEdit, 0, "setText"), titleText};

    // The program's start: StartupHub starts the library, opens the first
    // channel, starts the clock and shows the first channel in the box.
    // clang-format off
    links.add(1, *MainWindow, "onCreate", MainWindow->onCreate, door<&THIHub::in>(StartupHub, 0, "in"));
    // The link carries kEditSelectAll, the operation's place on the edit, where the other doors
    // carry 0.
    links.add(15, *TitleEdit, "onMouseDown", TitleEdit->onMouseDown, door<&THIEdit::selectAll>(TitleEdit, kEditSelectAll, "selectAll"));
    links.add(26, *StartupHub, "out0", StartupHub->out[0], door<&THISND_Init::Init>(AudioInit, 0, "Init"));
    // Enters OpenHub at its start-up input; station changes use kOpenHubStation.
    links.add(27, *StartupHub, "out1", StartupHub->out[1], door<&THIHub::in>(OpenHub, kOpenHubStartup, "in"));
    links.add(28, *StartupHub, "out2", StartupHub->out[2], door<&THITimer::restart>(ClockTimer, 0, "restart"));
    links.add(29, *StartupHub, "out3", StartupHub->out[3], door<&THIDoData::send>(FirstStation, 0, "send"));
    // clang-format on

    wireVolume(*this, links);
    wirePlayback(*this, links);
    wireStations(*this, links);
    wireTitle(*this, titleBox, links);
    wireTitleActions(*this, titleText, links);
    wireSpectrum(*this, links);
    wireClock(*this, links);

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

// The steps run in this fixed order, and each trace line names the elements the step just handled.
void TClassMainForm_29D1540::finish() {
    // 1. The main window has no tooltip and no optional manager.
    trace("step 1 MainWindow");
    // 2..6: the channel users get the address of Stream's handle, in order.
    const uint32_t* handle = Stream->ChannelHandle();
    Player->Channel = handle;
    VolumeSetter->Channel = handle;
    trace("step 2 Player VolumeSetter");
    // Window controls register their hints in groups, between the channel steps.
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
    bindCleaner(*TitleCleaner);
    trace("step 8 TitleCleaner");
    for (THIWin* w : std::initializer_list<THIWin*>{HelpButton, ClockLabel, StationCombo})
        w->registerHint();
    trace("step 9 HelpButton ClockLabel StationCombo");
    // Step 10 does no work of its own but is still traced, so the step numbers run 1 to 13 without
    // a gap.
    trace("step 10 StationCombo");
    bindUrls(*StationUrls);
    bindSearch(*TitleSearch);
    trace("step 11 StationUrls TitleSearch");
    SearchButton->registerHint();
    trace("step 12 SearchButton");
    // Comes last, once every control has been created and has its hint registered.
    MainWindow->enableTabNavigation();
    trace("step 13 MainWindow");
}
