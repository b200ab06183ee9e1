// The paint box over a plain FLTK widget. refresh only notes that a repaint
// is due; the loop serves it before it next redraws the window: the bitmap
// is painted (onDraw) and only the pixels that differ from what the screen
// shows are sent, so a frame that changes no pixel costs no drawing at all.
// Changed pixels go to the X server as rectangles of one colour when they
// make few (a spectrum frame is a few a bar: a hundred or so fills of a few
// bytes each), and as an image otherwise; an image of the whole box is
// about 100 KB a frame, which at 30 frames a second costs both the program
// and the X server more than everything else the window does. A repaint
// FLTK asks for itself (window shown, resized) paints and copies the whole.
// The window's back buffer (Fl_X::other_xid) is one of FLTK's internals.
#define FL_INTERNALS
#include "window/paint_box.h"

#include "graph/dispatcher.h"
#include "platform/ui/visibility.h"
#include "window/main_form.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Damage meaning "copy what changed"; any other bit is a repaint of FLTK's own.
constexpr uchar CopyDamage = FL_DAMAGE_USER1;

class PaintBoxWidget : public Fl_Widget {
public:
    PaintBoxWidget(THIPaintBox* owner, int x, int y, int w, int h)
        : Fl_Widget(x, y, w, h), m_owner(owner) {
        box(FL_NO_BOX);
    }

    void draw() override {
        if (damage() & ~CopyDamage)
            m_owner->paint(x(), y(), true);
        else
            m_owner->copyChanges(x(), y());
    }

    void resize(int x, int y, int w, int h) override {
        bool sized = w != this->w() || h != this->h();
        Fl_Widget::resize(x, y, w, h);
        if (sized)
            m_owner->resized(w, h);
    }

    int handle(int event) override {
        switch (event) {
        case FL_ENTER:
        case FL_LEAVE:
        case FL_MOVE:
        case FL_PUSH:
            return 1;
        case FL_RELEASE:
            if (Fl::event_inside(this) && Fl::event_button() == FL_LEFT_MOUSE)
                fireNull(m_owner->onClick);
            return 1;
        default:
            return 0;
        }
    }

private:
    THIPaintBox* m_owner;
};

} // namespace

THIPaintBox::~THIPaintBox() {
    Fl::remove_timeout(serveRefresh, this);
}

void THIPaintBox::setup(THIMainForm& form) {
    auto* w = place<PaintBoxWidget>(form, this);
    attach(w, &form);
    applyCommonSettings();
    resized(w->w(), w->h());
}

void THIPaintBox::resized(int width, int height) {
    m_bitmap.resize(width, height);
    m_bitmap.setScale(displayScale()); // its drawer works in the layout's pixels
    m_bitmap.fill(clearColor);
    std::vector<uint8_t>().swap(m_onScreen); // nothing of the new size is on the screen
}

// A timeout due at once runs in the loop's pass that is serving timeouts
// (right after the tick that asked) and before the window is redrawn.
void THIPaintBox::refresh(TData&, uint16_t) {
    if (m_widget && !m_refreshDue) {
        m_refreshDue = true;
        Fl::add_timeout(0.0, serveRefresh, this);
    }
}

bool THIPaintBox::onScreen() const {
    return m_widget && m_widget->visible_r() && windowSeen(m_widget->window());
}

void THIPaintBox::image(TData& value, uint16_t) {
    value = TData::Object(&m_bitmap);
}

void THIPaintBox::serveRefresh(void* self) {
    auto* box = static_cast<THIPaintBox*>(self);
    if (!box->m_refreshDue)
        return;
    box->m_refreshDue = false;
    Fl_Widget* w = box->m_widget;
    // A window nobody can see is not repainted; a repaint of FLTK's own
    // already due paints the frame itself.
    if (!box->onScreen() || (w->damage() & ~CopyDamage))
        return;
    box->drawFrame();
    int x0, y0, x1, y1;
    if (box->shownWhole()) {
        // One pass finds the changes as fills; only a frame of too many is
        // searched again, for the box to copy as an image.
        switch (box->findFills(x0, y0, x1, y1)) {
        case Fills::NoChange:
            return;
        case Fills::Found:
            box->fillNow(x0, y0, x1, y1);
            return;
        case Fills::TooMany:
            break;
        }
    }
    if (box->changedArea(x0, y0, x1, y1))
        w->damage(CopyDamage, w->x() + x0, w->y() + y0, x1 - x0, y1 - y0);
}

