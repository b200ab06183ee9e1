/*
 * Fills in each element's settings and then calls its setup, which builds the widget inside the
 * main window, so setUpMainWindow must run before any control's function. buildMainWindowControls
 * creates every control in its own unique_ptr and sets each up before creating the next.
 * MainWindowControls owns the set: reset and the destructor free the controls before the window,
 * move assignment frees the current set before taking the other's, and finish runs once all are
 * built.
 */
#include "window/layout.h"

#include "program_info.h"
#include "stations/channels.h"

namespace {

// Stores the rectangle in layout units and turns ctl3D on for every element; a caller that wants a
// flat control must overwrite ctl3D after this call, as setUpTitleEdit does.
void place(THIWin& w, int left, int top, int width, int height) {
    w.left = left;
    w.top = top;
    w.width = width;
    w.height = height;
    w.ctl3D = 1;
}

} // namespace

// Outer size 350 by 221 with sizeIsClientSize left at 0: the client area is 350 - 2*3 = 344 by 221
// - 22 - 3 = 196 before scaling, and borderStyle 1 fixes that size.
void setUpMainWindow(THIMainForm& form) {
    form.caption = kProgramName;
    form.left = 0;
    form.top = 0;
    form.width = 350;
    form.height = 221;
    form.color = clBtnFace;
    form.ctl3D = 1;
    form.borderStyle = 1;
    form.setup();
}

// The bar runs from 0 to 100 and starts at 100, the same value the volume label starts with.
void setUpVolumeBar(THIScrollBar& bar, THIMainForm& form) {
    place(bar, 15, 10, 290, 20);
    bar.color = clBtnFace;
    bar.hint = "Установка уровня громкости";
    bar.kind = 0;
    bar.min = 0;
    bar.max = 100;
    bar.page = 10;
    bar.startPosition = 100;
    bar.eventMode = 0;
    bar.setup(form);
}

// With autoSize on by default, setup refits the label to its text "100" plus one pixel, so the 22
// by 17 given here holds only until then.
void setUpVolumeLabel(THILabel& label, THIMainForm& form) {
    place(label, 315, 14, 22, 17);
    label.color = clBtnFace;
    label.text = "100";
    label.setup(form);
}

namespace {

// The colour copies the form's, which setUpMainWindow set to clBtnFace; the callers stack the
// buttons at x 10 with tops 35, 60, 85 and 110, 25 apart for a height of 20.
void button(THIButton& b, THIMainForm& form, int top, const char* caption, const char* hint) {
    place(b, 10, top, 90, 20);
    b.color = form.color; // inherited
    b.caption = caption;
    b.hint = hint;
    b.setup(form);
}

} // namespace

void setUpStartButton(THIButton& b, THIMainForm& form) {
    button(b, form, 35, "Старт", "Запускает поток");
}

void setUpStopButton(THIButton& b, THIMainForm& form) {
    button(b, form, 60, "Стоп", "Останавливает поток");
}

// ctl3D is turned off after place set it; clearAfterEnter only acts when onEnter is linked and an
// Enter reaches the box.
void setUpTitleEdit(THIEdit& edit, THIMainForm& form) {
    place(edit, 10, 165, 280, 20);
    edit.ctl3D = 0;
    edit.color = clWindow;
    edit.readOnly = 1;
    edit.password = 0;
    edit.textAlign = 0;
    edit.maxLength = 0;
    edit.initialText = "";
    edit.clearAfterEnter = 1;
    edit.setup(form);
}

// clearColor is given, but clearOnPaint 0 leaves the box uncleared before each paint.
void setUpSpectrumBox(THIPaintBox& box, THIMainForm& form) {
    place(box, 110, 40, 225, 120);
    box.color = form.color; // inherited
    box.clearColor = clBtnFace;
    box.clearOnPaint = 0;
    box.setup(form);
}

void setUpHelpButton(THIButton& b, THIMainForm& form) {
    button(b, form, 85, "Справка", "Справка");
}

// Setup refits the label to the width of "99:99:99" in its font, since autoSize is on.
void setUpClockLabel(THILabel& label, THIMainForm& form) {
    place(label, 295, 165, 46, 17);
    label.color = clBtnFace;
    label.text = "99:99:99";
    label.hint = "Текущее время";
    label.setup(form);
}

