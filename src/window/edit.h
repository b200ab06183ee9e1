// THIEdit: a single-line edit box. Read-only here: the text can be selected
// and copied but not typed into. setText replaces the text and keeps the
// caret where the selection started (within the new text), nothing
// selected; the text getter answers the text as a Str. A press of any mouse
// button is handled as usual first, then onMouseDown fires with the button
// (0 left, 1 right, 2 middle); selectAll selects the whole text. A right
// click offers a small "Копировать" menu.
#pragma once

#include "window/win.h"

#include <string>

class THIEdit : public THIWin {
public:
    std::string initialText;
    uint8_t readOnly = 0;
    uint8_t password = 0;
    uint8_t textAlign = 0;       // 0 left, 1 right, 2 centre (left is the one supported)
    int32_t maxLength = 0;       // bytes; 0: no limit
    uint8_t clearAfterEnter = 0; // empty the box after onEnter fired
    Link textInput;              // data: the text setText shows
    Link onMouseDown;            // event, Int: the button pressed
    Link onChange;               // event, Str: the user changed the text
    Link onEnter;                // event, Str: Enter pressed

    void setup(THIMainForm& form);
    Fl_Widget* focusWidget() const override { return m_widget; }

    void setText(TData& value, uint16_t index);
    void text(TData& value, uint16_t index); // data getter
    void selectAll(TData& value, uint16_t index);

    std::string currentText() const;
    void showText(const std::string& text);

protected:
    void applyFont(Fl_Font font, int size, Fl_Color color) override;

private:
    friend class EditWidget;
};
