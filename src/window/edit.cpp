// The edit box over Fl_Input. FLTK counts positions in bytes, the program
// in characters: the caret kept by setText is carried over as a count of
// UTF-8 characters, so it never lands inside one.
#include "window/edit.h"

#include "graph/dispatcher.h"
#include "platform/ui/clipboard.h"
#include "window/main_form.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Secret_Input.H>

#include <algorithm>

namespace {

// Characters before byte offset `bytes` (continuation bytes are not counted).
size_t charsBefore(const std::string& s, size_t bytes) {
    // Counts lead bytes, those whose top two bits are not 10, among the first min(bytes, size)
    // bytes: in "aéb", where é takes two bytes, offset 3 gives 2.
    size_t n = 0;
    for (size_t i = 0; i < std::min(bytes, s.size()); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            ++n;
    return n;
}

// Byte offset of character `chars` (the end when the text is shorter).
size_t byteOfChar(const std::string& s, size_t chars) {
    // Returns the lead byte of character number chars: in "éa" character 1 starts at byte 2; a
    // count past the last character gives the text's size.
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (n == chars)
                return i;
            ++n;
        }
    }
    return s.size();
}

} // namespace

class EditWidget : public Fl_Input {
public:
    EditWidget(THIEdit* owner, int x, int y, int w, int h) : Fl_Input(x, y, w, h), m_owner(owner) {
        // Enter calls back even when the text has not changed, so changed() must tell an Enter
        // from an edit.
        when(FL_WHEN_CHANGED | FL_WHEN_ENTER_KEY_ALWAYS);
    }

    int handle(int event) override {
        if (event == FL_PUSH) {
            // The button is read before Fl_Input handles the press.
            int button = Fl::event_button();
            int handled = Fl_Input::handle(event);
            // The tracker notices if whatever onMouseDown triggers deletes this widget, so the
            // menu only opens on a widget that still exists.
            Fl_Widget_Tracker alive(this);
            // Any button other than left and right counts as 2.
            int index = button == FL_LEFT_MOUSE ? 0 : button == FL_RIGHT_MOUSE ? 1 : 2;
            fireInt(m_owner->onMouseDown, index);
            if (alive.exists() && button == FL_RIGHT_MOUSE)
                contextMenu();
            // A right click counts as handled even when Fl_Input did not take the press.
            return handled || button == FL_RIGHT_MOUSE;
        }
        return Fl_Input::handle(event);
    }

    // A read-only box shows its focus by a dotted frame inside its edge:
    // FLTK's only sign is a small caret, and none while text is selected.
    void draw() override {
        Fl_Input::draw();
        if (readonly() && Fl::focus() == this && Fl::visible_focus())
            draw_focus(box(), x(), y(), w(), h());
    }

private:
    void contextMenu() {
        // position and mark are byte offsets in either order; the copied bytes run from a up to b.
        int a = std::min(position(), mark()), b = std::max(position(), mark());
        // The zero-initialised second item ends the menu list.
        Fl_Menu_Item items[2] = {};
        items[0].label("Копировать");
        // The item is greyed out while nothing is selected.
        items[0].flags = a == b ? FL_MENU_INACTIVE : 0;
        items[0].labelfont(textfont());
        items[0].labelsize(textsize());
        const Fl_Menu_Item* picked = items->popup(Fl::event_x(), Fl::event_y());
        if (picked == &items[0])
            copyToClipboard(std::string(value() + a, value() + b));
    }

    THIEdit* m_owner;
};

namespace {

void changed(Fl_Widget* w, void* self) {
    auto* edit = static_cast<THIEdit*>(self);
    auto* input = static_cast<Fl_Input*>(w);
    if (Fl::event() == FL_KEYBOARD &&
        (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
        // For Enter, onEnter fires only when it is linked, the box empties only then, and onChange
        // never fires for that callback.
        if (edit->onEnter.isSet()) {
            fireStr(edit->onEnter, input->value());
            if (edit->clearAfterEnter)
                edit->showText("");
        }
        return;
    }
    // Away from Enter, onChange fires only while FLTK marks the text as changed.
    if (input->changed())
        fireStr(edit->onChange, input->value());
}

} // namespace

void THIEdit::setup(THIMainForm& form) {
    Fl_Input* input = place<EditWidget>(form, this);
    if (password)
        input->input_type(FL_SECRET_INPUT);
    input->readonly(readOnly ? 1 : 0);
    // maximum_size counts bytes; 0 or less leaves FLTK's default limit.
    if (maxLength > 0)
        input->maximum_size(maxLength);
    input->callback(changed, this);
    attach(input, &form);
    applyCommonSettings();
    input->value(initialText.c_str(), static_cast<int>(initialText.size()));
}

void THIEdit::applyFont(Fl_Font font, int size, Fl_Color color) {
    auto* input = static_cast<Fl_Input*>(m_widget);
    // Fl_Input draws its text with the text font, size and colour rather than the label ones, so
    // both sets are applied.
    input->textfont(font);
    input->textsize(size);
    input->textcolor(color);
    THIWin::applyFont(font, size, color);
}

std::string THIEdit::currentText() const {
    // Before setup there is no widget and the stored initialText answers; size() keeps any bytes
    // after an embedded NUL.
    if (auto* input = static_cast<Fl_Input*>(m_widget))
        return std::string(input->value(), static_cast<size_t>(input->size()));
    return initialText;
}

void THIEdit::showText(const std::string& newText) {
    auto* input = static_cast<Fl_Input*>(m_widget);
    // Before setup the text is stored so that setup shows it.
    if (!input) {
        initialText = newText;
        return;
    }
    std::string old = currentText();
    // The caret is carried over by characters: old "éa" with the selection starting at byte 2 is
    // character 1, which in new "xyz" is byte 1; any selection collapses there.
    size_t startChars =
        charsBefore(old, static_cast<size_t>(std::min(input->position(), input->mark())));
    input->value(newText.data(), static_cast<int>(newText.size()));
    int caret = static_cast<int>(byteOfChar(newText, startChars));
    input->position(caret, caret);
    tellWatcher(ControlChange::Shown);
}

void THIEdit::setText(TData& value, uint16_t) {
    showText(readStr(value, textInput, ""));
}

void THIEdit::text(TData& value, uint16_t) {
    value = TData::Str(currentText());
}

void THIEdit::selectAll(TData&, uint16_t) {
    // The cursor goes to the end and the mark to 0, so the whole text is selected.
    if (auto* input = static_cast<Fl_Input*>(m_widget))
        input->position(input->size(), 0);
}
