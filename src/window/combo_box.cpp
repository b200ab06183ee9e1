// The combo box over Fl_Input_Choice. Its traps: value(int) fires no
// callback (which select wants) but value(-1) reads outside the menu, so no
// item current is set by hand; typing and picking share one callback, so
// the menu button gets a callback of its own; and FLTK ignores a re-pick of
// the current item unless asked with FL_WHEN_NOT_CHANGED. Items go into a
// menu array of our own, so "/" or "&" in an item stays plain text.
#include "window/combo_box.h"

#include "graph/dispatcher.h"
#include "platform/os/text.h"
#include "window/main_form.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Input_Choice.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Menu_Item.H>

#include <algorithm>
#include <unordered_map>

namespace {

// The field of Fl_Input_Choice is a plain private Fl_Input that takes Up
// and Down itself, so the field's keys are looked at before FLTK hands
// them to it: Up and Down pick the item above or below, Alt+Down and F4
// open the list.
std::unordered_map<Fl_Widget*, THIComboBox*>& fields() {
    static auto* map = new std::unordered_map<Fl_Widget*, THIComboBox*>;
    return *map;
}

Fl_Event_Dispatch g_nextDispatch = nullptr;

// Drops the list down below the box, as the desktop's combo box does, with
// the shown item highlighted so that the arrows start from it, and picks
// what the user chose. FLTK's own drop-down highlights nothing, and given
// an item to highlight it lays the list over the box with that item on the
// field: the place asked for here is the one that puts the list's top edge
// right below the box again (FLTK's rule: top = Y + (H - item height) / 2 -
// item * item height - frame).
void dropDown(Fl_Input_Choice* combo) {
    Fl_Menu_Button* button = combo->menubutton();
    const Fl_Menu_Item* items = button->menu();
    if (!items || !items->text)
        return;
    const Fl_Menu_Item* shown = button->mvalue();
    int x = combo->x(), y = combo->y(), w = combo->w(), h = combo->h();
    int top = y;
    if (shown) {
        int itemHeight = 1;
        for (const Fl_Menu_Item* m = items; m->text; m = m->next()) {
            int textHeight = 0;
            m->measure(&textHeight, button);
            itemHeight = std::max(itemHeight, textHeight + 4); // FLTK's leading
        }
        // The list's frame: the button's, or a raised one where the button
        // has none (or a scheme is in use), as FLTK chooses it.
        Fl_Boxtype frame = button->box();
        if (Fl::scheme() || frame == FL_NO_BOX || frame == FL_FLAT_BOX)
            frame = FL_UP_BOX;
        const int index = static_cast<int>(shown - items);
        top = y + h - (h - itemHeight) / 2 + index * itemHeight + Fl::box_dx(frame);
    }
    const Fl_Menu_Item* m = items->pulldown(x, top, w, h, shown, button);
    button->picked(m);
}

bool fieldKey(THIComboBox* owner) {
    if (Fl::event_state() & (FL_CTRL | FL_META))
        return false;
    int key = Fl::event_key();
    int count = static_cast<int>(owner->itemTexts().size());
    if ((key == FL_Down && (Fl::event_state() & FL_ALT)) || key == FL_F + 4) {
        if (count > 0)
            dropDown(static_cast<Fl_Input_Choice*>(owner->widget()));
        return true;
    }
    if (key == FL_Up || key == FL_Down) {
        int i = owner->currentIndex();
        int next = key == FL_Down ? std::min(i + 1, count - 1) : std::max(i - 1, 0);
        if (count > 0 && next != i)
            owner->picked(next);
        return true;
    }
    return false;
}

int dispatch(int event, Fl_Window* window) {
    // While the list is down (a menu holds the grab) its keys are the
    // list's: Up and Down move its highlight, Return takes it.
    if (event == FL_KEYBOARD && Fl::focus() && !Fl::grab()) {
        auto it = fields().find(Fl::focus());
        if (it != fields().end()) {
            if (it->second->widget() && fieldKey(it->second))
                return 1;
        }
    }
    return g_nextDispatch ? g_nextDispatch(event, window) : Fl::handle_(event, window);
}

class ComboWidget : public Fl_Input_Choice {
public:
    ComboWidget(THIComboBox* owner, int x, int y, int w, int h)
        : Fl_Input_Choice(x, y, w, h), m_owner(owner) {
        static bool hooked = false;
        if (!hooked) {
            g_nextDispatch = Fl::event_dispatch();
            Fl::event_dispatch(dispatch);
            hooked = true;
        }
        fields()[input()] = owner;
    }
    ~ComboWidget() override { fields().erase(input()); }

    int handle(int event) override {
        // No focus moves between the field and the button inside.
        if (event == FL_KEYBOARD)
            return 0;
        // A press on the button drops the list down as the keys do; the
        // keyboard focus goes to the field, where the keys work.
        if (event == FL_PUSH && Fl::event_button() == FL_LEFT_MOUSE &&
            Fl::event_inside(menubutton())) {
            if (Fl::visible_focus())
                input()->take_focus();
            dropDown(this);
            return 1;
        }
        return Fl_Input_Choice::handle(event);
    }