void THIPaintBox::drawFrame() {
    if (clearOnPaint)
        m_bitmap.fill(clearColor);
    fireNull(onDraw);
}

bool THIPaintBox::changedArea(int& x0, int& y0, int& x1, int& y1) {
    const int w = m_bitmap.width(), h = m_bitmap.height();
    const size_t stride = static_cast<size_t>(w) * 3;
    if (!shownWhole()) {
        x0 = y0 = 0;
        x1 = w;
        y1 = h;
        return !m_bitmap.empty();
    }
    if (m_bitmap.changeCount() == m_shownChanges)
        return false;
    const uint8_t* now = m_bitmap.rgb();
    const uint8_t* shown = m_onScreen.data();
    y0 = -1;
    size_t left = stride, right = 0; // byte columns [left, right)
    for (int row = 0; row < h; ++row) {
        const uint8_t* a = now + row * stride;
        const uint8_t* b = shown + row * stride;
        if (std::memcmp(a, b, stride) == 0)
            continue;
        if (y0 < 0)
            y0 = row;
        y1 = row + 1;
        size_t l = 0;
        while (l < left && a[l] == b[l])
            ++l;
        left = std::min(left, l);
        size_t r = stride;
        while (r > right && a[r - 1] == b[r - 1])
            --r;
        right = std::max(right, r);
    }
    if (y0 < 0) {
        m_shownChanges = m_bitmap.changeCount();
        return false;
    }
    x0 = static_cast<int>(left / 3);
    x1 = static_cast<int>((right + 2) / 3);
    return true;
}

void THIPaintBox::paint(int x, int y, bool) {
    drawFrame();
    if (m_bitmap.empty())
        return;
    copyArea(x, y, 0, 0, m_bitmap.width(), m_bitmap.height());
}

void THIPaintBox::copyChanges(int x, int y) {
    int x0, y0, x1, y1;
    if (changedArea(x0, y0, x1, y1))
        copyArea(x, y, x0, y0, x1, y1);
}

