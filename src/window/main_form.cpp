// The main window over an FLTK double-buffered window.
#include "window/main_form.h"

#include "graph/dispatcher.h"
#include "platform/ui/app.h"
#include "platform/ui/fltk_color.h"
#include "platform/ui/icon.h"
#include "platform/ui/message_box.h"
#include "platform/ui/visibility.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

#include <algorithm>

#undef None // X11 macro; BoxIcon::None is ours

namespace {

// Keys never move the focus here except Tab: FLTK's groups would move it
// with the arrow keys too, which the desktop's windows do not do.
class MainFormWindow : public Fl_Double_Window {
public:
    MainFormWindow(THIMainForm* form, int x, int y, int w, int h)
        : Fl_Double_Window(x, y, w, h), m_form(form) {}

    int handle(int event) override {
        if (event == FL_KEYBOARD) {
            if (Fl::event_key() == FL_Tab && m_form && m_form->tabNavigation() &&
                !(Fl::event_state() & (FL_CTRL | FL_ALT | FL_META)))
                return m_form->moveFocus(Fl::event_state() & FL_SHIFT) ? 1 : 0;
            return 0;
        }
        if (event == FL_SHORTCUT && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter))
            return 1; // there is no default button: Enter does nothing
        return Fl_Double_Window::handle(event);
    }

    THIMainForm* m_form;
};

} // namespace

THIMainForm::THIMainForm() {
    appInit();
    setDebugMessageHandler(
        [](const std::string& text) { showMessageBox(text, "String-Debug", BoxIcon::None); });
    // No size of its own until setup gives it the one its settings ask for.
    auto* w = new MainFormWindow(this, 0, 0, 1, 1);
    w->end();
    attach(w, this);
    w->callback(windowCallback, this);
    if (!appMainWindow())
        appSetMainWindow(w);
    addStartup(showAfterCreate, this);
}

THIMainForm::~THIMainForm() {
    removeStartup(this); // a window destroyed before its start must not be shown later
    for (THIWin* c : m_controls)
        c->formGone();
    m_controls.clear();
    if (Fl_Widget* w = m_widget)
        static_cast<MainFormWindow*>(w)->m_form = nullptr;
    if (appMainWindow() == m_widget)
        appSetMainWindow(nullptr);
    m_form = nullptr;
    // THIWin's destructor deletes the window if the loop has not done so.
}

Fl_Double_Window* THIMainForm::window() const {
    return static_cast<Fl_Double_Window*>(m_widget);
}

void THIMainForm::setup() {
    Fl_Double_Window* w = window();
    if (!w)
        return;
    w->copy_label(caption.c_str());
    w->icon(appIcon());
    w->color(flColor(color));
    // The frame is the window manager's and keeps its size; the client
    // area is a rectangle of the layout and grows with the desktop's scale.
    int clientW = width, clientH = height;
    if (!sizeIsClientSize) {
        clientW = width - 2 * FrameSide;
        clientH = height - FrameTitle - FrameBottom;
    }
    clientW = std::max(scaleEdge(clientW), 1);
    clientH = std::max(scaleEdge(clientH), 1);
    w->size(clientW, clientH);
    m_frame = askFrameExtents(clientW, clientH)
                  .value_or(FrameExtents{FrameSide, FrameSide, FrameTitle, FrameBottom});
    centre(m_frame);
    if (borderStyle == 1 || borderStyle == 0)
        w->size_range(clientW, clientH, clientW, clientH); // no resize, no maximise
    else
        w->size_range(1, 1);
    w->labelfont(flFont());
    w->labelsize(flFontSize());
    if (!enabled)
        w->deactivate();
}

// Centred as the outer window, frame included, on the primary screen.
void THIMainForm::centre(const FrameExtents& frame) {
    Fl_Double_Window* w = window();
    int outerW = w->w() + frame.left + frame.right, outerH = w->h() + frame.top + frame.bottom;
    int sx, sy, sw, sh;
    Fl::screen_xywh(sx, sy, sw, sh, 0);
    int outerX = sx + (sw - outerW) / 2, outerY = sy + (sh - outerH) / 2;
    w->position(outerX + frame.left, outerY + frame.top);
}

void THIMainForm::showAfterCreate(void* self) {
    auto* form = static_cast<THIMainForm*>(self);
    fireNull(form->onCreate);
    // A close during onCreate (a signal served while a start-up box waited)
    // leaves the window unshown.
    if (form->visible && form->window() && !form->m_closed) {
        form->window()->show();
        // A manager that frames this window otherwise than it said (or did
        // not say) gets it centred again once, as soon as its frame is known.
        onFrameExtents(form->window(), [form](FrameExtents frame) {
            if (frame != form->m_frame && form->window()) {
                form->m_frame = frame;
                form->centre(frame);
            }
        });
        watchVisibility(form->window(), [form] {
            if (form->m_seenChanged)
                form->m_seenChanged();
        });
        if (form->m_seenChanged)
            form->m_seenChanged(); // it has just come to be seen
    }
}

void THIMainForm::start() {
    enableDispatch();
    runStartup();
}

void THIMainForm::windowCallback(Fl_Widget*, void* self) {
    // FLTK calls the window callback for Escape as well; only a close
    // request from the window manager (close box, window menu, Alt+F4)
    // closes the window.
    if (Fl::event() != FL_CLOSE)
        return;
    static_cast<THIMainForm*>(self)->closeByUser();
}

bool THIMainForm::closeByUser() {
    if (readInt(closeGuard) != 0)
        return false;
    closeSteps();
    return true;
}

void THIMainForm::closeBySystem() {
    closeSteps();
}

void THIMainForm::closeSteps() {
    fireNull(onClose);
    disableDispatch();
    m_closed = true;
    if (Fl_Double_Window* w = window())
        w->hide();
    // A close that comes while a box waits (it cannot come from the close
    // box then) ends the box too: its loop runs inside the program's.
    closeMessageBoxes();
    appQuit();
}

void THIMainForm::addControl(THIWin* control) {
    if (std::find(m_controls.begin(), m_controls.end(), control) == m_controls.end())
        m_controls.push_back(control);
}

void THIMainForm::removeControl(THIWin* control) {
    m_controls.erase(std::remove(m_controls.begin(), m_controls.end(), control), m_controls.end());
}

bool THIMainForm::moveFocus(bool backwards) {
    std::vector<THIWin*> order;
    for (THIWin* c : m_controls) {
        Fl_Widget* f = c->focusWidget();
        if (f && c->widget() && c->widget()->visible_r() && c->widget()->active_r() &&
            f->visible_focus())
            order.push_back(c);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const THIWin* a, const THIWin* b) { return a->tabOrder < b->tabOrder; });
    if (order.empty())
        return false;
    int current = -1;
    for (size_t i = 0; i < order.size(); ++i) {
        Fl_Widget* root = order[i]->widget();
        if (Fl::focus() && (Fl::focus() == root || root->contains(Fl::focus())))
            current = static_cast<int>(i);
    }
    int n = static_cast<int>(order.size());
    for (int step = 1; step <= n; ++step) {
        int i = current < 0 ? (backwards ? n - step : step - 1)
                            : ((current + (backwards ? -step : step)) % n + n) % n;
        if (order[i]->focusWidget()->take_focus())
            return true;
    }
    return false;
}
