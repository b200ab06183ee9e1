// Shows the main window with its ten controls as the program does and
// prints, one a line, what a fresh process at the desktop's dpi makes of
// it: the client area as the X server has it, each control's rectangle, the
// room each text has inside its control against the text's size in the
// control's font, and the size of a message box. The scaling test runs it
// once per Xft.dpi setting, since the dpi is read once a process.
//   client W H
//   control NAME X Y W H
//   text NAME ROOM_W ROOM_H TEXT_W TEXT_H   (StationItemN: the channel box's item N)
//   bitmap W H SCALE   (the spectrum box's drawing bitmap)
//   box W H
#include "gui_support.h"

#include "graph/dispatcher.h"
#include "platform/ui/message_box.h"
#include "window/layout.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Input_Choice.H>
#include <FL/fl_draw.H>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

int xwininfoField(const std::string& text, const std::string& name) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.find(name + ":") != std::string::npos)
            return std::stoi(line.substr(line.find(':') + 1));
    return -1;
}

void control(const char* name, THIWin& c) {
    Fl_Widget* w = c.widget();
    std::printf("control %s %d %d %d %d\n", name, w->x(), w->y(), w->w(), w->h());
}

// The text's size on one line in the font, against the room it has.
void text(const char* name, const std::string& s, Fl_Font font, int size, int roomW, int roomH) {
    fl_font(font, size);
    int tw = 0, th = 0;
    fl_measure(s.c_str(), tw, th, 0);
    std::printf("text %s %d %d %d %d\n", name, roomW, roomH, tw, th);
}

void caption(const char* name, THIButton& b) {
    Fl_Widget* w = b.widget();
    text(name, b.caption, w->labelfont(), w->labelsize(), w->w() - Fl::box_dw(w->box()),
         w->h() - Fl::box_dh(w->box()));
}

void label(const char* name, THILabel& l) {
    Fl_Widget* w = l.widget();
    text(name, l.caption(), w->labelfont(), w->labelsize(), w->w(), w->h());
}

// An input draws its text one pixel in from its frame.
void field(const char* name, Fl_Input* in, const std::string& s) {
    text(name, s, in->textfont(), in->textsize(), in->w() - Fl::box_dw(in->box()) - 1,
         in->h() - Fl::box_dh(in->box()));
}

void measureBox(void*) {
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
        if (w->modal() && w->shown()) {
            std::printf("box %d %d\n", w->w(), w->h());
            closeMessageBoxes();
            return;
        }
    Fl::repeat_timeout(0.05, measureBox);
}

} // namespace

int main() {
    if (!gui::waitForWindowManager())
        return 2;
    MainWindowControls c = buildMainWindowControls();
    c.finish();
    c.mainWindow->start();
    Fl_Double_Window* win = c.mainWindow->window();
    if (!gui::waitFor([&] { return win->shown() && win->visible(); }))
        return 3;
    gui::pump(0.1);
    const std::string info = gui::run("xwininfo -id " + std::to_string(gui::xid(win))).output;
    std::printf("client %d %d\n", xwininfoField(info, "Width"), xwininfoField(info, "Height"));

    control("VolumeBar", *c.volumeBar);
    control("VolumeLabel", *c.volumeLabel);
    control("StartButton", *c.startButton);
    control("StopButton", *c.stopButton);
    control("TitleEdit", *c.titleEdit);
    control("SpectrumBox", *c.spectrumBox);
    control("HelpButton", *c.helpButton);
    control("ClockLabel", *c.clockLabel);
    control("StationCombo", *c.stationCombo);
    control("SearchButton", *c.searchButton);

    // The spectrum's bitmap: the box's size on the screen, and the scale
    // its drawer works at.
    Bitmap& bitmap = c.spectrumBox->bitmap();
    std::printf("bitmap %d %d %.4f\n", bitmap.width(), bitmap.height(), bitmap.scale());

    caption("StartButton", *c.startButton);
    caption("StopButton", *c.stopButton);
    caption("HelpButton", *c.helpButton);
    caption("SearchButton", *c.searchButton);
    label("VolumeLabel", *c.volumeLabel);
    label("ClockLabel", *c.clockLabel);
    // The channel box as start-up leaves it: the first channel shown.
    TData first = TData::Str("0");
    c.stationCombo->select(first, 0);
    auto* combo = static_cast<Fl_Input_Choice*>(c.stationCombo->widget());
    field("StationCombo", combo->input(), c.stationCombo->fieldText());
    const std::vector<std::string>& items = c.stationCombo->itemTexts();
    for (size_t i = 0; i < items.size(); ++i)
        field(("StationItem" + std::to_string(i)).c_str(), combo->input(), items[i]);

    Fl::add_timeout(0.05, measureBox);
    showMessageBox("Радио VL\r\nПроверка", "Справка", BoxIcon::Information);
    Fl::remove_timeout(measureBox);
    std::fflush(stdout);
    disableDispatch();
    c = MainWindowControls();
    return 0;
}
