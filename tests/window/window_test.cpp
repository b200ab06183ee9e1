// The main window and its controls on a real X server with a window
// manager: places on screen, drawing, real mouse and keyboard input through
// xdotool, tooltips, the close steps.
#include <gtest/gtest.h>

#include "gui_support.h"

#include "graph/dispatcher.h"
#include "platform/ui/app.h"
#include "platform/ui/font.h"
#include "platform/ui/mailbox.h"
#include "platform/ui/message_box.h"
#include "platform/ui/timer.h"
#include "platform/ui/tooltip.h"
#include "window/layout.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Input_Choice.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Tooltip.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records what reaches it: "index:value" per call.
struct Recorder : Element {
    std::vector<std::string> log;
    void record(TData& v, uint16_t i) { log.push_back(std::to_string(i) + ":" + toStr(v)); }
    Link link(uint16_t i = 0) { return makeLink<&Recorder::record>(this, i); }
};

// Answers a data request with a fixed value and counts the requests.
struct Answer : Element {
    TData value;
    int asked = 0;
    void get(TData& v, uint16_t) {
        ++asked;
        v = value;
    }
    Link link() { return makeLink<&Answer::get>(this); }
};

// The window with its ten controls, started as the program starts it:
// dispatcher on, onCreate, then shown; waits until it is on screen.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gui::waitForWindowManager());
        gui::parkMouse();
        c = buildMainWindowControls();
        c.finish();
        c.mainWindow->start();
        ASSERT_TRUE(gui::waitFor([&] { return win()->shown() && win()->visible(); }));
        // Managed by the window manager and focused, so keys reach it.
        ASSERT_TRUE(gui::activate(win()));
    }
    void TearDown() override {
        disableDispatch();
        c = MainWindowControls();
        gui::pump(0.05);
    }

    Fl_Double_Window* win() { return c.mainWindow->window(); }
    gui::Point origin() { return gui::clientOrigin(win()); }
    // Screen coordinates of a point in the client area.
    std::string at(int x, int y) {
        gui::Point o = origin();
        return std::to_string(o.x + x) + " " + std::to_string(o.y + y);
    }
    // Presses once the window is the one under the pointer.
    void click(int x, int y, int button = 1) {
        gui::Point o = origin();
        if (!gui::pointAt(win(), o.x + x, o.y + y))
            ADD_FAILURE() << "the window never came under the pointer at " << x << "," << y;
        gui::run("xdotool click " + std::to_string(button));
    }
    void key(const std::string& keys) { gui::run("xdotool key --delay 30 " + keys); }

    MainWindowControls c;
};

// The window background, F0F0F0.
constexpr uint32_t Face = 0xF0F0F0;

// Paints the whole drawing bitmap in one colour when asked to draw.
struct Painter : Element {
    Link bitmapInput;
    Color color = 0x0000FF; // red
    int draws = 0;
    void draw(TData& v, uint16_t) {
        ++draws;
        if (auto* bmp = static_cast<Bitmap*>(readObject(v, bitmapInput, nullptr)))
            bmp->fill(color);
    }
    Link link() { return makeLink<&Painter::draw>(this); }
};

// How a control's edge is drawn: raised (light above and left, dark below
// and right), sunken (the other way round), or not judged.
enum class Look { Any, Raised, Sunken };

struct Place {
    const char* name;
    THIWin* control;
    int left, top, width, height; // width 0: sized to its text
    bool boxed;                   // draws its own edge
    Look look;
};

