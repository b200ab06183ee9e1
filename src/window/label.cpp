/*
 * Shows the label's caption and keeps the label's size fitted to it. showText stores the caption
 * and, once the widget exists, refits and repaints; setup builds the box, then shows the
 * configured text. applyFont refits because the measured size depends on the font. LabelBox reads
 * the caption from its owner at every draw and fires onClick on a left release.
 */
#include "window/label.h"

#include "graph/dispatcher.h"
#include "window/main_form.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>

namespace {

// Draws the text itself: FLTK's labels would read "@..." as a symbol.
class LabelBox : public Fl_Box {
public:
    LabelBox(THILabel* owner, int x, int y, int w, int h) : Fl_Box(x, y, w, h), m_owner(owner) {
        box(FL_FLAT_BOX);
    }

    void draw() override {
        draw_box();
        fl_font(labelfont(), labelsize());
        fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
        fl_push_clip(x(), y(), w(), h());
        // Passing 0 for draw_symbols keeps "@" as plain text; the clip stops a caption wider than
        // the box from painting outside it.
        fl_draw(m_owner->caption().c_str(), x(), y(), w(), h(),
                FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE, nullptr, 0);
        fl_pop_clip();
    }

    int handle(int event) override {
        // Taking the push makes FLTK send the release here; a release outside the box or with
        // another button fires nothing.
        if (event == FL_PUSH)
            return 1;
        if (event == FL_RELEASE) {
            if (Fl::event_inside(this) && Fl::event_button() == FL_LEFT_MOUSE)
                fireNull(m_owner->onClick);
            return 1;
        }
        return Fl_Box::handle(event); // enter and leave, for the tooltip
    }

private:
    THILabel* m_owner;
};

} // namespace

void THILabel::setup(THIMainForm& form) {
    auto* box = place<LabelBox>(form, this);
    attach(box, &form);
    applyCommonSettings();
    showText(text);
}

void THILabel::applyFont(Fl_Font font, int size, Fl_Color color) {
    THIWin::applyFont(font, size, color);
    // The refit runs after the base call so that it measures in the new font.
    if (!m_caption.empty())
        fitToText();
}

void THILabel::setText(TData& value, uint16_t) {
    showText(readStr(value, textInput, ""));
}

void THILabel::showText(const std::string& newText) {
    m_caption = newText;
    if (!m_widget)
        return;
    fitToText();
    m_widget->redraw();
}

void THILabel::fitToText() {
    Fl_Widget* w = m_widget;
    if (!w || !autoSize)
        return;
    fl_font(w->labelfont(), w->labelsize());
    int tw = 0, th = 0;
    // Width 0 measures without wrapping; an empty caption measures 0 high, so it gets one line's
    // height. A 40 by 15 caption at scale 1 becomes 41 by 16.
    fl_measure(m_caption.c_str(), tw, th, 0);
    if (m_caption.empty())
        th = fl_height();
    // The pixel added to the text's size is one of the layout's.
    const int more = scaleEdge(1);
    int oldX = w->x(), oldY = w->y(), oldW = w->w(), oldH = w->h();
    // An unchanged size skips both the resize and the repaint.
    if (tw + more == oldW && th + more == oldH)
        return;
    w->resize(oldX, oldY, tw + more, th + more);
    // FLTK does not repaint what a shrinking widget uncovers.
    if (Fl_Window* win = w->window())
        win->damage(FL_DAMAGE_ALL, oldX, oldY, oldW, oldH);
}
