// THILabel: single-line static text, left-aligned, drawn as it stands (an
// ampersand shows as itself). It sizes itself to its text: whenever the
// text changes, width = text width + 1 and height = text height + 1 in the
// label's font (the 1 at the desktop's scale), left and top edges kept; the window repaints what a
// shrinking label leaves behind.
#pragma once

#include "window/win.h"

#include <string>

class THILabel : public THIWin {
public:
    std::string text; // the text shown from set-up on
    uint8_t autoSize = 1;
    Link textInput; // data: the text setText shows
    Link onClick;   // event, Null (no behaviour needed beyond firing)

    void setup(THIMainForm& form);

    // Shows readStr(value, textInput, ""): a linked input's answer wins over
    // the value the call carries.
    void setText(TData& value, uint16_t index);

    // The text now shown.
    const std::string& caption() const { return m_caption; }
    void showText(const std::string& text);

protected:
    void applyFont(Fl_Font font, int size, Fl_Color color) override;

private:
    void fitToText();
    std::string m_caption;
};
