// The paint box over a plain FLTK widget. A repaint that refresh asked for
// skips the copy to the screen when the bitmap is exactly what the last
// copy showed (an idle spectrum is most of the time); a repaint FLTK asks
// for itself (window shown or uncovered) always copies.
#include "window/paint_box.h"

#include "graph/dispatcher.h"
#include "window/main_form.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>

#include <cstring>

namespace {

constexpr uchar RefreshDamage = FL_DAMAGE_USER1;

class PaintBoxWidget : public Fl_Widget {
public:
    PaintBoxWidget(THIPaintBox* owner, int x, int y, int w, int h)
        : Fl_Widget(x, y, w, h), m_owner(owner) {
        box(FL_NO_BOX);
    }

    void draw() override { m_owner->paint(x(), y(), (damage() & ~RefreshDamage) != 0); }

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

void THIPaintBox::refresh(TData&, uint16_t) {
    if (m_widget)
        m_widget->damage(RefreshDamage);
}

void THIPaintBox::image(TData& value, uint16_t) {
    value = TData::Object(&m_bitmap);
}

void THIPaintBox::paint(int x, int y, bool wholeArea) {
    if (clearOnPaint)
        m_bitmap.fill(clearColor);
    fireNull(onDraw);
    if (m_bitmap.empty())
        return;
    size_t bytes = static_cast<size_t>(m_bitmap.width()) * m_bitmap.height() * 3;
    if (!wholeArea && m_onScreen.size() == bytes &&
        std::memcmp(m_onScreen.data(), m_bitmap.rgb(), bytes) == 0)
        return;
    fl_draw_image(m_bitmap.rgb(), x, y, m_bitmap.width(), m_bitmap.height(), 3, 0);
    m_onScreen.assign(m_bitmap.rgb(), m_bitmap.rgb() + bytes);
    ++m_copies;
}
