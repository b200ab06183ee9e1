// The loop and what runs in it: the mailbox (posts from any thread, merged
// duplicates, served inside a modal box), message timers (no nested tick),
// the message box and the fonts, on a private X display.
#include <gtest/gtest.h>

#include "gui_support.h"

#include "platform/ui/app.h"
#include "platform/ui/end_signals.h"
#include "platform/ui/font.h"
#include "platform/ui/mailbox.h"
#include "platform/ui/message_box.h"
#include "platform/ui/timer.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <signal.h>
#include <unistd.h>

#undef None // X11 macro; BoxIcon::None is ours

namespace {

class Loop : public ::testing::Test {
protected:
    void SetUp() override { appInit(); }
};

std::map<std::pair<uint32_t, uint32_t>, int> g_seen;
void countNotice(uint32_t a, uint32_t b) {
    ++g_seen[{a, b}];
}

TEST_F(Loop, PostsFromSeveralThreadsArriveOnceEach) {
    g_seen.clear();
    mailboxSetHandler(1, countNotice);
    constexpr int Threads = 4, Each = 500;
    std::vector<std::thread> posters;
    for (int t = 0; t < Threads; ++t)
        posters.emplace_back([t] {
            for (int i = 0; i < Each; ++i)
                mailboxPost(1, static_cast<uint32_t>(t), static_cast<uint32_t>(i));
        });
    // The loop is woken by the posts themselves: only Fl::wait runs here.
    ASSERT_TRUE(gui::waitFor([] { return g_seen.size() == Threads * Each; }));
    for (auto& p : posters)
        p.join();
    gui::pump(0.05);
    for (const auto& [key, count] : g_seen)
        ASSERT_EQ(count, 1) << key.first << "," << key.second;
    mailboxSetHandler(1, nullptr);
}

TEST_F(Loop, AnEqualNoticeStillWaitingIsMergedIntoIt) {
    g_seen.clear();
    mailboxSetHandler(2, countNotice);
    mailboxPost(2, 7, 1);
    mailboxPost(2, 7, 1);
    mailboxPost(2, 7, 2);
    mailboxPost(3, 7, 1); // another kind, no handler: dropped
    mailboxServe();
    using Seen = std::map<std::pair<uint32_t, uint32_t>, int>;
    EXPECT_EQ(g_seen, (Seen{{{7, 1}, 1}, {{7, 2}, 1}}));
    mailboxPost(2, 7, 1); // served before: a new notice
    mailboxServe();
    EXPECT_EQ(g_seen[std::make_pair(7u, 1u)], 2);
    mailboxSetHandler(2, nullptr);
}

std::atomic<bool> g_servedInBox{false};
void closeBoxFromNotice(uint32_t, uint32_t) {
    g_servedInBox = Fl::modal() != nullptr;
    if (Fl::modal())
        Fl::modal()->hide();
}

TEST_F(Loop, TheMailboxIsServedWhileAModalBoxWaits) {
    g_servedInBox = false;
    mailboxSetHandler(4, closeBoxFromNotice);
    std::thread poster([] { mailboxPost(4, 0, 0); });
    // Returns only when the notice, served inside the box's loop, closed it.
    EXPECT_EQ(showMessageBox("waiting", "Box", BoxIcon::Information), 1);
    poster.join();
    EXPECT_TRUE(g_servedInBox);
    mailboxSetHandler(4, nullptr);
}

TEST_F(Loop, ATimerTickNeverNestsAndTicksOnAfterABusyOne) {
    int ticks = 0, nested = 0, depth = 0, other = 0;
    PlatformTimer pulse([&] { ++other; });
    PlatformTimer timer([&] {
        ++ticks;
        if (depth > 0)
            ++nested;
        ++depth;
        if (ticks == 1) {
            // Busy for many intervals, serving the loop meanwhile (as a
            // modal box would): the ticks falling due now are dropped.
            int until = other + 5;
            gui::waitFor([&] { return other >= until; });
        }
        --depth;
    });
    pulse.start(15);
    timer.start(10);
    ASSERT_TRUE(gui::waitFor([&] { return ticks >= 3; }));
    EXPECT_EQ(nested, 0);

    // Stopped inside its own tick: no more ticks.
    int stopAt = 0;
    PlatformTimer* self = nullptr;
    PlatformTimer stopper([&] {
        ++stopAt;
        self->stop();
    });
    self = &stopper;
    stopper.start(10);
    ASSERT_TRUE(gui::waitFor([&] { return stopAt == 1; }));
    int until = other + 5;
    ASSERT_TRUE(gui::waitFor([&] { return other >= until; }));
    EXPECT_EQ(stopAt, 1);
    EXPECT_FALSE(stopper.running());

    // Destroyed inside its own tick: nothing touches it afterwards.
    bool ran = false;
    PlatformTimer* doomed = nullptr;
    doomed = new PlatformTimer([&] {
        ran = true;
        delete doomed;
    });
    doomed->start(10);
    ASSERT_TRUE(gui::waitFor([&] { return ran; }));
    gui::pump(0.05);
}

TEST(MessageBoxText, LineBreaksBecomeNewlinesAndNothingElseChanges) {
    struct Case {
        const char *in, *out;
    };
    for (const Case& k :
         {Case{"a\r\nb", "a\nb"}, Case{"a\rb\nc", "a\nb\nc"}, Case{"\r\n\r\n", "\n\n"},
          Case{"100% %s %n %d", "100% %s %n %d"}, Case{"", ""}, Case{"@-> & x", "@-> & x"}}) {
        SCOPED_TRACE(k.in);
        EXPECT_EQ(messageBoxDisplayText(k.in), k.out);
    }
}

TEST_F(Loop, AHookRecordsBoxesInsteadOfShowingThem) {
    std::vector<std::string> seen;
    setMessageBoxHook([&](const std::string& text, const std::string& caption, BoxIcon icon) {
        seen.push_back(caption + "|" + text + "|" + std::to_string(int(icon)));
        return 1;
    });
    EXPECT_EQ(showMessageBox("Ошибка № 5", "Ошибка", BoxIcon::Error), 1);
    setMessageBoxHook(nullptr);
    EXPECT_EQ(seen, std::vector<std::string>{"Ошибка|Ошибка № 5|1"});
}

// What a timer sees while boxes are open: the modal window's caption and
// its buttons' labels.
struct BoxSpy {
    std::vector<std::string> captions;
    std::vector<std::string> buttons;
    int ticks = 0;
    void look() {
        ++ticks;
        Fl_Window* box = Fl::modal();
        if (!box)
            return;
        std::string caption = box->label() ? box->label() : "";
        if (captions.empty() || captions.back() != caption)
            captions.push_back(caption);
        for (int i = 0; i < box->children(); ++i)
            if (auto* b = dynamic_cast<Fl_Button*>(box->child(i)))
                if (std::find(buttons.begin(), buttons.end(), b->label()) == buttons.end())
                    buttons.push_back(b->label());
    }
};

// The OK button as drawn: the pixels right of its text, where a
// return-arrow glyph would go, are all the button's face. False when the
// box has no button.
bool okButtonIsPlain(Fl_Window* box) {
    Fl_Button* ok = nullptr;
    for (int i = 0; i < box->children(); ++i)
        if (auto* b = dynamic_cast<Fl_Button*>(box->child(i)))
            ok = b;
    if (!ok)
        return false;
    gui::Screenshot shot = gui::grab();
    int ox = 0, oy = 0;
    Window child;
    XTranslateCoordinates(fl_display, fl_xid(box), RootWindow(fl_display, fl_screen), 0, 0, &ox,
                          &oy, &child);
    const int bx = ox + ok->x(), by = oy + ok->y(), bw = ok->w(), bh = ok->h();
    const uint32_t face = shot.at(bx + 6, by + bh / 2); // left of the text
    int inked = 0;
    for (int y = by + 6; y < by + bh - 6; ++y)
        for (int x = bx + bw - 22; x < bx + bw - 6; ++x)
            inked += shot.at(x, y) != face;
    if (inked != 0)
        shot.savePpm(::testing::TempDir() + "ok-button.ppm");
    return inked == 0;
}

TEST_F(Loop, ARealBoxHasOnePlainOkButtonClosesWithEnterSpaceOrEscapeAndTimersRunMeanwhile) {
    for (const char* keys : {"Escape", "Return", "KP_Enter", "space"}) {
        SCOPED_TRACE(keys);
        BoxSpy spy;
        std::thread presser;
        bool plain = false;
        // The timer keeps ticking while the box waits; once the box has the
        // keyboard, its button is looked at and a real key press is sent to
        // close it.
        PlatformTimer timer([&] {
            spy.look();
            Fl_Window* box = Fl::modal();
            if (box && !presser.joinable() && spy.ticks >= 3 && Fl::focus() &&
                Fl::focus()->window() == box) {
                plain = okButtonIsPlain(box);
                // The key goes to whatever has the X focus: wait until the
                // window manager has given it to the box.
                presser = std::thread([keys, id = fl_xid(box)] {
                    const std::string wait = "for i in $(seq 1 200); do [ \"$(xdotool getwindowfocus)\" = " +
                                             std::to_string(id) + " ] && break; sleep 0.05; done; ";
                    (void)!std::system((wait + "xdotool key " + keys).c_str());
                });
            }
        });
        timer.start(20);
        EXPECT_EQ(showMessageBox("Line one\r\nLine two", "Справка", BoxIcon::Information), 1);
        timer.stop();
        ASSERT_TRUE(presser.joinable());
        presser.join();
        EXPECT_GE(spy.ticks, 3);
        EXPECT_EQ(spy.captions, std::vector<std::string>{"Справка"});
        EXPECT_EQ(spy.buttons, std::vector<std::string>{"OK"});
        EXPECT_TRUE(plain) << "the OK button shows a glyph beside its text";
    }
}

std::vector<std::string> g_modal;
void recordModal(uint32_t, uint32_t) {
    if (Fl::modal())
        g_modal.push_back(Fl::modal()->label());
}

TEST_F(Loop, ABoxOpenedWhileAnotherWaitsIsShownOnTopAndBothClose) {
    std::vector<std::string>& modal = g_modal;
    modal.clear();
    mailboxSetHandler(5, recordModal);
    bool innerClosedByKey = false;
    PlatformTimer opener([&] {
        if (!Fl::modal() || !modal.empty())
            return;
        modal.push_back(Fl::modal()->label());
        {
            gui::PopupClicker closeInner("Escape");
            mailboxPost(5, 0, 0); // served by the second box's loop
            showMessageBox("second", "Second", BoxIcon::Error);
            innerClosedByKey = closeInner.clicked();
        }
        // Back in the first box, which is modal again: close it too.
        if (Fl::modal())
            modal.push_back(Fl::modal()->label());
        if (Fl::modal())
            Fl::modal()->hide();
    });
    opener.start(20);
    showMessageBox("first", "First", BoxIcon::Warning);
    opener.stop();
    EXPECT_TRUE(innerClosedByKey);
    EXPECT_EQ(modal, (std::vector<std::string>{"First", "Second", "First"}));
    mailboxSetHandler(5, nullptr);
}

// SIGTERM, SIGINT and SIGHUP reach the program as a call on the GUI thread,
// made by the loop whichever thread the signal hit, and the process lives
// on to close itself. A signal that comes while boxes wait (one opened
// inside the other) is served by the innermost box's loop; closing the boxes
// there ends both loops.
TEST_F(Loop, EndSignalsAreServedByTheLoopOnTheGuiThread) {
    int ends = 0;
    std::thread::id servedOn;
    watchEndSignals([&] {
        ++ends;
        servedOn = std::this_thread::get_id();
    });
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        const int before = ends;
        std::thread([sig] { ::kill(::getpid(), sig); }).join();
        ASSERT_TRUE(gui::waitFor([&] { return ends > before; }));
        EXPECT_EQ(servedOn, std::this_thread::get_id());
    }

