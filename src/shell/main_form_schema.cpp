// Construction, links, finishing steps and teardown of the player's schema.

#include "shell/main_form_schema.h"

#include "audio/snd_api.h"
#include "stations/channels.h"
#include "stations/station_urls.h"
#include "title/title_cleaner.h"
#include "title/title_search.h"
#include "window/layout.h"

TClassMainForm_29D1540* g_mainSchema = nullptr;

const char* const kAboutText = "Радио VL v 2.4.2\r\n\r\nПрограмма предназначена\r\n"
                               "для прослушивания радиостанции\r\nVelmora FM.";

namespace {

SchemaTrace g_trace = nullptr;

void trace(const std::string& line) {
    if (g_trace)
        g_trace(line);
}

const char* const kLogFile = "C:\\list.txt";

void hub(THIHub& h, uint8_t inputs, uint8_t outputs) {
    h.inputCount = inputs;
    h.setOutputCount(outputs);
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
    create(MainWindow, "MainWindow", "THIMainForm");
    setUpMainWindow(*MainWindow);
    THIMainForm& form = *MainWindow;

    create(AudioInit, "AudioInit", "THISND_Init");
    AudioInit->Device = -1;
    AudioInit->Frequency = 128;
    AudioInit->Flags = 0;

    create(Player, "Player", "THISND_ChannelPlay");
    Player->KeepPosition = 1;

    create(VolumeSetter, "VolumeSetter", "THISND_ChannelAttribute");
    VolumeSetter->Attribute = 1;

    create(VolumeScale, "VolumeScale", "THIMath");
    VolumeScale->operation = THIMath::Division;
    VolumeScale->op1 = 0.0;
    VolumeScale->op2 = 100.0;
    VolumeScale->resultKind = 1;

    create(Placeholder_, "Placeholder", "Placeholder");

    create(VolumeBar, "VolumeBar", "THIScrollBar");
    setUpVolumeBar(*VolumeBar, form);

    create(VolumeLabel, "VolumeLabel", "THILabel");
    setUpVolumeLabel(*VolumeLabel, form);

    create(VolumeHub, "VolumeHub", "THIHub");
    hub(*VolumeHub, 1, 2);

    create(Stream, "Stream", "THISND_StreamCreateURL");
    Stream->Url = "";
    Stream->Flags = 0;
    Stream->Playlists = 1;

    create(StartButton, "StartButton", "THIButton");
    setUpStartButton(*StartButton, form);

    create(StopButton, "StopButton", "THIButton");
    setUpStopButton(*StopButton, form);

    create(Stopper, "Stopper", "THISND_ChannelStop");

    create(TagReader, "TagReader", "THISND_ChannelEnumTags");
    TagReader->TagType = 5;

    create(TitleEdit, "TitleEdit", "THIEdit");
    setUpTitleEdit(*TitleEdit, form);

    create(StreamHub, "StreamHub", "THIHub");
    hub(*StreamHub, 1, 3);

    create(Spectrum, "Spectrum", "THISND_ChannelVisibleSpectrum");
    Spectrum->BackColor = clBtnFace;
    Spectrum->BarWidth = 5;
    Spectrum->MaxHeight = 100;
    Spectrum->BarColor = 2960685;
    Spectrum->PeakColor = 253;
    Spectrum->DrawStyle = 1;
    Spectrum->BinStep = 1;
    Spectrum->ClearFirst = 1;
    Spectrum->PeakFall = 1;
    Spectrum->BarFall = 3;
    Spectrum->ShowPeaks = 1;

    create(SpectrumBox, "SpectrumBox", "THIPaintBox");
    setUpSpectrumBox(*SpectrumBox, form);

    create(SpectrumTimer, "SpectrumTimer", "THITimer");
    SpectrumTimer->interval = 33;
    SpectrumTimer->autoStop = 0;
    SpectrumTimer->catchUp = 0;
    SpectrumTimer->setEnabled(true);

    create(TitleCleaner, "TitleCleaner", "THIMultiElementEx");
    TitleCleaner->parentControl = MainWindow;
    TitleCleaner->mode = 0;
    TitleCleaner->output.resize(1);
    TitleCleaner->dataInput.resize(1);
    TitleCleaner->parent = this;

    create(ErrorText, "ErrorText", "THIStrCat");
    ErrorText->text1 = "Ошибка № ";
    ErrorText->text2 = "";

    create(ErrorBox, "ErrorBox", "THIMessage");
    ErrorBox->text = "";
    ErrorBox->caption = "Ошибка";
    ErrorBox->buttons = 0;
    ErrorBox->icon = 1;
    ErrorBox->defaultButton = 0;

    create(HelpButton, "HelpButton", "THIButton");
    setUpHelpButton(*HelpButton, form);

    create(AboutBox, "AboutBox", "THIMessage");
    AboutBox->text = kAboutText;
    AboutBox->caption = "Справка";
    AboutBox->buttons = 0;
    AboutBox->icon = 4;
    AboutBox->defaultButton = 0;

    create(StartupHub, "StartupHub", "THIHub");
    hub(*StartupHub, 1, 4);

    create(TitleClipboard, "TitleClipboard", "THIClipboard");

    create(ClockTimer, "ClockTimer", "THITimer");
    ClockTimer->interval = 1000;
    ClockTimer->autoStop = 0;
    ClockTimer->catchUp = 0;
    ClockTimer->setEnabled(true);

    create(Clock, "Clock", "THITime");
    Clock->format = "h:m:s";

    create(ClockLabel, "ClockLabel", "THILabel");
    setUpClockLabel(*ClockLabel, form);

    create(StationCombo, "StationCombo", "THIComboBox");
    setUpStationCombo(*StationCombo, form);

    create(StationUrls, "StationUrls", "THIMultiElement");
    StationUrls->parentControl = MainWindow;
    StationUrls->mode = 0;
    StationUrls->output.resize(1);
    StationUrls->dataInput.resize(0);
    StationUrls->parent = this;

    create(UrlMemory, "UrlMemory", "THIMemory");
    UrlMemory->setInitialValue(TData::Str(channelUrl(0)));

    create(StationHub, "StationHub", "THIHub");
    hub(*StationHub, 1, 4);

    create(OpenHub, "OpenHub", "THIHub");
    hub(*OpenHub, 2, 1);

    create(VolumeDefault, "VolumeDefault", "THIDoData");
    VolumeDefault->constant = TData::Str("100");

    create(VolumeResetHub, "VolumeResetHub", "THIHub");
    hub(*VolumeResetHub, 1, 2);

    create(VolumeLabelHub, "VolumeLabelHub", "THIHub");
    hub(*VolumeLabelHub, 2, 1);

    create(LogSaveName, "LogSaveName", "THIDoData");
    LogSaveName->constant = TData::Str(kLogFile);

    create(LogLoadName, "LogLoadName", "THIDoData");
    LogLoadName->constant = TData::Str(kLogFile);

    create(TitleLog, "TitleLog", "THIStrList");
    TitleLog->FileName = "";
    {
        TData empty = TData::Str("");
        TitleLog->setStrings(empty, 0);
    }

    create(PlayHub, "PlayHub", "THIHub");
    hub(*PlayHub, 2, 1);

    create(FirstStation, "FirstStation", "THIDoData");
    FirstStation->constant = TData::Str("0");

    create(TitleCharset, "TitleCharset", "THICharset");
    TitleCharset->Mode = THICharset::kUtf8ToAnsi;

    create(TitleSearch, "TitleSearch", "THIMultiElement");
    TitleSearch->parentControl = MainWindow;
    TitleSearch->mode = 0;
    TitleSearch->output.resize(0);
    TitleSearch->dataInput.resize(1);
    TitleSearch->parent = this;

    create(SearchButton, "SearchButton", "THIButton");
    setUpSearchButton(*SearchButton, form);
}

namespace {

// Records a link as it is made; the target's name is looked up from the
// link itself, so a link pointing at the wrong element shows in the trace.
struct LinkMaker {
    const std::vector<std::pair<Element*, const char*>>& names;