namespace {

// More fills than this and the image is cheaper to send and to find.
constexpr size_t MaxFills = 400;

uint32_t rgbAt(const uint8_t* p) {
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

} // namespace

THIPaintBox::Fills THIPaintBox::findFills(int& x0, int& y0, int& x1, int& y1) {
    if (m_bitmap.changeCount() == m_shownChanges)
        return Fills::NoChange;
    // Runs of one new colour along each changed row; a run the row above
    // had in the same columns and colour makes that fill one row taller.
    const int height = m_bitmap.height();
    const size_t stride = static_cast<size_t>(m_bitmap.width()) * 3;
    std::vector<PaintFill>& fills = m_fills;
    std::vector<size_t>& above = m_fillsAbove; // fills ending on the row above, by x
    std::vector<size_t>& here = m_fillsHere;
    fills.clear();
    above.clear();
    x0 = m_bitmap.width();
    x1 = 0;
    y0 = -1;
    for (int row = 0; row < height; ++row) {
        const uint8_t* now = m_bitmap.rgb() + row * stride;
        const uint8_t* shown = m_onScreen.data() + row * stride;
        here.clear();
        if (std::memcmp(now, shown, stride) == 0) {
            above.clear();
            continue;
        }
        if (y0 < 0)
            y0 = row;
        y1 = row + 1;
        size_t next = 0; // first fill of `above` not yet passed
        size_t at = 0;
        while (at < stride) {
            // The next byte that differs, eight at a time where they agree.
            uint64_t a, b;
            while (at + 8 <= stride &&
                   (std::memcpy(&a, now + at, 8), std::memcpy(&b, shown + at, 8), a == b))
                at += 8;
            while (at < stride && now[at] == shown[at])
                ++at;
            if (at == stride)
                break;
            at -= at % 3; // the start of its pixel
            const uint32_t rgb = rgbAt(now + at);
            size_t end = at + 3;
            while (end < stride && rgbAt(now + end) == rgb && rgbAt(shown + end) != rgb)
                end += 3;
            const int col = static_cast<int>(at / 3), stop = static_cast<int>(end / 3);
            x0 = std::min(x0, col);
            x1 = std::max(x1, stop);
            while (next < above.size() && fills[above[next]].x0 < col)
                ++next;
            if (next < above.size() && fills[above[next]].x0 == col &&
                fills[above[next]].x1 == stop && fills[above[next]].rgb == rgb) {
                fills[above[next]].y1 = row + 1;
                here.push_back(above[next]);
            } else {
                if (fills.size() == MaxFills)
                    return Fills::TooMany;
                fills.push_back({col, stop, row, row + 1, rgb});
                here.push_back(fills.size() - 1);
            }
            at = end;
        }
        std::swap(above, here);
    }
    if (fills.empty()) {
        m_shownChanges = m_bitmap.changeCount();
        return Fills::NoChange;
    }
    // One colour at a time: the X library then sends each colour's boxes
    // as one request.
    std::stable_sort(fills.begin(), fills.end(),
                     [](const PaintFill& a, const PaintFill& b) { return a.rgb < b.rgb; });
    return Fills::Found;
}

void THIPaintBox::sendFills(int x, int y) const {
    for (size_t i = 0; i < m_fills.size(); ++i) {
        const PaintFill& f = m_fills[i];
        if (i == 0 || f.rgb != m_fills[i - 1].rgb)
            fl_color(uchar(f.rgb >> 16), uchar(f.rgb >> 8), uchar(f.rgb));
        fl_rectf(x + f.x0, y + f.y0, f.x1 - f.x0, f.y1 - f.y0);
    }
}

// Straight to the window, outside FLTK's redraw: a redraw of a double-
// buffered window copies the whole damaged box from its back buffer, which
// for a frame of bars costs the X server far more than the bars. What FLTK
// copies later (an expose, a neighbour's redraw) must show this frame too:
// a back buffer of its own (a pixmap) gets the same fills; one of the X
// server's double-buffer extension is not kept reliably that way, so it is
// marked stale and FLTK's next redraw paints the window whole.
void THIPaintBox::fillNow(int x0, int y0, int x1, int y1) {
    Fl_Window* win = m_widget->window();
    win->make_current();
    sendFills(m_widget->x(), m_widget->y());
    if (Fl_X* xi = Fl_X::i(win); xi && xi->other_xid) {
        const Window front = fl_window;
        fl_window = xi->other_xid;
        sendFills(m_widget->x(), m_widget->y());
        fl_window = front;
        xi->backbuffer_bad = 1;
    }
    noteShown(x0, y0, x1, y1);
}

void THIPaintBox::copyArea(int x, int y, int x0, int y0, int x1, int y1) {
    const size_t stride = static_cast<size_t>(m_bitmap.width()) * 3;
    const uint8_t* from = m_bitmap.rgb() + y0 * stride + static_cast<size_t>(x0) * 3;
    fl_draw_image(from, x + x0, y + y0, x1 - x0, y1 - y0, 3, static_cast<int>(stride));
    noteShown(x0, y0, x1, y1);
}

void THIPaintBox::noteShown(int x0, int y0, int x1, int y1) {
    const size_t stride = static_cast<size_t>(m_bitmap.width()) * 3;
    if (!shownWhole())
        m_onScreen.assign(m_bitmap.rgb(), m_bitmap.rgb() + stride * m_bitmap.height());
    else
        for (int row = y0; row < y1; ++row) {
            const size_t at = row * stride + static_cast<size_t>(x0) * 3;
            std::memcpy(&m_onScreen[at], m_bitmap.rgb() + at, static_cast<size_t>(x1 - x0) * 3);
        }
    m_shownChanges = m_bitmap.changeCount();
    ++m_copies;
}