int brightness(uint32_t rgb) {
    return static_cast<int>(((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF));
}

TEST_F(MainWindowTest, OpensCentredWithFixedSizeAndEveryControlInItsPlace) {
    // The paint box shows whatever its drawer paints: make it red.
    Painter painter;
    painter.bitmapInput = makeLink<&THIPaintBox::image>(c.spectrumBox.get());
    c.spectrumBox->onDraw = painter.link();
    TData none;
    c.spectrumBox->refresh(none, 0);
    ASSERT_TRUE(gui::waitFor([&] { return painter.draws > 0; }));
    gui::pump(0.2);

    // Centred as a whole, with the frame the window manager reports for it
    // (the tests' openbox has a 42 px title bar, not the desktop's usual
    // 3/22/3, so an assumed frame would put the window 11 px too high): a
    // client area of
    // 344 x 196 inside a frame of left, right, top and bottom is at
    // ((1920 - 344 - l - r) / 2 + l, (1080 - 196 - t - b) / 2 + t).
    const std::string extents =
        gui::run("xprop -id " + std::to_string(gui::xid(win())) + " _NET_FRAME_EXTENTS").output;
    int l = -1, r = -1, t = -1, b = -1;
    ASSERT_EQ(std::sscanf(extents.c_str(), "_NET_FRAME_EXTENTS(CARDINAL) = %d, %d, %d, %d", &l,
                          &r, &t, &b),
              4)
        << extents;
    EXPECT_GT(t, 0) << "openbox gives the window a title bar";
    const gui::Point want{(1920 - 344 - l - r) / 2 + l, (1080 - 196 - t - b) / 2 + t};
    gui::Point o = origin();
    EXPECT_TRUE(gui::waitFor([&] {
        o = origin();
        return o.x == want.x && o.y == want.y;
    })) << "at " << o.x << "," << o.y << ", not " << want.x << "," << want.y << " (frame " << l
        << "/" << r << "/" << t << "/" << b << ")";
    EXPECT_EQ(win()->w(), 344);
    EXPECT_EQ(win()->h(), 196);
    EXPECT_STREQ(win()->label(), "Радио VL");

    // Not resizable, no maximise; minimise and close kept.
    std::string actions =
        gui::run("xprop -id " + std::to_string(gui::xid(win())) + " _NET_WM_ALLOWED_ACTIONS")
            .output;
    EXPECT_EQ(actions.find("_NET_WM_ACTION_RESIZE"), std::string::npos) << actions;
    EXPECT_EQ(actions.find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos) << actions;
    EXPECT_NE(actions.find("_NET_WM_ACTION_MINIMIZE"), std::string::npos) << actions;
    EXPECT_NE(actions.find("_NET_WM_ACTION_CLOSE"), std::string::npos) << actions;

    std::vector<Place> places = {
        {"VolumeBar", c.volumeBar.get(), 15, 10, 290, 20, true, Look::Raised},
        {"VolumeLabel", c.volumeLabel.get(), 315, 14, 0, 0, false, Look::Any},
        {"StartButton", c.startButton.get(), 10, 35, 90, 20, true, Look::Raised},
        {"StopButton", c.stopButton.get(), 10, 60, 90, 20, true, Look::Raised},
        {"TitleEdit", c.titleEdit.get(), 10, 165, 280, 20, true, Look::Sunken},
        {"SpectrumBox", c.spectrumBox.get(), 110, 40, 225, 120, true, Look::Any},
        {"HelpButton", c.helpButton.get(), 10, 85, 90, 20, true, Look::Raised},
        {"ClockLabel", c.clockLabel.get(), 295, 165, 0, 0, false, Look::Any},
        {"StationCombo", c.stationCombo.get(), 10, 140, 90, 21, true, Look::Sunken},
        {"SearchButton", c.searchButton.get(), 10, 110, 90, 20, true, Look::Raised},
    };
    // Focus marks would change pixels: take the focus off the controls.
    Fl::focus(win());
    win()->redraw();
    gui::pump(0.2);
    gui::Screenshot shot = gui::grab();
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        Fl_Widget* w = p.control->widget();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->x(), p.left);
        EXPECT_EQ(w->y(), p.top);
        if (p.width) {
            EXPECT_EQ(w->w(), p.width);
            EXPECT_EQ(w->h(), p.height);
        }
        // Inside the client area.
        EXPECT_GE(w->x(), 0);
        EXPECT_GE(w->y(), 0);
        EXPECT_LE(w->x() + w->w(), 344);
        EXPECT_LE(w->y() + w->h(), 196);
        // Drawn exactly there: the ring of pixels just outside is plain
        // background, and the control's own area is not.
        int x0 = o.x + w->x(), y0 = o.y + w->y(), x1 = x0 + w->w(), y1 = y0 + w->h();
        for (int x = x0 - 1; x <= x1; ++x) {
            EXPECT_EQ(shot.at(x, y0 - 1), Face) << "above at x " << x - o.x;
            EXPECT_EQ(shot.at(x, y1), Face) << "below at x " << x - o.x;
        }
        for (int y = y0; y < y1; ++y) {
            EXPECT_EQ(shot.at(x0 - 1, y), Face) << "left at y " << y - o.y;
            EXPECT_EQ(shot.at(x1, y), Face) << "right at y " << y - o.y;
        }
        int inked = 0, edge = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                bool differs = shot.at(x, y) != Face;
                inked += differs;
                if (differs && (x == x0 || y == y0 || x == x1 - 1 || y == y1 - 1))
                    ++edge;
            }
        EXPECT_GT(inked, 10);
        if (p.boxed) {
            EXPECT_GT(edge, (w->w() + w->h()) / 2) << "its edge is where the table puts it";
        }
        // Its standard 3-D edge, not a flat line: the top and left edges
        // against the bottom and right ones, near the left end (the slider's
        // arrow) and at half height.
        if (p.look != Look::Any) {
            int x = x0 + std::min(w->w(), w->h()) / 2, y = (y0 + y1) / 2;
            int topLeft = brightness(shot.at(x, y0)) + brightness(shot.at(x0, y));
            int bottomRight = brightness(shot.at(x, y1 - 1)) + brightness(shot.at(x1 - 1, y));
            if (p.look == Look::Raised)
                EXPECT_GT(topLeft, bottomRight) << "a raised edge";
            else
                EXPECT_LT(topLeft, bottomRight) << "a sunken edge";
        }
    }
    // The paint box shows its bitmap, red, over its whole area.
    EXPECT_EQ(shot.at(o.x + 110, o.y + 40), 0xFF0000u);
    EXPECT_EQ(shot.at(o.x + 334, o.y + 159), 0xFF0000u);
    // Texts in the table's font: the clock stays well inside the window.
    EXPECT_LE(c.clockLabel->widget()->x() + c.clockLabel->widget()->w(), 344 - 2);
    if (HasFailure())
        shot.savePpm(::testing::TempDir() + "layout.ppm");
}

TEST_F(MainWindowTest, TooltipsComeFromTheHintsAndHideAfterTheirTime) {
    struct Hint {
        THIWin* control;
        const char* text; // nullptr: no tip
    };
    for (const Hint& h :
         std::vector<Hint>{{c.volumeBar.get(), "Установка уровня громкости"},
                           {c.volumeLabel.get(), nullptr},
                           {c.startButton.get(), "Запускает поток"},
                           {c.stopButton.get(), "Останавливает поток"},
                           {c.titleEdit.get(), nullptr},
                           {c.spectrumBox.get(), nullptr},
                           {c.helpButton.get(), "Справка"},
                           {c.clockLabel.get(), "Текущее время"},
                           {c.stationCombo.get(), nullptr},
                           {c.searchButton.get(), "Ищет песню по названию в интернете"}}) {
        const char* tip = h.control->widget()->tooltip();
        if (h.text) {
            EXPECT_STREQ(tip, h.text);
        } else {
            EXPECT_EQ(tip, nullptr);
        }
    }

    auto tipWindow = []() -> Fl_Window* {
        for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
            if (w->tooltip_window() && w->visible())
                return w;
        return nullptr;
    };
    gui::run("xdotool mousemove --sync " + at(55, 45));
    ASSERT_TRUE(gui::waitFor([&] { return tipWindow() != nullptr; }));
    gui::settle();
    Fl_Window* tw = tipWindow();
    ASSERT_NE(tw, nullptr);
    // The tip's display time started with the tip.
    const TooltipAutoHide shown = tooltipAutoHide();
    EXPECT_TRUE(shown.running);
    EXPECT_EQ(shown.startedMs, 5000);
    // Its size is that of the text "Запускает поток" in the tip font
    // (Liberation Sans, 11 px) with FLTK's 3 px margins.
    fl_font(Fl_Tooltip::font(), Fl_Tooltip::size());
    int textW = 0, textH = 0;
    fl_measure("Запускает поток", textW, textH, 0);
    EXPECT_NEAR(tw->w(), textW + 6, 2);
    EXPECT_EQ(Fl_Tooltip::size(), 11);
    gui::Screenshot shot = gui::grab();
    int background = 0, ink = 0;
    for (int y = tw->y() + 1; y < tw->y() + tw->h() - 1; ++y)
        for (int x = tw->x() + 1; x < tw->x() + tw->w() - 1; ++x) {
            uint32_t px = shot.at(x, y);
            background += px == 0xFFFFE1;
            ink += (px >> 16) < 0x80;
        }
    EXPECT_GT(background, tw->w() * tw->h() / 2);
    EXPECT_GT(ink, textW); // the text is drawn on it

    // It is hidden by its display-time timer running out, and by nothing
    // before that: at the first turn of the loop that finds it gone, the
    // timer has just hidden it.
    int hidesWhenGone = -1;
    ASSERT_TRUE(gui::waitFor(
        [&] {
            if (tipWindow())
                return false;
            hidesWhenGone = tooltipAutoHide().hides;
            return true;
        },
        30));
    EXPECT_EQ(hidesWhenGone, shown.hides + 1) << "hidden before its display time ran out";
    EXPECT_FALSE(tooltipAutoHide().running);
    // It does not come back while the mouse stays: once the move has been
    // handled, no tip is up and the button is still FLTK's tip target, so
    // FLTK starts no new delay for it.
    gui::run("xdotool mousemove --sync " + at(57, 46));
    gui::settle();
    EXPECT_EQ(Fl::event_x_root(), origin().x + 57);
    EXPECT_EQ(tipWindow(), nullptr);
    EXPECT_EQ(Fl_Tooltip::current(), c.startButton->widget());
    // Another control's tip shows again.
    gui::run("xdotool mousemove --sync " + at(55, 70));
    EXPECT_TRUE(gui::waitFor([&] { return tipWindow() != nullptr; }));
}

