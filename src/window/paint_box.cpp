// The paint box over a plain FLTK widget. refresh only notes that a repaint
// is due; the loop serves it before it next redraws the window: the bitmap
// is painted (onDraw) and only the part of it that differs from what the
// screen shows is copied, so a frame that changes no pixel costs no drawing
// at all and a frame that changes a few bars copies those bars. A repaint
// FLTK asks for itself (window shown, resized) paints and copies the whole.
#include "window/paint_box.h"

#include "graph/dispatcher.h"
#include "platform/ui/visibility.h"
#include "window/main_form.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstring>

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
    form.window()->begin();
    auto* w = new PaintBoxWidget(this, left, top, width, height);
    form.window()->end();
    attach(w, &form);
    applyCommonSettings();
    resized(w->w(), w->h());
}

void THIPaintBox::resized(int width, int height) {
    m_bitmap.resize(width, height);
    m_bitmap.fill(clearColor);
    m_onScreen.clear();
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
    if (m_bitmap.empty() || m_onScreen.size() != stride * h) {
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

void THIPaintBox::copyArea(int x, int y, int x0, int y0, int x1, int y1) {
    const size_t stride = static_cast<size_t>(m_bitmap.width()) * 3;
    const uint8_t* from = m_bitmap.rgb() + y0 * stride + static_cast<size_t>(x0) * 3;
    fl_draw_image(from, x + x0, y + y0, x1 - x0, y1 - y0, 3, static_cast<int>(stride));
    if (m_onScreen.size() != stride * m_bitmap.height())
        m_onScreen.assign(m_bitmap.rgb(), m_bitmap.rgb() + stride * m_bitmap.height());
    else
        for (int row = y0; row < y1; ++row)
            std::memcpy(&m_onScreen[row * stride + static_cast<size_t>(x0) * 3],
                        from + (row - y0) * stride, static_cast<size_t>(x1 - x0) * 3);
    m_shownChanges = m_bitmap.changeCount();
    ++m_copies;
}