    std::vector<int> answers;
    watchEndSignals([&] {
        ++ends;
        closeMessageBoxes();
    });
    PlatformTimer opener([&] {
        if (!Fl::modal() || Fl::modal()->label() != std::string("First") || !answers.empty())
            return;
        answers.push_back(0); // the inner box is on its way
        PlatformTimer signaller([] {
            if (Fl::modal() && Fl::modal()->label() == std::string("Second"))
                std::raise(SIGTERM);
        });
        signaller.start(20);
        answers.push_back(showMessageBox("second", "Second", BoxIcon::Error));
    });
    opener.start(20);
    const int before = ends;
    answers.push_back(showMessageBox("first", "First", BoxIcon::Warning));
    opener.stop();
    stopWatchingEndSignals();
    EXPECT_GT(ends, before);
    EXPECT_EQ(answers, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(Fl::modal(), nullptr);
}

TEST(FontDpi, AnXftDpiResourceTextGivesItsWholeDpiAndAnythingElse96) {
    struct Case {
        const char* resource;
        int dpi;
    };
    for (const Case& c : {Case{nullptr, 96}, Case{"96", 96}, Case{"120", 120}, Case{"144", 144},
                          Case{"120.4", 120}, Case{"119.6", 120}, Case{"", 96}, Case{"dpi", 96},
                          Case{"0", 96}, Case{"-120", 96}, Case{"1e9", 96}, Case{"nan", 96}}) {
        SCOPED_TRACE(c.resource ? c.resource : "(unset)");
        EXPECT_EQ(logicalDpi(c.resource), c.dpi);
    }
}

// The desktop's settings in this test's private display: its resources
// (what xrdb holds) and its physical size in millimetres (what xrandr
// says). A fresh process reads them, since the dpi is read once.
class DesktopDpi : public ::testing::Test {
protected:
    void SetUp() override {
        std::string dims = gui::run("xdpyinfo | grep dimensions").output;
        size_t open = dims.find('(');
        ASSERT_NE(open, std::string::npos) << dims;
        m_mm = dims.substr(open + 1, dims.find(' ', open) - open - 1); // "488x274"
    }
    void TearDown() override {
        gui::run("xrdb -remove");
        gui::run("xrandr --fbmm " + m_mm);
    }
    // Xft.dpi set to `dpi` (null: no resources at all).
    void setXftDpi(const char* dpi) {
        gui::run("xrdb -remove");
        if (dpi) {
            const std::string merge =
                std::string("printf 'Xft.dpi: %s\\n' ") + dpi + " | xrdb -merge -nocpp";
            ASSERT_EQ(gui::run(merge).status, 0);
        }
    }
    void setScreenMillimetres(const std::string& mm) {
        ASSERT_EQ(gui::run("xrandr --fbmm " + mm).status, 0);
    }
    // "DPI HEIGHT" as a fresh process of ours reads them; HOME elsewhere,
    // so no ~/.Xdefaults stands in for missing resources.
    std::string probe() {
        std::string out = gui::run("HOME=/nonexistent " FONT_DPI_PROBE).output;
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }
    std::string m_mm;
};

TEST_F(DesktopDpi, FontHeightsFollowXftDpiAndNeverThePhysicalSize) {
    struct Case {
        const char* name;
        const char* xftDpi;     // null: unset
        const char* screenMm;   // the screen's size for 1920 x 1080 pixels
        const char* dpiAndSize; // what the program reads
    };
    const Case cases[] = {
        {"unset", nullptr, "508x286", "96 11"},
        {"96", "96", "508x286", "96 11"},
        {"120", "120", "508x286", "120 13"},
        {"144", "144", "508x286", "144 16"},
        // 1080 px over 75 mm would be 366 dpi; 1080 px over 2000 mm, 14 dpi.
        {"unset, a tiny odd screen", nullptr, "400x75", "96 11"},
        {"120, a tiny odd screen", "120", "400x75", "120 13"},
        {"unset, a huge odd screen", nullptr, "3001x1999", "96 11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setXftDpi(c.xftDpi);
        setScreenMillimetres(c.screenMm);
        EXPECT_EQ(probe(), c.dpiAndSize);
    }
}

TEST_F(Loop, FontsMapToLiberationSansAtTheDesktopsPixelHeight) {
    EXPECT_EQ(fontPixelHeightAt(8, 96), 11);
    EXPECT_EQ(fontPixelHeightAt(8, 120), 13);
    EXPECT_EQ(fontPixelHeightAt(8, 100), 11);
    EXPECT_EQ(fontPixelHeightAt(9, 96), 12);
    EXPECT_EQ(fontPixelHeight(8), fontPixelHeightAt(8, screenDpi()));

    Fl_Font sans = platformFont("MS Sans Serif", 0);
    EXPECT_EQ(platformFont("Tahoma", 0), sans);
    EXPECT_NE(platformFont("MS Sans Serif", FontBold), sans);
    // Liberation Sans has Arial's metrics: "99:99:99" at 11 px is 43 px
    // wide (DejaVu Sans, the usual fallback, would be 50).
    Fl_Window w(10, 10);
    w.show();
    ASSERT_TRUE(gui::waitFor([&] { return w.shown(); }));
    w.make_current();
    fl_font(sans, 11);
    double width = fl_width("99:99:99");
    EXPECT_GE(width, 40);
    EXPECT_LE(width, 45);
    w.hide();
}

} // namespace