// channelNames supplies one text that the combo splits at line breaks; the initial text stays in
// the field until an item becomes current.
void setUpStationCombo(THIComboBox& combo, THIMainForm& form) {
    place(combo, 10, 140, 90, 21);
    combo.color = clWindow;
    combo.items = channelNames();
    combo.initialText = "Радиостанции";
    combo.editable = 1;
    combo.sorted = 0;
    combo.sendIndex = 1;
    combo.itemHeight = 20;
    combo.setup(form);
}

void setUpSearchButton(THIButton& b, THIMainForm& form) {
    button(b, form, 110, "Поиск", "Ищет песню по названию в интернете");
}

// Controls go first, in reverse creation order, while the window they registered with still
// exists; the window is destroyed last.
void MainWindowControls::reset() {
    searchButton.reset();
    stationCombo.reset();
    clockLabel.reset();
    helpButton.reset();
    spectrumBox.reset();
    titleEdit.reset();
    stopButton.reset();
    startButton.reset();
    volumeLabel.reset();
    volumeBar.reset();
    mainWindow.reset();
}

// Self-assignment would otherwise destroy the controls before moving them; reset frees this
// object's old controls in reverse order before taking over the other's, whose pointers end up
// null.
MainWindowControls& MainWindowControls::operator=(MainWindowControls&& other) {
    if (this == &other)
        return *this;
    reset();
    mainWindow = std::move(other.mainWindow);
    volumeBar = std::move(other.volumeBar);
    volumeLabel = std::move(other.volumeLabel);
    startButton = std::move(other.startButton);
    stopButton = std::move(other.stopButton);
    titleEdit = std::move(other.titleEdit);
    spectrumBox = std::move(other.spectrumBox);
    helpButton = std::move(other.helpButton);
    clockLabel = std::move(other.clockLabel);
    stationCombo = std::move(other.stationCombo);
    searchButton = std::move(other.searchButton);
    return *this;
}

// Null entries, such as those left by reset or a move, are skipped; the main window has no tooltip
// entry, and Tab navigation is only switched on when a window exists.
void MainWindowControls::finish() {
    for (THIWin* w : std::initializer_list<THIWin*>{
             volumeBar.get(), volumeLabel.get(), startButton.get(), stopButton.get(),
             titleEdit.get(), spectrumBox.get(), helpButton.get(), clockLabel.get(),
             stationCombo.get(), searchButton.get()})
        if (w)
            w->registerHint();
    if (mainWindow)
        mainWindow->enableTabNavigation();
}

// Each control is set up right after it is made, so the widgets join the window in this order; the
// form reference is taken once the window has been set up.
MainWindowControls buildMainWindowControls() {
    MainWindowControls c;
    c.mainWindow = std::make_unique<THIMainForm>();
    setUpMainWindow(*c.mainWindow);
    THIMainForm& form = *c.mainWindow;
    c.volumeBar = std::make_unique<THIScrollBar>();
    setUpVolumeBar(*c.volumeBar, form);
    c.volumeLabel = std::make_unique<THILabel>();
    setUpVolumeLabel(*c.volumeLabel, form);
    c.startButton = std::make_unique<THIButton>();
    setUpStartButton(*c.startButton, form);
    c.stopButton = std::make_unique<THIButton>();
    setUpStopButton(*c.stopButton, form);
    c.titleEdit = std::make_unique<THIEdit>();
    setUpTitleEdit(*c.titleEdit, form);
    c.spectrumBox = std::make_unique<THIPaintBox>();
    setUpSpectrumBox(*c.spectrumBox, form);
    c.helpButton = std::make_unique<THIButton>();
    setUpHelpButton(*c.helpButton, form);
    c.clockLabel = std::make_unique<THILabel>();
    setUpClockLabel(*c.clockLabel, form);
    c.stationCombo = std::make_unique<THIComboBox>();
    setUpStationCombo(*c.stationCombo, form);
    c.searchButton = std::make_unique<THIButton>();
    setUpSearchButton(*c.searchButton, form);
    return c;
}