    void operator()(int number, const char* from, Link& slot, Link value, const char* op) const {
        slot = value;
        if (!g_trace)
            return;
        const char* target = "?";
        for (const auto& [element, name] : names)
            if (element == value.target)
                target = name;
        trace("link " + std::to_string(number) + " " + from + " -> " + target + ":" + op + " " +
              std::to_string(value.index));
    }
};

} // namespace

void TClassMainForm_29D1540::makeLinks() {
    std::vector<std::pair<Element*, const char*>> names;
    for (const Created& c : m_created)
        names.emplace_back(c.element, c.name);
    LinkMaker link{names};

    // clang-format off
    link(1, "MainWindow:onCreate", MainWindow->onCreate, makeLink<&THIHub::in>(StartupHub, 0), "in");
    link(2, "AudioInit:Initialized", AudioInit->Initialized, makeLink<&THIDoData::send>(LogLoadName, 0), "send");
    link(3, "VolumeScale:onResult", VolumeScale->onResult, makeLink<&THISND_ChannelAttribute::SetValue>(VolumeSetter, 0), "SetValue");
    link(4, "VolumeBar:onPosition", VolumeBar->onPosition, makeLink<&THIHub::in>(VolumeHub, 0), "in");
    link(5, "VolumeLabel:textInput", VolumeLabel->textInput, makeLink<&THIScrollBar::position>(VolumeBar, 0), "position");
    link(6, "VolumeHub:out0", VolumeHub->out[0], makeLink<&THIMath::calculate>(VolumeScale, 0), "calculate");
    link(7, "VolumeHub:out1", VolumeHub->out[1], makeLink<&THIHub::in>(VolumeLabelHub, 0), "in");
    link(8, "Stream:Opened", Stream->Opened, makeLink<&THIHub::in>(StreamHub, 0), "in");
    link(9, "Stream:MetaChanged", Stream->MetaChanged, makeLink<&THIHub::in>(StreamHub, 0), "in");
    link(10, "Stream:OpenFailed", Stream->OpenFailed, makeLink<&THIStrCat::join>(ErrorText, 0), "join");
    link(11, "Stream:UrlInput", Stream->UrlInput, makeLink<&THIMemory::value>(UrlMemory, 0), "value");
    link(12, "StartButton:onClick", StartButton->onClick, makeLink<&THIHub::in>(PlayHub, 1), "in");
    link(13, "StopButton:onClick", StopButton->onClick, makeLink<&THISND_ChannelStop::Stop>(Stopper, 0), "Stop");
    link(14, "TagReader:TagFound", TagReader->TagFound, makeLink<&THICharset::convert>(TitleCharset, 0), "convert");
    link(15, "TitleEdit:onMouseDown", TitleEdit->onMouseDown, makeLink<&THIEdit::selectAll>(TitleEdit, 3), "selectAll");
    link(16, "StreamHub:out0", StreamHub->out[0], makeLink<&THISND_ChannelEnumTags::ReadTags>(TagReader, 0), "ReadTags");
    link(17, "StreamHub:out1", StreamHub->out[1], makeLink<&THIMultiElementEx::input>(TitleCleaner, 0), "input");
    link(18, "StreamHub:out2", StreamHub->out[2], makeLink<&THIStrList::add>(TitleLog, 0), "add");
    link(19, "Spectrum:BitmapInput", Spectrum->BitmapInput, makeLink<&THIPaintBox::image>(SpectrumBox, 0), "image");
    link(20, "SpectrumBox:onDraw", SpectrumBox->onDraw, makeLink<&THISND_ChannelVisibleSpectrum::Draw>(Spectrum, 0), "Draw");
    link(21, "SpectrumTimer:onTimer", SpectrumTimer->onTimer, makeLink<&THIPaintBox::refresh>(SpectrumBox, 0), "refresh");
    link(22, "TitleCleaner:output0", TitleCleaner->output[0], makeLink<&THIEdit::setText>(TitleEdit, 0), "setText");
    link(23, "TitleCleaner:dataInput0", TitleCleaner->dataInput[0], makeLink<&THIEdit::text>(TitleEdit, 0), "text");
    link(24, "ErrorText:onResult", ErrorText->onResult, makeLink<&THIMessage::show>(ErrorBox, 0), "show");
    link(25, "HelpButton:onClick", HelpButton->onClick, makeLink<&THIMessage::show>(AboutBox, 0), "show");
    link(26, "StartupHub:out0", StartupHub->out[0], makeLink<&THISND_Init::Init>(AudioInit, 0), "Init");
    link(27, "StartupHub:out1", StartupHub->out[1], makeLink<&THIHub::in>(OpenHub, 1), "in");
    link(28, "StartupHub:out2", StartupHub->out[2], makeLink<&THITimer::restart>(ClockTimer, 0), "restart");
    link(29, "StartupHub:out3", StartupHub->out[3], makeLink<&THIDoData::send>(FirstStation, 0), "send");
    link(30, "TitleClipboard:TextInput", TitleClipboard->TextInput, makeLink<&THIEdit::text>(TitleEdit, 0), "text");
    link(31, "ClockTimer:onTimer", ClockTimer->onTimer, makeLink<&THILabel::setText>(ClockLabel, 0), "setText");
    link(32, "ClockLabel:textInput", ClockLabel->textInput, makeLink<&THITime::now>(Clock, 0), "now");
    link(33, "StationCombo:onSelChange", StationCombo->onSelChange, makeLink<&THIHub::in>(StationHub, 0), "in");
    link(34, "StationUrls:output0", StationUrls->output[0], makeLink<&THIMemory::store>(UrlMemory, 0), "store");
    link(35, "StationHub:out0", StationHub->out[0], makeLink<&THIMultiElement::input>(StationUrls, 0), "input");
    link(36, "StationHub:out1", StationHub->out[1], makeLink<&THIHub::in>(OpenHub, 0), "in");
    link(37, "StationHub:out2", StationHub->out[2], makeLink<&THIHub::in>(VolumeResetHub, 0), "in");
    link(38, "StationHub:out3", StationHub->out[3], makeLink<&THIHub::in>(PlayHub, 0), "in");
    link(39, "OpenHub:out0", OpenHub->out[0], makeLink<&THISND_StreamCreateURL::Open>(Stream, 0), "Open");
    link(40, "VolumeDefault:onSend", VolumeDefault->onSend, makeLink<&THIScrollBar::setPosition>(VolumeBar, 0), "setPosition");
    link(41, "VolumeResetHub:out0", VolumeResetHub->out[0], makeLink<&THIDoData::send>(VolumeDefault, 0), "send");
    link(42, "VolumeResetHub:out1", VolumeResetHub->out[1], makeLink<&THIHub::in>(VolumeLabelHub, 1), "in");
    link(43, "VolumeLabelHub:out0", VolumeLabelHub->out[0], makeLink<&THILabel::setText>(VolumeLabel, 0), "setText");
    link(44, "LogSaveName:onSend", LogSaveName->onSend, makeLink<&THIStrList::save>(TitleLog, 5), "save");
    link(45, "LogLoadName:onSend", LogLoadName->onSend, makeLink<&THIStrList::load>(TitleLog, 4), "load");
    link(46, "TitleLog:onChange", TitleLog->onChange, makeLink<&THIDoData::send>(LogSaveName, 0), "send");
    link(47, "TitleLog:StrInput", TitleLog->StrInput, makeLink<&THIEdit::text>(TitleEdit, 0), "text");
    link(48, "PlayHub:out0", PlayHub->out[0], makeLink<&THISND_ChannelPlay::Play>(Player, 0), "Play");
    link(49, "FirstStation:onSend", FirstStation->onSend, makeLink<&THIComboBox::select>(StationCombo, 6), "select");
    link(50, "TitleCharset:onResult", TitleCharset->onResult, makeLink<&THIEdit::setText>(TitleEdit, 0), "setText");
    link(51, "TitleSearch:dataInput0", TitleSearch->dataInput[0], makeLink<&THIEdit::text>(TitleEdit, 0), "text");
    link(52, "SearchButton:onClick", SearchButton->onClick, makeLink<&THIMultiElement::input>(TitleSearch, 0), "input");
    // clang-format on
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
    TitleCleaner->bindFactory(TClassMultiElementEx_25CA050::createInstance);
    trace("step 8 TitleCleaner");
    for (THIWin* w : std::initializer_list<THIWin*>{HelpButton, ClockLabel, StationCombo})
        w->registerHint();
    trace("step 9 HelpButton ClockLabel StationCombo");
    trace("step 10 StationCombo");
    StationUrls->bindFactory(TClassMultiElement_25C9E40::createInstance);
    TitleSearch->bindFactory(TClassMultiElement_25CA7E0::createInstance);
    trace("step 11 StationUrls TitleSearch");
    SearchButton->registerHint();
    trace("step 12 SearchButton");
    MainWindow->enableTabNavigation();
    trace("step 13 MainWindow");
}