TEST_F(MainWindowTest, EscapeDoesNotCloseButAltF4RunsTheCloseSteps) {
    Recorder rec;
    Answer guard; // answers 0: the close goes ahead
    guard.value = TData::Int(0);
    c.mainWindow->onClose = rec.link(7);
    c.mainWindow->closeGuard = guard.link();
    c.startButton->onClick = rec.link(1);

    c.startButton->widget()->take_focus();
    // Escape, then Space on the focused button: once the click arrived,
    // the Escape before it has been handled too.
    key("Escape space");
    ASSERT_TRUE(gui::waitFor([&] { return !rec.log.empty(); }));
    EXPECT_EQ(rec.log, std::vector<std::string>{"1:"});
    EXPECT_TRUE(win()->shown());
    EXPECT_EQ(guard.asked, 0);

    key("alt+F4");
    ASSERT_TRUE(gui::waitFor([&] { return !win()->shown(); }));
    EXPECT_EQ(guard.asked, 1);
    EXPECT_EQ(rec.log, (std::vector<std::string>{"1:", "7:"}));
    EXPECT_FALSE(dispatchEnabled());
}

TEST_F(MainWindowTest, AGuardThatAnswersNonZeroRefusesTheClose) {
    Recorder rec;
    Answer guard;
    guard.value = TData::Int(1);
    c.mainWindow->onClose = rec.link();
    c.mainWindow->closeGuard = guard.link();
    EXPECT_FALSE(c.mainWindow->closeByUser());
    EXPECT_TRUE(win()->shown());
    EXPECT_TRUE(dispatchEnabled());
    EXPECT_TRUE(rec.log.empty());
}

TEST_F(MainWindowTest, TabAndShiftTabMoveThroughTheControlsInCreationOrder) {
    std::vector<Fl_Widget*> expected = {c.volumeBar->widget(),   c.startButton->widget(),
                                        c.stopButton->widget(),  c.titleEdit->widget(),
                                        c.helpButton->widget(),  c.stationCombo->focusWidget(),
                                        c.searchButton->widget()};
    c.volumeBar->widget()->take_focus();
    std::vector<Fl_Widget*> seen = {Fl::focus()};
    for (size_t i = 1; i <= expected.size(); ++i) {
        Fl_Widget* before = Fl::focus();
        key("Tab");
        ASSERT_TRUE(gui::waitFor([&] { return Fl::focus() != before; })) << "step " << i;
        seen.push_back(Fl::focus());
    }
    std::vector<Fl_Widget*> cycle = expected;
    cycle.push_back(expected.front()); // wraps around
    EXPECT_EQ(seen, cycle);

    Fl_Widget* before = Fl::focus();
    key("shift+Tab");
    ASSERT_TRUE(gui::waitFor([&] { return Fl::focus() != before; }));
    EXPECT_EQ(Fl::focus(), c.searchButton->widget());
}

TEST_F(MainWindowTest, ButtonsClickWithMouseAndSpaceButNotEnter) {
    Recorder rec;
    c.startButton->onClick = rec.link(1);
    c.stopButton->onClick = rec.link(2);
    click(55, 70); // StopButton
    ASSERT_TRUE(gui::waitFor([&] { return rec.log.size() == 1; }));
    c.startButton->widget()->take_focus();
    key("Return space"); // Enter presses nothing; Space presses the focused button
    gui::settle();
    EXPECT_EQ(rec.log, (std::vector<std::string>{"2:", "1:"}));
    EXPECT_EQ(Fl::focus(), c.startButton->widget());
}

// What the desktop's remote control relies on: press() is a click (the
// same onClick, and only when a hand could click), and each control tells
// its watcher what changed.
TEST_F(MainWindowTest, PressIsAClickAndWatchersHearEachChange) {
    Recorder rec;
    c.startButton->onClick = rec.link(1);
    std::vector<std::string> heard;
    auto watch = [&](const char* name) {
        return [&heard, name](ControlChange change) {
            heard.push_back(std::string(name) + (change == ControlChange::Pressed ? "+" : "="));
        };
    };
    c.startButton->setWatcher(watch("start"));
    c.titleEdit->setWatcher(watch("title"));
    c.stationCombo->setWatcher(watch("combo"));
    c.volumeBar->setWatcher(watch("volume"));

    click(50, 45); // StartButton, by hand
    ASSERT_TRUE(gui::waitFor([&] { return rec.log.size() == 1; }));
    c.startButton->press();
    EXPECT_EQ(rec.log, (std::vector<std::string>{"1:", "1:"}));
    c.startButton->widget()->deactivate(); // no hand can click it now
    c.startButton->press();
    c.startButton->widget()->activate();
    c.startButton->widget()->hide();
    c.startButton->press();
    EXPECT_EQ(rec.log.size(), 2u);
    EXPECT_EQ(heard, (std::vector<std::string>{"start+", "start+"}));

    heard.clear();
    c.titleEdit->showText("Song");
    TData zero = TData::Int(0);
    c.stationCombo->select(zero, 6);
    c.stationCombo->picked(2);
    TData fifty = TData::Int(50);
    c.volumeBar->setPosition(fifty, 0);
    c.volumeBar->notify(ScrollCode::LineLess);
    EXPECT_EQ(heard,
              (std::vector<std::string>{"title=", "combo=", "combo+", "volume=", "volume="}));
    EXPECT_EQ(c.titleEdit->currentText(), "Song");
    EXPECT_EQ(c.stationCombo->currentIndex(), 2);
    EXPECT_EQ(c.volumeBar->currentPosition(), 49);

    // No watcher: nothing is called.
    c.titleEdit->setWatcher(nullptr);
    heard.clear();
    c.titleEdit->showText("Other");
    EXPECT_TRUE(heard.empty());
}

