#include "window/button.h"

#include "graph/dispatcher.h"
#include "window/main_form.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>

namespace {

void clicked(Fl_Widget*, void* self) {
    fireNull(static_cast<THIButton*>(self)->onClick);
}

} // namespace

void THIButton::setup(THIMainForm& form) {
    form.window()->begin();
    auto* b = new Fl_Button(left, top, width, height);
    form.window()->end();
    b->copy_label(caption.c_str());
    b->align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE | FL_ALIGN_WRAP | FL_ALIGN_CLIP);
    b->callback(clicked, this);
    attach(b, &form);
    applyCommonSettings();
}

void THIButton::applyFlat() {
    m_widget->box(FL_FLAT_BOX);
    static_cast<Fl_Button*>(m_widget)->down_box(FL_THIN_DOWN_BOX);
}
