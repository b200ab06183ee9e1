// THIComboBox: an editable drop-down list. The items come from one text
// split at line breaks (CR, or CR LF); until an item is current the field
// shows the initial text. select makes an item current without onSelChange
// (an index out of range leaves no item current and an empty field). A pick
// by the user, with the mouse in the drop-down list or with Up and Down in
// the field, is not acted on at once: a notification is posted to the
// message loop, and when it arrives the current index is read back and
// onSelChange fires with it (re-picking the current item counts too).
// Typing into the field changes nothing but the text (and fires onChange).
#pragma once

#include "window/win.h"

#include <string>
#include <vector>

class THIComboBox : public THIWin {
public:
    std::string items;       // "a\r\nb\r\n...": one item per line
    std::string initialText; // the field's text until an item is current
    uint8_t editable = 1;    // the field can be typed into
    uint8_t sendIndex = 1;   // onSelChange carries the index (else the text)

    // Kept for the record: nothing reads them.
    uint8_t sorted = 0;      // items keep their order
    int32_t itemHeight = 20; // owner-drawn lists only
    Link onSelChange;        // event, Int: the index the user made current
    Link onSelect;           // event, Int: the index after select
    Link onChange;           // event, Str: the user typed into the field

    ~THIComboBox() override;
    void setup(THIMainForm& form);
    Fl_Widget* focusWidget() const override;

    void select(TData& value, uint16_t index);

    // The current item's index, -1 when none.
    int currentIndex() const;
    std::string fieldText() const;
    const std::vector<std::string>& itemTexts() const { return m_items; }

    // Splits an items text as the list does (exposed for tests).
    static std::vector<std::string> splitItems(const std::string& text);

    // A pick by the user (the widget calls this): makes the item current,
    // shows its text and posts the notification.
    void picked(int index);

protected:
    void apply3D() override;

private:
    static void deliver(void* self);
    void buildMenu();
    void showFromStart();
    std::vector<std::string> m_items;
};
