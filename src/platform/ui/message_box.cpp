// Our own small modal message box: FLTK's fl_message labels its button
// "Close", draws letters for icons and refuses a second box while one is
// open. Here: an icon we draw, the text as it stands (no format string, no
// label symbols, CR LF as line breaks) and one "OK" button. The box runs its
// own loop on Fl::wait, so timers and the mailbox keep being served.
//
// A close of the main window asked for while a box holds it is kept, not
// lost: FLTK drops a window manager's close of any window but the modal one.
// Such a close comes when the user clicks the close box (or presses Alt+F4)
// while the program is busy, say in a slow stream open whose error box then
// opens: the request waits in the display's queue and is read by the box's
// loop. It takes effect once the last box has closed, from the next pass of
// the loop, so the chain that opened the box has finished first.
#include "platform/ui/message_box.h"

#include "platform/os/text.h"
#include "platform/ui/app.h"
#include "platform/ui/font.h"
#include "platform/ui/scale.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <vector>

// X11's headers, pulled in by fl_draw.H, define None as a macro.
#undef None

namespace {

MessageBoxHook g_hook;
MessageBoxWatcher g_watcher;
std::vector<OpenMessageBox> g_openBoxes; // innermost last
unsigned g_lastSerial = 0;
Fl_Event_Dispatch g_nextDispatch = nullptr;
bool g_closeWaiting = false; // the main window was asked to close while a box held it

// The box's figures at 96 dpi; each grows with the desktop's scale.
constexpr int Margin = 14;
constexpr int IconSize = 32;
constexpr int ButtonW = 75, ButtonH = 23;
constexpr int ButtonPad = 11;                   // above and below the button
constexpr int StripH = ButtonH + 2 * ButtonPad; // the grey strip holding the button
constexpr int WrapWidth = 420;
constexpr int IconGap = 10; // between the icon and the text

int px(int v) {
    return scaleEdge(v);
}

} // namespace

std::string messageBoxDisplayText(const std::string& text) {
    // Every break is a line break, a last one too.
    const std::vector<std::string> lines = splitLines(text, {.breakEndsLine = false});
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i)
        out += (i ? "\n" : "") + lines[i];
    return out;
}

namespace {

class IconBox : public Fl_Widget {
public:
    IconBox(int x, int y, BoxIcon icon)
        : Fl_Widget(x, y, px(IconSize), px(IconSize)), m_icon(icon) {}

    // Drawn in the figures of a 32-pixel icon, at the desktop's scale.
    void draw() override {
        int cx = x() + w() / 2, cy = y() + h() / 2;
        auto box = [&](int dx, int dy, int bw, int bh) {
            const PixelRect r = scaleRect(dx, dy, bw, bh);
            fl_rectf(cx + r.x, cy + r.y, r.w, r.h);
        };
        switch (m_icon) {
        case BoxIcon::Error:
            fl_color(fl_rgb_color(0xE8, 0x11, 0x23));
            fl_pie(x(), y(), w(), h(), 0, 360);
            fl_color(FL_WHITE);
            fl_line_style(FL_SOLID | FL_CAP_ROUND, px(3));
            fl_line(cx - px(7), cy - px(7), cx + px(7), cy + px(7));
            fl_line(cx - px(7), cy + px(7), cx + px(7), cy - px(7));
            fl_line_style(0);
            break;
        case BoxIcon::Information:
        case BoxIcon::Question:
            fl_color(fl_rgb_color(0x1E, 0x64, 0xC8));
            fl_pie(x(), y(), w(), h(), 0, 360);
            fl_color(FL_WHITE);
            if (m_icon == BoxIcon::Information) {
                box(-2, -3, 5, 12);
                fl_pie(cx - px(3), cy - px(11), px(6), px(6), 0, 360);
            } else {
                fl_font(platformFont("Tahoma", FontBold), px(22));
                fl_draw("?", x(), y(), w(), h(), FL_ALIGN_CENTER, nullptr, 0);
            }
            break;
        case BoxIcon::Warning:
            fl_color(fl_rgb_color(0xFF, 0xC8, 0x1E));
            fl_polygon(cx, y() + px(1), x() + w() - px(1), y() + h() - px(3), x() + px(1),
                       y() + h() - px(3));
            fl_color(FL_BLACK);
            box(-2, -6, 4, 11);
            box(-2, 8, 4, 4);
            break;
        case BoxIcon::None:
            break;
        }
    }

private:
    BoxIcon m_icon;
};

// The text, drawn without FLTK's label symbols ("@...") or shortcut marks.
class TextBox : public Fl_Widget {
public:
    TextBox(int x, int y, int w, int h, std::string text, Fl_Font font, int size)
        : Fl_Widget(x, y, w, h), m_text(std::move(text)), m_font(font), m_size(size) {}

    void draw() override {
        fl_font(m_font, m_size);
        fl_color(FL_BLACK);
        fl_draw(m_text.c_str(), x(), y(), w(), h(),
                FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP | FL_ALIGN_CLIP,
                nullptr, 0);
    }

private:
    std::string m_text;
    Fl_Font m_font;
    int m_size;
};

// The box's one button: a plain push button, as the desktop draws it (no
// return-arrow glyph), that Enter presses from anywhere in the box and
// Space presses while it has the focus, as it has from the start.
class OkButton : public Fl_Button {
public:
    using Fl_Button::Fl_Button;