TEST_F(MainWindowTest, LabelSizesItselfToItsTextAndKeepsItsLeftEdge) {
    Fl_Widget* w = c.volumeLabel->widget();
    Answer text;
    c.volumeLabel->textInput = text.link();
    auto measure = [&](const char* s) {
        fl_font(w->labelfont(), w->labelsize());
        int tw = 0, th = 0;
        fl_measure(s, tw, th, 0);
        return std::pair<int, int>(tw + 1, th + 1);
    };
    EXPECT_EQ(c.volumeLabel->caption(), "100");
    EXPECT_EQ(std::make_pair(w->w(), w->h()), measure("100"));

    // The linked input wins over the value the call carries.
    text.value = TData::Int(7);
    TData carried = TData::Str("ignored");
    c.volumeLabel->setText(carried, 0);
    EXPECT_EQ(c.volumeLabel->caption(), "7");
    EXPECT_EQ(std::make_pair(w->w(), w->h()), measure("7"));
    EXPECT_EQ(w->x(), 315);
    EXPECT_EQ(w->y(), 14);

    // Shrinking leaves no old pixels behind; "&" shows as itself. The strip
    // the short text leaves free holds ink once the long text is on screen,
    // so the check after the shrink can fail.
    gui::Point o = origin();
    const int narrow = measure("0").first;
    auto inkRightOfNarrow = [&](int wide) {
        gui::Screenshot shot = gui::grab();
        int ink = 0;
        for (int x = 315 + narrow; x < std::min(315 + wide, 344); ++x)
            for (int y = 14; y < 14 + w->h(); ++y)
                ink += shot.at(o.x + x, o.y + y) != Face;
        return ink;
    };
    text.value = TData::Str("A&B 1000");
    c.volumeLabel->setText(carried, 0);
    gui::settle();
    const int wide = w->w();
    ASSERT_GT(inkRightOfNarrow(wide), 0);
    text.value = TData::Str("0");
    c.volumeLabel->setText(carried, 0);
    gui::settle();
    EXPECT_EQ(w->w(), narrow);
    EXPECT_EQ(inkRightOfNarrow(wide), 0);
    EXPECT_EQ(measure("A&B").first, measure("A").first + measure("&B").first - 1);
}

// The scroll bar's notifications as a table: from a start position, one
// notification, the position that follows and is sent.
TEST_F(MainWindowTest, SliderNotificationsMoveTheThumbWithinItsRange) {
    struct Case {
        int start;
        ScrollCode code;
        int track;
        int expected;
    };
    const Case cases[] = {
        {50, ScrollCode::LineLess, 0, 49},    {50, ScrollCode::LineMore, 0, 51},
        {50, ScrollCode::PageLess, 0, 40},    {50, ScrollCode::PageMore, 0, 60},
        {95, ScrollCode::PageMore, 0, 100},   {5, ScrollCode::PageLess, 0, 0},
        {0, ScrollCode::LineLess, 0, 0},      {100, ScrollCode::LineMore, 0, 100},
        {50, ScrollCode::ThumbTrack, 37, 37}, {50, ScrollCode::ThumbPosition, 37, 37},
        {50, ScrollCode::EndScroll, 0, 50},   {50, ScrollCode::Top, 0, 49},
        {50, ScrollCode::Bottom, 0, 51},      {50, ScrollCode::ThumbTrack, 250, 100},
    };
    Recorder rec;
    c.volumeBar->onPosition = rec.link();
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.start << " code " << int(k.code));
        TData start = TData::Int(k.start);
        c.volumeBar->setPosition(start, 0);
        rec.log.clear();
        c.volumeBar->notify(k.code, k.track);
        EXPECT_EQ(rec.log, std::vector<std::string>{"0:" + std::to_string(k.expected)});
        TData asked;
        c.volumeBar->position(asked, 0);
        EXPECT_EQ(toInt(asked), k.expected);
    }
}

TEST_F(MainWindowTest, SliderSetPositionFiresNothingAndKeepsTheRange) {
    Recorder rec;
    c.volumeBar->onPosition = rec.link();
    for (auto [carried, expected] : std::vector<std::pair<TData, int>>{{TData::Str("100"), 100},
                                                                       {TData::Int(30), 30},
                                                                       {TData::Int(150), 100},
                                                                       {TData::Int(-5), 0},
                                                                       {TData::Str("abc"), 0}}) {
        c.volumeBar->setPosition(carried, 0);
        EXPECT_EQ(c.volumeBar->currentPosition(), expected);
    }
    gui::settle();
    EXPECT_TRUE(rec.log.empty());
}