    // The drop button is as wide as FLTK makes it at 96 dpi, at the
    // desktop's scale; the field takes the rest.
    void resize(int x, int y, int w, int h) override {
        Fl_Input_Choice::resize(x, y, w, h);
        const int dx = Fl::box_dx(box()), dy = Fl::box_dy(box());
        const int buttonW = std::min(scaleEdge(20), std::max(w - Fl::box_dw(box()), 0));
        const int innerH = h - Fl::box_dh(box());
        input()->resize(x + dx, y + dy, w - Fl::box_dw(box()) - buttonW, innerH);
        menubutton()->resize(x + w - dx - buttonW, y + dy, buttonW, innerH);
    }

    std::vector<Fl_Menu_Item> menuItems;
    THIComboBox* m_owner;
};

void menuPicked(Fl_Widget* w, void* self) {
    auto* button = static_cast<Fl_Menu_Button*>(w);
    static_cast<THIComboBox*>(self)->picked(button->value());
}

void typed(Fl_Widget* w, void* self) {
    auto* input = static_cast<Fl_Input*>(w);
    fireStr(static_cast<THIComboBox*>(self)->onChange, input->value());
}

} // namespace

THIComboBox::~THIComboBox() {
    Fl::remove_timeout(deliver, this);
}

std::vector<std::string> THIComboBox::splitItems(const std::string& text) {
    // A last break does not start an empty item.
    return splitLines(text, {.breakEndsLine = true});
}

void THIComboBox::setup(THIMainForm& form) {
    auto* combo = place<ComboWidget>(form, this);
    attach(combo, &form);
    applyCommonSettings();
    m_items = splitItems(items);
    buildMenu();
    combo->input()->readonly(editable ? 0 : 1);
    combo->input()->when(FL_WHEN_CHANGED);
    combo->input()->callback(typed, this);
    combo->value(initialText.c_str());
    showFromStart();
    combo->menubutton()->when(FL_WHEN_RELEASE | FL_WHEN_NOT_CHANGED);
    combo->menubutton()->callback(menuPicked, this);
}

void THIComboBox::buildMenu() {
    auto* combo = static_cast<ComboWidget*>(m_widget);
    combo->menuItems.clear();
    for (const std::string& item : m_items) {
        Fl_Menu_Item mi{};
        mi.label(item.c_str());
        mi.labelfont(flFont());
        mi.labelsize(flFontSize());
        mi.labelcolor(flFontColor());
        combo->menuItems.push_back(mi);
    }
    combo->menuItems.push_back(Fl_Menu_Item{});
    combo->menubutton()->menu(combo->menuItems.data());
    combo->menubutton()->value(static_cast<const Fl_Menu_Item*>(nullptr));
}

// The sunken field is the combo box's own drawing, not an edge added to it:
// the plain setting leaves it as it is, as it leaves the buttons and the
// slider.
void THIComboBox::apply3D() {
    if (ctl3D == 0)
        THIWin::apply3D();
}

Fl_Widget* THIComboBox::focusWidget() const {
    if (auto* combo = static_cast<Fl_Input_Choice*>(m_widget))
        return combo->input();
    return nullptr;
}

int THIComboBox::currentIndex() const {
    if (auto* combo = static_cast<Fl_Input_Choice*>(m_widget))
        return combo->menubutton()->mvalue() ? combo->menubutton()->value() : -1;
    return -1;
}

std::string THIComboBox::fieldText() const {
    if (auto* combo = static_cast<Fl_Input_Choice*>(m_widget))
        return combo->value();
    return initialText;
}

void THIComboBox::select(TData& value, uint16_t) {
    auto* combo = static_cast<Fl_Input_Choice*>(m_widget);
    if (!combo)
        return;
    int i = toInt(value);
    if (i < 0 || i >= static_cast<int>(m_items.size())) {
        combo->menubutton()->value(static_cast<const Fl_Menu_Item*>(nullptr));
        combo->value("");
    } else {
        combo->value(i);
    }
    showFromStart();
    tellWatcher(ControlChange::Shown);
    fireInt(onSelect, currentIndex());
}

void THIComboBox::picked(int index) {
    auto* combo = static_cast<Fl_Input_Choice*>(m_widget);
    if (!combo || index < 0 || index >= static_cast<int>(m_items.size()))
        return;
    combo->value(index);
    showFromStart();
    // Acted on later, from the message loop.
    Fl::remove_timeout(deliver, this);
    Fl::add_timeout(0.0, deliver, this);
    tellWatcher(ControlChange::Pressed);
}

void THIComboBox::showFromStart() {
    // The field shows its text from the start, all of it selected, as the
    // desktop's combo box does after a change of item.
    if (auto* combo = static_cast<Fl_Input_Choice*>(m_widget))
        combo->input()->position(0, combo->input()->size());
}

void THIComboBox::deliver(void* self) {
    auto* combo = static_cast<THIComboBox*>(self);
    int index = combo->currentIndex();
    if (combo->sendIndex)
        fireInt(combo->onSelChange, index);
    else
        fireStr(combo->onSelChange, index >= 0 ? combo->m_items[index] : std::string());
}