    int handle(int event) override {
        if (event == FL_SHORTCUT &&
            (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
            simulate_key_action();
            do_callback();
            return 1;
        }
        return Fl_Button::handle(event);
    }
};

void closeBox(Fl_Widget* w, void*) {
    Fl_Window* win = w->as_window() ? w->as_window() : w->window();
    if (win)
        win->hide();
}

int dispatch(int event, Fl_Window* window) {
    if (event == FL_CLOSE && window && window == appMainWindow() && Fl::modal() &&
        Fl::modal() != window) {
        g_closeWaiting = true;
        return 1;
    }
    return g_nextDispatch ? g_nextDispatch(event, window) : Fl::handle_(event, window);
}

// The close kept while a box was open, handled as FLTK handles one that
// comes now (a box opened again meanwhile keeps it waiting once more).
void closeAfterBoxes(void*) {
    Fl_Window* main = appMainWindow();
    if (!g_closeWaiting || !g_openBoxes.empty())
        return;
    g_closeWaiting = false;
    if (main && main->shown())
        Fl::handle(FL_CLOSE, main);
}

int runBox(const std::string& rawText, const std::string& caption, BoxIcon icon) {
    appInit();
    static bool hooked = false;
    if (!hooked) {
        g_nextDispatch = Fl::event_dispatch();
        Fl::event_dispatch(dispatch);
        hooked = true;
    }
    std::string text = messageBoxDisplayText(rawText);
    Fl_Font font = platformFont("Segoe UI", 0);
    int size = fontPixelHeight(9);

    fl_font(font, size);
    const int margin = px(Margin), iconSize = px(IconSize), stripH = px(StripH);
    const int buttonW = px(ButtonW);
    int textW = px(WrapWidth), textH = 0;
    fl_measure(text.c_str(), textW, textH, 0);
    textW = std::max(textW, 1);
    textH = std::max(textH, fl_height());

    int sx, sy, sw, sh;
    Fl::screen_xywh(sx, sy, sw, sh, 0);
    bool hasIcon = icon != BoxIcon::None;
    int textX = margin + (hasIcon ? iconSize + px(IconGap) : 0);
    int upperH = std::max(hasIcon ? iconSize : 0, textH) + 2 * margin;
    upperH = std::min(upperH, std::max(sh - stripH - 60, 80)); // a huge text is cut, not the box
    int width = std::max(textX + textW + margin, buttonW + 2 * margin + px(60));
    width = std::min(width, std::max(sw - 40, 200));
    int height = upperH + stripH;

    Fl_Double_Window win(width, height);
    win.copy_label(caption.c_str());
    win.color(FL_WHITE);
    Fl_Box strip(0, upperH, width, stripH);
    strip.box(FL_FLAT_BOX);
    strip.color(fl_rgb_color(0xF0, 0xF0, 0xF0));
    if (hasIcon)
        new IconBox(margin, margin, icon);
    int textY = margin + (hasIcon && textH < iconSize ? (iconSize - textH) / 2 : 0);
    auto* textBox = new TextBox(textX, textY, width - textX - margin, upperH - textY - margin / 2,
                                text, font, size);
    auto* ok =
        new OkButton(width - margin - buttonW, upperH + px(ButtonPad), buttonW, px(ButtonH), "OK");
    ok->labelfont(font);
    ok->labelsize(size);
    ok->callback(closeBox);
    win.end();
    win.callback(closeBox); // the close box and Escape
    win.set_modal();

    // Centred over the main window when it is on screen, else on the screen.
    Fl_Window* owner = appMainWindow();
    if (owner && owner->shown() && owner->visible())
        win.position(owner->x() + (owner->w() - width) / 2, owner->y() + (owner->h() - height) / 2);
    else
        win.position(sx + (sw - width) / 2, sy + (sh - height) / 2);
    win.show();
    ok->take_focus();
    g_openBoxes.push_back({++g_lastSerial, &win, textBox, ok, &caption, &text, icon});
    while (win.shown())
        Fl::wait();
    g_openBoxes.erase(std::find_if(g_openBoxes.begin(), g_openBoxes.end(),
                                   [&win](const OpenMessageBox& b) { return b.window == &win; }));
    if (g_closeWaiting && g_openBoxes.empty())
        Fl::add_timeout(0.0, closeAfterBoxes);
    return 1;
}

} // namespace

int showMessageBox(const std::string& text, const std::string& caption, BoxIcon icon) {
    if (g_watcher)
        g_watcher(icon);
    if (g_hook)
        return g_hook(text, caption, icon);
    return runBox(text, caption, icon);
}

void closeMessageBoxes() {
    for (const OpenMessageBox& box : g_openBoxes)
        box.window->hide();
}

const std::vector<OpenMessageBox>& openMessageBoxes() {
    return g_openBoxes;
}

void setMessageBoxHook(MessageBoxHook hook) {
    g_hook = std::move(hook);
}

void setMessageBoxWatcher(MessageBoxWatcher watcher) {
    g_watcher = std::move(watcher);
}