TEST_F(MainWindowTest, SliderFollowsRealKeysAndMouse) {
    Recorder rec;
    c.volumeBar->onPosition = rec.link();
    TData fifty = TData::Int(50);
    c.volumeBar->setPosition(fifty, 0);
    c.volumeBar->widget()->take_focus();

    // Each key: its step on key-down, the end of scroll (same position) on key-up.
    key("Left");
    ASSERT_TRUE(gui::waitFor([&] { return rec.log.size() == 2; }));
    key("Prior");
    ASSERT_TRUE(gui::waitFor([&] { return rec.log.size() == 4; }));
    key("Next");
    ASSERT_TRUE(gui::waitFor([&] { return rec.log.size() == 6; }));
    key("End");
    ASSERT_TRUE(gui::waitFor([&] { return rec.log.size() == 8; }));
    key("Up");
    ASSERT_TRUE(gui::waitFor([&] { return rec.log.size() == 10; }));
    EXPECT_EQ(rec.log, (std::vector<std::string>{"0:49", "0:49", "0:39", "0:39", "0:49", "0:49",
                                                 "0:50", "0:50", "0:49", "0:49"}));

    // A click on the left arrow: one line step, then the end of scroll.
    rec.log.clear();
    click(15 + 10, 20);
    ASSERT_TRUE(gui::waitFor([&] { return rec.log.size() >= 2; }));
    EXPECT_EQ(rec.log, (std::vector<std::string>{"0:48", "0:48"}));

    // A click in the trough right of the thumb: one page step.
    rec.log.clear();
    click(15 + 290 - 20 - 5, 20);
    ASSERT_TRUE(gui::waitFor([&] { return rec.log.size() >= 2; }));
    EXPECT_EQ(rec.log, (std::vector<std::string>{"0:58", "0:58"}));

    // Dragging the thumb to the left end: track events while it moves, then
    // the released thumb and the end of scroll with the same position.
    TData start = TData::Int(50);
    c.volumeBar->setPosition(start, 0);
    rec.log.clear();
    gui::Point o = origin();
    int thumbX = 15 + 20 + (290 - 40 - 22) / 2 + 11; // about the thumb's middle at 50
    gui::run("xdotool mousemove --sync " + std::to_string(o.x + thumbX) + " " +
             std::to_string(o.y + 20) + " mousedown 1 mousemove --sync " +
             std::to_string(o.x + thumbX - 40) + " " + std::to_string(o.y + 20) +
             " mousemove --sync " + std::to_string(o.x + 5) + " " + std::to_string(o.y + 20) +
             " mouseup 1");
    // The release and the end of scroll repeat the last track position. A
    // loaded X server may fold the last leg of the move into the release,
    // so the drag is judged by that rule, not by where the pointer ended.
    auto settled = [&] {
        size_t n = rec.log.size();
        return n >= 3 && rec.log[n - 1] == rec.log[n - 2] && rec.log[n - 2] == rec.log[n - 3];
    };
    ASSERT_TRUE(gui::waitFor(settled)) << ::testing::PrintToString(rec.log);
    size_t n = rec.log.size();
    EXPECT_EQ(rec.log[n - 1], "0:" + std::to_string(c.volumeBar->currentPosition()));
    EXPECT_LT(c.volumeBar->currentPosition(), 50) << "the thumb followed the drag to the left";
}

TEST_F(MainWindowTest, ComboSelectFiresNothingWhileARealPickFiresTheIndex) {
    THIComboBox& combo = *c.stationCombo;
    Recorder rec;
    combo.onSelChange = rec.link();
    EXPECT_EQ(combo.fieldText(), "Радиостанции");
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.itemTexts(),
              (std::vector<std::string>{"Основной", "БЕЗ ведущих", "Trance", "Rock"}));

    TData zero = TData::Str("0");
    combo.select(zero, 6);
    EXPECT_EQ(combo.fieldText(), "Основной");
    EXPECT_EQ(combo.currentIndex(), 0);
    TData seven = TData::Str("7");
    combo.select(seven, 6);
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.fieldText(), "");
    TData minusOne = TData::Int(-1);
    combo.select(minusOne, 6);
    EXPECT_EQ(combo.currentIndex(), -1);
    combo.select(zero, 6);

    // A real pick: open the list with the button, click "Rock", the last
    // of the four items.
    {
        gui::PopupClicker pick(0.5, 7.0 / 8.0);
        click(10 + 90 - 8, 150);
        ASSERT_TRUE(pick.clicked());
    }
    // Fired through the loop, not inside the pick; select fired nothing.
    ASSERT_TRUE(gui::waitFor([&] { return !rec.log.empty(); }));
    EXPECT_EQ(rec.log, std::vector<std::string>{"0:3"});
    EXPECT_EQ(combo.fieldText(), "Rock");
    EXPECT_EQ(combo.currentIndex(), 3);

    // Keyboard: Up in the field picks the item above.
    rec.log.clear();
    combo.focusWidget()->take_focus();
    key("Up");
    ASSERT_TRUE(gui::waitFor([&] { return !rec.log.empty(); }));
    EXPECT_EQ(rec.log, std::vector<std::string>{"0:2"});
    EXPECT_EQ(combo.fieldText(), "Trance");

    // Typing changes the text and nothing else.
    rec.log.clear();
    Recorder typed;
    combo.onChange = typed.link();
    gui::run("xdotool key End type --delay 30 xy");
    gui::settle();
    EXPECT_EQ(typed.log.size(), 2u);
    EXPECT_EQ(combo.fieldText(), "Trancexy");
    EXPECT_TRUE(rec.log.empty());
    EXPECT_EQ(combo.currentIndex(), 2);
}

// The list drops down below the box, by Alt+Down, F4 or a press on the
// button, with the shown channel highlighted: the arrows start from it, and
// Return takes the highlighted item (the shown one again counts as a pick).
TEST_F(MainWindowTest, TheChannelListDropsDownWithTheShownChannelHighlighted) {
    THIComboBox& combo = *c.stationCombo;
    Recorder rec;
    combo.onSelChange = rec.link();
    TData one = TData::Str("1");
    combo.select(one, 6);
    const gui::Point o = origin();
    const struct {
        const char* opener; // keys, or empty for a press on the drop button
        const char* inList;
        const char* picked;
    } cases[] = {
        {"alt+Down", "Down Return", "0:2"}, // from 1 to 2
        {"F4", "Up Up Return", "0:0"},      // from 2 to 0
        {"", "Return", "0:0"},              // the shown one again
        {"alt+Down", "Escape", nullptr},    // nothing picked
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(std::string(t.opener) + " then " + t.inList);
        rec.log.clear();
        combo.focusWidget()->take_focus();
        gui::PopupClicker list(gui::PopupClicker::Menu{}, t.inList);
        if (*t.opener)
            key(t.opener);
        else
            click(10 + 90 - 8, 150);
        ASSERT_TRUE(list.clicked());
        // Right below the box, its left edge at the box's.
        const gui::PopupClicker::Rect r = list.popup();
        EXPECT_EQ(r.x, o.x + 10);
        EXPECT_EQ(r.y, o.y + 140 + 21);
        if (t.picked) {
            ASSERT_TRUE(gui::waitFor([&] { return !rec.log.empty(); }));
            EXPECT_EQ(rec.log, std::vector<std::string>{t.picked});
        } else {
            gui::pump(0.2);
            EXPECT_TRUE(rec.log.empty());
        }
        EXPECT_EQ(Fl::focus(), combo.focusWidget()) << "the keys work in the field after";
    }
}

