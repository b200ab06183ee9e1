// THIButton: a push button. onClick fires when it is clicked with the mouse
// or pressed with the keyboard (Space while it has the focus). It is never a
// default button: Enter does not press it. Its caption wraps onto several
// lines when it does not fit.
#pragma once

#include "window/win.h"

#include <string>

class THIButton : public THIWin {
public:
    std::string caption;
    Link onClick; // event, Null

    void setup(THIMainForm& form);
    Fl_Widget* focusWidget() const override { return m_widget; }

    // Presses the button as a click does, when it can be clicked (shown and
    // enabled): onClick fires, then the watcher hears of the press.
    void press();

protected:
    void applyFlat() override;
    static void clicked(Fl_Widget* widget, void* self);
    void apply3D() override {} // buttons keep their standard look
};
