/*
 * Builds the FLTK push button and routes its presses: a mouse click, Space and press() all reach
 * the widget callback clicked. clicked fires onClick first and then tells the watcher.
 */
#include "window/button.h"

#include "graph/dispatcher.h"
#include "window/main_form.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>

// The widget's callback: a click, Space, or press().
void THIButton::clicked(Fl_Widget*, void* self) {
    auto* button = static_cast<THIButton*>(self);
    fireNull(button->onClick);
    button->tellWatcher(ControlChange::Pressed);
}

void THIButton::press() {
    // A hidden or disabled button ignores press(), just as it ignores the mouse, so neither
    // onClick nor the watcher hears of the press.
    if (m_widget && m_widget->visible_r() && m_widget->active_r())
        m_widget->do_callback();
}

void THIButton::setup(THIMainForm& form) {
    auto* b = place<Fl_Button>(form);
    b->copy_label(caption.c_str());
    b->align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE | FL_ALIGN_WRAP | FL_ALIGN_CLIP);
    b->callback(clicked, this);
    attach(b, &form);
    applyCommonSettings();
}

void THIButton::applyFlat() {
    m_widget->box(FL_FLAT_BOX);
    // The flat look keeps a thin sunken frame while the button is held down, so a press still
    // shows.
    static_cast<Fl_Button*>(m_widget)->down_box(FL_THIN_DOWN_BOX);
}