// Each control that Tab reaches shows that it has the focus: its pixels
// with the focus differ from those without (a dotted box on the buttons
// and on the slider's thumb, the selected text or the caret in the boxes).
TEST_F(MainWindowTest, EveryControlThatTakesTheFocusShowsIt) {
    struct Focused {
        const char* name;
        THIWin* control;
    };
    const Focused order[] = {
        {"VolumeBar", c.volumeBar.get()},   {"StartButton", c.startButton.get()},
        {"StopButton", c.stopButton.get()}, {"TitleEdit", c.titleEdit.get()},
        {"HelpButton", c.helpButton.get()}, {"StationCombo", c.stationCombo.get()},
        {"SearchButton", c.searchButton.get()},
    };
    TData zero = TData::Str("0");
    c.stationCombo->select(zero, 6);
    const gui::Point o = origin();
    auto unfocused = [&] {
        Fl::focus(win());
        win()->redraw();
        gui::pump(0.2);
        return gui::grab();
    };
    // Pixels of the control that differ from the shot without the focus.
    auto differing = [&](const gui::Screenshot& without, Fl_Widget* w) {
        gui::pump(0.1);
        const gui::Screenshot with = gui::grab();
        int n = 0;
        for (int y = o.y + w->y(); y < o.y + w->y() + w->h(); ++y)
            for (int x = o.x + w->x(); x < o.x + w->x() + w->w(); ++x)
                n += with.at(x, y) != without.at(x, y);
        return n;
    };

    // The title box before the first title: empty, nothing to select.
    const gui::Screenshot empty = unfocused();
    c.titleEdit->widget()->take_focus();
    EXPECT_GT(differing(empty, c.titleEdit->widget()), 20) << "the empty title box";

    c.titleEdit->showText("Artist - Song");
    const gui::Screenshot without = unfocused();
    c.volumeBar->focusWidget()->take_focus();
    for (size_t i = 0; i < std::size(order); ++i) {
        SCOPED_TRACE(order[i].name);
        if (i > 0) {
            Fl_Widget* before = Fl::focus();
            key("Tab"); // as a hand moves it: the boxes select their text
            ASSERT_TRUE(gui::waitFor([&] { return Fl::focus() != before; }));
        }
        ASSERT_EQ(Fl::focus(), order[i].control->focusWidget());
        EXPECT_GT(differing(without, order[i].control->widget()), 20) << "no sign of the focus";
    }
}

// Opens the about box, as Help does, from inside the click's own handling.
struct BoxOpener : Element {
    int answers = 0;
    void open(TData&, uint16_t) {
        answers += showMessageBox("Справка", "Справка", BoxIcon::Information);
    }
    Link link() { return makeLink<&BoxOpener::open>(this); }
};

// The notices of a library thread as the GUI thread serves them.
std::vector<uint32_t> g_served;
void recordNotice(uint32_t n, uint32_t) {
    g_served.push_back(n);
}

// A press on the channel box is taken whatever the loop did just before: a
// library thread posting to the mailbox all the while, both cores kept busy,
// a 33 ms timer ticking, the about box opened from a click and closed by a
// key while wake-ups were pending. A loop that sleeps in a read of a drained
// wake-up pipe, a lost wake-up or a grab left behind would hold the press
// until some later event: a rescuer makes one late post after 20 s if the
// pick has not come by then, and the test fails if it had to.
TEST_F(MainWindowTest, APressOnTheChannelBoxIsTakenAfterABoxAmidAFloodOfNotices) {
    THIComboBox& combo = *c.stationCombo;
    Recorder picks;
    combo.onSelChange = picks.link();
    BoxOpener opener;
    c.helpButton->onClick = opener.link();
    g_served.clear();
    constexpr uint32_t kNotice = 0x7E57;
    constexpr uint32_t kRescue = 0xFFFFFFFFu;
    mailboxSetHandler(kNotice, recordNotice);

    // Stopped and joined however the test ends.
    struct Load {
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        ~Load() {
            stop = true;
            for (auto& t : threads)
                t.join();
        }
    } load;
    std::atomic<bool>& stop = load.stop;
    std::vector<std::thread>& threads = load.threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&] {
            volatile unsigned spin = 0;
            while (!stop)
                spin = spin + 1;
        });
    threads.emplace_back([&] {
        for (uint32_t n = 0; !stop; ++n) {
            mailboxPost(kNotice, n, 0);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    PlatformTimer frames([] {});
    frames.start(33);

    bool rescued = false;
    std::vector<std::string> expected;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Return closes the box once it has the keyboard.
        std::thread closer([] {
            (void)!std::system(
                "for i in $(seq 1 1200); do "
                "[ \"$(xdotool getwindowfocus getwindowname)\" = Справка ] && break; "
                "sleep 0.05; done; xdotool key Return");
        });
        click(10 + 45, 85 + 10); // Help: the box opens and closes in the loop
        // Served meanwhile: the press may reach the loop only after the
        // click has returned (the window manager replays a press it held).
        EXPECT_TRUE(gui::waitFor([&] { return opener.answers == round + 1; }, 90))
            << "the box did not open and close";
        closer.join();
        EXPECT_TRUE(gui::waitFor([] { return Fl::modal() == nullptr && Fl::grab() == nullptr; }));

        std::mutex lock;
        std::condition_variable picked;
        bool done = false;
        std::thread rescuer([&] {
            std::unique_lock<std::mutex> guard(lock);
            if (!picked.wait_for(guard, std::chrono::seconds(20), [&] { return done; })) {
                rescued = true;
                mailboxPost(kNotice, kRescue, 0);
            }
        });
        {
            gui::PopupClicker pick(0.5, (2 * round + 1) / 8.0);
            click(10 + 90 - 8, 150);
            EXPECT_TRUE(pick.clicked());
        }
        expected.push_back("0:" + std::to_string(round));
        EXPECT_TRUE(gui::waitFor([&] { return picks.log.size() == expected.size(); }, 60));
        {
            std::lock_guard<std::mutex> guard(lock);
            done = true;
        }
        picked.notify_all();
        rescuer.join();
    }
    stop = true;
    for (auto& t : threads)
        t.join();
    threads.clear();
    frames.stop();
    gui::settle();
    mailboxServe();
    mailboxSetHandler(kNotice, nullptr);

    EXPECT_EQ(picks.log, expected);
    EXPECT_FALSE(rescued) << "a press waited for a later wake-up of the loop";
    // Every notice was served, once and in the order posted.
    ASSERT_FALSE(g_served.empty());
    std::vector<uint32_t> inOrder;
    for (uint32_t n : g_served)
        if (n != kRescue)
            inOrder.push_back(n);
    for (size_t i = 0; i < inOrder.size(); ++i)
        ASSERT_EQ(inOrder[i], i) << "notice " << i << " served out of order or lost";
}

void closeOnceABoxWaits(void* form) {
    if (Fl::modal())
        static_cast<THIMainForm*>(form)->closeBySystem();
    else
        Fl::repeat_timeout(0.02, closeOnceABoxWaits, form);
}

// The system's close (a signal, a logout) runs the close steps without
// asking the guard, and ends a box that waits: the box's caller gets its
// answer, the loop it ran inside can end.
TEST_F(MainWindowTest, TheSystemsCloseSkipsTheGuardAndEndsAnOpenBox) {
    Recorder rec;
    Answer guard;
    guard.value = TData::Int(1); // a close by the user would be refused
    c.mainWindow->onClose = rec.link(7);
    c.mainWindow->closeGuard = guard.link();
    BoxOpener opener;
    c.helpButton->onClick = opener.link();
    // Served by the box's own loop once it runs.
    Fl::add_timeout(0.0, closeOnceABoxWaits, c.mainWindow.get());
    click(10 + 45, 85 + 10);
    ASSERT_TRUE(gui::waitFor([&] { return opener.answers == 1; }));
    EXPECT_FALSE(win()->shown());
    EXPECT_EQ(guard.asked, 0);
    EXPECT_EQ(rec.log, std::vector<std::string>{"7:"});
    EXPECT_FALSE(dispatchEnabled());
}

TEST_F(MainWindowTest, TitleEditIsReadOnlyAndAClickSelectsAll) {
    THIEdit& edit = *c.titleEdit;
    // onMouseDown linked to its own selectAll, as the schema does.
    edit.onMouseDown = makeLink<&THIEdit::selectAll>(&edit, 3);
    TData title = TData::Str("Артист - Песня");
    edit.setText(title, 0);
    TData asked;
    edit.text(asked, 0);
    EXPECT_TRUE(asked.is(DataKind::Str));
    EXPECT_EQ(asked.strValue, "Артист - Песня");

    auto* input = static_cast<Fl_Input*>(edit.widget());
    click(100, 175);
    ASSERT_TRUE(gui::waitFor([&] { return Fl::focus() == input; }));
    gui::settle(); // the release too
    EXPECT_EQ(std::min(input->position(), input->mark()), 0);
    EXPECT_EQ(std::max(input->position(), input->mark()), input->size());

    gui::run("xdotool type --delay 30 xyz");
    gui::run("xdotool key BackSpace Delete");
    gui::settle();
    edit.text(asked, 0);
    EXPECT_EQ(asked.strValue, "Артист - Песня");

    // setText keeps the caret where the selection started, nothing selected,
    // counted in characters and limited to the new text.
    input->position(4, 8); // after "Ар" (2 characters, 4 bytes)
    TData longer = TData::Str("Ёжик в тумане");
    edit.setText(longer, 0);
    EXPECT_EQ(input->position(), input->mark());
    EXPECT_EQ(input->position(), 4); // after "Ёж"
    input->position(14, 14);
    TData shorter = TData::Str("ab");
    edit.setText(shorter, 0);
    EXPECT_EQ(input->position(), 2);
}

TEST_F(MainWindowTest, RightClickOnTheTitleSelectsAllAndOffersCopy) {
    THIEdit& edit = *c.titleEdit;
    edit.onMouseDown = makeLink<&THIEdit::selectAll>(&edit, 3);
    TData title = TData::Str("Artist - Song");
    edit.setText(title, 0);
    auto* input = static_cast<Fl_Input*>(edit.widget());
    {
        // The menu opens right after the press; read the selection then.
        gui::PopupClicker copy(0.5, 0.5);
        click(60, 175, 3);
        ASSERT_TRUE(copy.clicked());
    }
    EXPECT_EQ(std::min(input->position(), input->mark()), 0);
    EXPECT_EQ(std::max(input->position(), input->mark()), input->size());
    EXPECT_TRUE(gui::waitFor(
        [&] { return gui::run("xclip -o -selection clipboard").output == "Artist - Song"; }));
}

TEST_F(MainWindowTest, PaintBoxDrawsThroughItsBitmapAndSkipsUnchangedCopies) {
    THIPaintBox& box = *c.spectrumBox;
    TData image;
    box.image(image, 0);
    ASSERT_TRUE(image.is(DataKind::Object));
    auto* bmp = static_cast<Bitmap*>(image.objectValue);
    ASSERT_EQ(bmp, &box.bitmap());
    EXPECT_EQ(bmp->width(), 225);
    EXPECT_EQ(bmp->height(), 120);
    EXPECT_EQ(bmp->pixel(0, 0), resolveColor(clBtnFace));

    Painter painter;
    painter.bitmapInput = makeLink<&THIPaintBox::image>(&box);
    box.onDraw = painter.link();
    TData none;
    // refresh asks for a repaint; it comes from the loop, not at once.
    int before = painter.draws;
    box.refresh(none, 0);
    EXPECT_EQ(painter.draws, before);
    ASSERT_TRUE(gui::waitFor([&] { return painter.draws > before; }));
    uint64_t copies = box.copies();
    // The same picture again: drawn, but not copied to the screen.
    before = painter.draws;
    box.refresh(none, 0);
    ASSERT_TRUE(gui::waitFor([&] { return painter.draws > before; }));
    EXPECT_EQ(box.copies(), copies);
    // A new picture is copied.
    painter.color = 0x00FF00;
    before = painter.draws;
    box.refresh(none, 0);
    ASSERT_TRUE(gui::waitFor([&] { return painter.draws > before; }));
    EXPECT_EQ(box.copies(), copies + 1);
    gui::Point o = origin();
    EXPECT_EQ(gui::grab().at(o.x + 200, o.y + 100), 0x00FF00u);

    // clearOnPaint clears before onDraw.
    box.clearOnPaint = 1;
    box.clearColor = 0xFF0000; // blue
    box.onDraw = Link{};
    box.refresh(none, 0);
    ASSERT_TRUE(gui::waitFor([&] { return box.copies() == copies + 2; }));
    EXPECT_EQ(gui::grab().at(o.x + 200, o.y + 100), 0x0000FFu);
}

// Draws one of a set of pictures into the paint box: spectrum-like bars
// with peak marks at given heights, or a speckle of many colours.
struct FramePainter : Element {
    Link bitmapInput;
    std::vector<int> bars; // heights, one a 6-px slot; empty: the speckle
    int draws = 0;
    void draw(TData& v, uint16_t) {
        ++draws;
        auto* bmp = static_cast<Bitmap*>(readObject(v, bitmapInput, nullptr));
        if (!bmp)
            return;
        bmp->fill(resolveColor(clBtnFace));
        if (bars.empty()) {
            for (int y = 0; y < bmp->height(); ++y)
                for (int x = 0; x < bmp->width(); ++x)
                    bmp->setPixel(x, y, Color((x * 2654435761u + y * 40503u) & 0xFFFFFF));
            return;
        }
        const int base = bmp->height() - 2;
        for (size_t i = 0; i < bars.size(); ++i) {
            const int x = int(i) * 6;
            bmp->fillBox(x, base - bars[i], x + 5, base, 0x2D2D2D);
            bmp->fillBox(x, base - bars[i] - 3, x + 5, base - bars[i] - 2, 0x0000FD);
        }
    }
    Link link() { return makeLink<&FramePainter::draw>(this); }
};

TEST_F(MainWindowTest, PaintBoxScreenMatchesItsBitmapFrameAfterFrame) {
    // Frames that change a few bars, many bars, every pixel (more changes
    // than are worth sending as boxes) and back: after each, the screen
    // shows exactly the bitmap, and so does an expose of the box (what the
    // window's back buffer holds).
    THIPaintBox& box = *c.spectrumBox;
    FramePainter painter;
    painter.bitmapInput = makeLink<&THIPaintBox::image>(&box);
    box.onDraw = painter.link();
    const std::vector<std::vector<int>> frames = {
        {10, 20, 30, 40, 50, 60, 70, 80},
        {10, 25, 30, 35, 50, 60, 70, 80},
        {100, 0, 100, 0, 100, 0, 100, 0, 100, 0, 100, 0, 100, 0, 100, 0,
         100, 0, 100, 0, 100, 0, 100, 0, 100, 0, 100, 0, 100, 0, 100, 0, 100, 0, 100, 0, 100},
        {},
        {5, 5, 5},
        {},
        {},
        {0},
    };
    // Pixels of the box on the screen that differ from the bitmap, and the first.
    std::string firstWrong;
    auto wrongPixels = [&] {
        const gui::Screenshot shot = gui::grab();
        const gui::Point o = origin();
        const Bitmap& bmp = box.bitmap();
        int wrong = 0;
        for (int y = 0; y < bmp.height(); ++y)
            for (int x = 0; x < bmp.width(); ++x) {
                const Color c = bmp.pixel(x, y); // 0x00BBGGRR
                const uint32_t rgb = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
                if (shot.at(o.x + box.left + x, o.y + box.top + y) != rgb && wrong++ == 0)
                    firstWrong = std::to_string(x) + "," + std::to_string(y);
            }
        return wrong;
    };
    TData none;
    for (size_t f = 0; f < frames.size(); ++f) {
        // A redraw of one pixel elsewhere: FLTK copies it from a back buffer
        // it then holds as good, so an expose later copies from it too.
        win()->damage(FL_DAMAGE_ALL, 0, 0, 1, 1);
        Fl::flush();
        // The first frame as after a resize: nothing of it is on the screen yet.
        if (f == 0)
            box.resized(box.bitmap().width(), box.bitmap().height());
        painter.bars = frames[f];
        const int before = painter.draws;
        const uint64_t copies = box.copies();
        box.refresh(none, 0);
        ASSERT_TRUE(gui::waitFor([&] { return painter.draws > before; })) << "frame " << f;
        if (f > 0 && frames[f] == frames[f - 1]) {
            EXPECT_EQ(box.copies(), copies) << "frame " << f << " changes nothing";
            continue;
        }
        ASSERT_TRUE(gui::waitFor([&] { return box.copies() > copies; })) << "frame " << f;
        EXPECT_EQ(wrongPixels(), 0) << "frame " << f << ": first wrong pixel at " << firstWrong;

        // Spoil the box on the screen behind FLTK's back, then expose it.
        const Window xid = fl_xid(win());
        GC gc = DefaultGC(fl_display, fl_screen);
        XSetForeground(fl_display, gc, 0x123456);
        XFillRectangle(fl_display, xid, gc, box.left, box.top, unsigned(box.width),
                       unsigned(box.height));
        XClearArea(fl_display, xid, box.left, box.top, unsigned(box.width),
                   unsigned(box.height), True);
        EXPECT_TRUE(gui::waitFor([&] { return wrongPixels() == 0; }))
            << "frame " << f << " after an expose: first wrong pixel at " << firstWrong;
    }
}

TEST_F(MainWindowTest, DebugMessagesShowInABoxCaptionedStringDebug) {
    std::vector<std::string> seen;
    setMessageBoxHook([&](const std::string& text, const std::string& caption, BoxIcon) {
        seen.push_back(caption + "|" + text);
        return 1;
    });
    debugMessage("%s value");
    setMessageBoxHook(nullptr);
    EXPECT_EQ(seen, std::vector<std::string>{"String-Debug|%s value"});
}

// The whole life: start shows the window after onCreate, the loop runs
// until Alt+F4, the loop's end deletes the window, and the elements'
// teardown afterwards frees nothing twice.
TEST(MainWindowLife, StartShowsAfterOnCreateAndTheLoopEndsOnClose) {
    ASSERT_TRUE(gui::waitForWindowManager());
    MainWindowControls c = buildMainWindowControls();
    c.finish();
    struct OnCreate : Element {
        THIMainForm* form;
        bool shownAtCreate = true;
        void run(TData& v, uint16_t) {
            shownAtCreate = form->window()->shown();
            EXPECT_TRUE(v.is(DataKind::Null));
        }
    } onCreate;
    onCreate.form = c.mainWindow.get();
    c.mainWindow->onCreate = makeLink<&OnCreate::run>(&onCreate);
    c.mainWindow->start();
    EXPECT_FALSE(onCreate.shownAtCreate);
    EXPECT_TRUE(c.mainWindow->window()->shown());
    ASSERT_TRUE(gui::activate(c.mainWindow->window()));
    std::string id = std::to_string(gui::xid(c.mainWindow->window()));
    std::thread closer([id] {
        (void)!std::system(("xdotool windowactivate --sync " + id + " key alt+F4").c_str());
    });
    appRun();
    closer.join();
    EXPECT_EQ(c.mainWindow->window(), nullptr);
    EXPECT_EQ(c.startButton->widget(), nullptr);
    EXPECT_FALSE(dispatchEnabled());
    c.reset();
}

} // namespace
