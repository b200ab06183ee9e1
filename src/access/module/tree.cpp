/*
 * Exposes the main window and any open message boxes to screen readers through ATK, using one
 * GObject per Node whose callbacks read the live FLTK controls each time they are asked. Tree
 * builds the main window's nodes once in its constructor, and adds or drops box nodes as boxes
 * open and close (addOpenBoxes, closedBoxes, removeBox). Each GObject holds a pointer back to its
 * Node. Before its reference is released, that pointer is moved to the shared g_gone node, so a
 * reader that still holds the object gets a defunct answer. Requests that change something (click,
 * focus, select, set value) never run inside the ATK call: they are queued in Presses, which runs
 * one per zero-delay FLTK timeout and drops any press aimed at a window that is not taking input.
 * GTypes are registered by name on first use and reused by later sessions.
 */
#include "access/module/tree.h"

#include "program_info.h"
#include "window/button.h"
#include "window/combo_box.h"
#include "window/edit.h"
#include "window/label.h"
#include "window/main_form.h"
#include "window/paint_box.h"
#include "window/scroll_bar.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Window.H>

#include <algorithm>
#include <cmath>

namespace {

// Once this many presses are waiting, Presses::queue drops new ones without telling the caller,
// who has already been answered TRUE.
constexpr size_t MaxWaitingPresses = 64; // a flood of calls beyond this is dropped
// The fixed name reported for the Animation node, which has no caption of its own.
constexpr const char* SpectrumName = "Спектр";

// ---------------------------------------------------------------- the GObject

struct RvlAccessible {
    AtkObject parent;
    // Set by Tree::add right after g_object_new, and moved to g_gone when the node is dropped.
    Node* node;
};
// Adds nothing to AtkObjectClass; only its size is passed to g_type_register_static_simple.
struct RvlAccessibleClass {
    AtkObjectClass parent;
};

// Every registered type derives from ATK_TYPE_OBJECT, so the parent class taken from the first
// classInit serves them all; refStateSet chains to it.
AtkObjectClass* g_atkObjectClass = nullptr; // AtkObject's own methods

// What the objects of a closed box (or of an ended session) point to: a
// reader may still hold them and ask, and hears that they are gone.
Node g_gone = [] {
    // Kind Gone with no control, tree, box or children: getName gives "", refStateSet gives
    // DEFUNCT, getExtents gives -1s, and actions return FALSE.
    Node n;
    n.kind = NodeKind::Gone;
    return n;
}();

Node* nodeOf(gpointer object) {
    // Valid only for objects made by Tree::add, whose instance struct is RvlAccessible.
    return reinterpret_cast<RvlAccessible*>(object)->node;
}

template <class T> T* control(const Node* n) {
    // Unchecked downcast: the caller must pick the T that goes with the node's kind, e.g.
    // THIButton for a Button node.
    return static_cast<T*>(n->control);
}

Fl_Double_Window* shownWindow(const AccessControls& c) {
    // Null when there is no form, no FLTK window yet, or the window is not shown; callers treat
    // null as "not on screen".
    Fl_Double_Window* w = c.window ? c.window->window() : nullptr;
    return w && w->shown() ? w : nullptr;
}

const gchar* keep(Node* n, std::string text) {
    // The name ATK receives is not freed by the caller, so it is kept in the node; it stays valid
    // until the next keep on the same node.
    n->cache = std::move(text);
    return n->cache.c_str();
}

const gchar* getName(AtkObject* object) {
    Node* n = nodeOf(object);
    const OpenMessageBox* box = boxOf(n);
    // Every name is built from the controls at call time, so a renamed button or a new title is
    // read at once.
    switch (n->kind) {
    case NodeKind::Application:
        return kProgramName;
    case NodeKind::Frame:
        return keep(n, control<THIMainForm>(n)->caption);
    case NodeKind::Button:
        return keep(n, control<THIButton>(n)->caption);
    case NodeKind::Slider:
        return keep(n, n->control->hint); // the slider shows no text of its own
    case NodeKind::Animation:
        return SpectrumName;
    case NodeKind::List:
    case NodeKind::Title:
        // These have no name; the title's words are offered through its Text interface instead.
        return "";
    case NodeKind::Combo:
    case NodeKind::Item:
    case NodeKind::Label:
    case NodeKind::News:
    case NodeKind::BoxText:
        // For these kinds the name is the shown text, taken from nodeText.
        return keep(n, nodeText(n));
    case NodeKind::Box:
        // Once the box has closed, boxOf is null and the name becomes empty.
        return keep(n, box ? *box->caption : "");
    case NodeKind::BoxButton:
        return keep(n, box && box->ok->label() ? box->ok->label() : "");
    case NodeKind::Gone:
        return "";
    }
    // Reached only if the kind is outside the enum.
    return "";
}

const gchar* getDescription(AtkObject* object) {
    Node* n = nodeOf(object);
    // The hint lives in the control, so the pointer stays valid as long as the control does; nodes
    // without a control have no description.
    return n->control ? n->control->hint.c_str() : "";
}

gint getChildCount(AtkObject* object) {
    // Fixed for the main window's nodes; the application's count grows and shrinks as box nodes
    // are added and removed.
    return static_cast<gint>(nodeOf(object)->children.size());
}

AtkObject* refChild(AtkObject* object, gint i) {
    Node* n = nodeOf(object);
    if (i < 0 || i >= static_cast<gint>(n->children.size()))
        return nullptr;
    // ATK's ref_child hands the caller a new reference, hence g_object_ref; an index out of range
    // gives null.
    return ATK_OBJECT(g_object_ref(n->children[static_cast<size_t>(i)]->atk));
}

gint getIndexInParent(AtkObject* object) {
    // add and removeBox keep index equal to the position among siblings; the root has no parent,
    // so it answers -1.
    return nodeOf(object)->parent ? nodeOf(object)->index : -1;
}

bool focused(const Node* n) {
    Fl_Widget* f = n->control ? n->control->focusWidget() : nullptr;
    // True when FLTK's focus is the control's focus widget itself or a widget inside it.
    return f && Fl::focus() && (Fl::focus() == f || f->contains(Fl::focus()));
}

void addBoxStates(const Node* n, AtkStateSet* set) {
    auto add = [set](AtkStateType s) { atk_state_set_add_state(set, s); };
    const OpenMessageBox* box = boxOf(n);
    // A closed box reports DEFUNCT and nothing else.
    if (!box) {
        add(ATK_STATE_DEFUNCT);
        return;
    }
    add(ATK_STATE_ENABLED);
    add(ATK_STATE_SENSITIVE);
    // shown() means a native window exists; visible() means it is not hidden. Both are needed
    // before it counts as on screen.
    if (box->window->shown() && box->window->visible()) {
        add(ATK_STATE_VISIBLE);
        add(ATK_STATE_SHOWING);
    }
    Fl_Widget* focus = Fl::focus();
    switch (n->kind) {
    case NodeKind::Box:
        add(ATK_STATE_MODAL);
        // The box is ACTIVE while the focused widget belongs to the box's own window.
        if (focus && focus->top_window() == box->window)
            add(ATK_STATE_ACTIVE);
        break;
    case NodeKind::BoxText:
        add(ATK_STATE_MULTI_LINE);
        break;
    case NodeKind::BoxButton:
        add(ATK_STATE_FOCUSABLE);
        // OK is the box's only button, so it is also its default.
        add(ATK_STATE_DEFAULT);
        if (focus == box->ok)
            add(ATK_STATE_FOCUSED);
        break;
    default:
        break;
    }
}

AtkStateSet* refStateSet(AtkObject* object) {
    Node* n = nodeOf(object);
    // Starts from AtkObject's default set. Gone and the box kinds are handled first because they
    // never touch the main window's controls.
    AtkStateSet* set = g_atkObjectClass->ref_state_set(object);
    auto add = [set](AtkStateType s) { atk_state_set_add_state(set, s); };
    switch (n->kind) {
    case NodeKind::Gone:
        add(ATK_STATE_DEFUNCT);
        return set;
    case NodeKind::Box:
    case NodeKind::BoxText:
    case NodeKind::BoxButton:
        addBoxStates(n, set);
        return set;
    default:
        break;
    }
    const AccessControls& c = n->tree->controls();
    Fl_Double_Window* window = shownWindow(c);
    // These kinds have no control, so they are settled here before n->control is dereferenced
    // below.
    switch (n->kind) {
    case NodeKind::Application:
        return set;
    case NodeKind::Frame:
        add(ATK_STATE_ENABLED);
        add(ATK_STATE_SENSITIVE);
        if (window && window->visible()) {
            add(ATK_STATE_VISIBLE);
            add(ATK_STATE_SHOWING);
        }
        if (windowActive(c))
            add(ATK_STATE_ACTIVE);
        return set;
    case NodeKind::List:
        add(ATK_STATE_ENABLED);
        add(ATK_STATE_SENSITIVE);
        return set;
    case NodeKind::News:
        // The notice is on screen only while the window is shown and there is a title to announce.
        if (window && !c.title->currentText().empty()) {
            add(ATK_STATE_VISIBLE);
            add(ATK_STATE_SHOWING);
        }
        return set;
    case NodeKind::Item:
        add(ATK_STATE_ENABLED);
        add(ATK_STATE_SENSITIVE);
        add(ATK_STATE_SELECTABLE);
        // For example, item 3 is SELECTED only while the channel box's currentIndex() is 3.
        if (c.channels->currentIndex() == n->item)
            add(ATK_STATE_SELECTED);
        return set;
    default:
        break;
    }
    // Only kinds that have a control reach this point; if that control has no widget, the node
    // reports DEFUNCT.
    Fl_Widget* w = n->control->widget();
    if (!w) {
        add(ATK_STATE_DEFUNCT);
        return set;
    }
    // active_r also checks the parents, so a control inside a deactivated group is not enabled.
    if (w->active_r()) {
        add(ATK_STATE_ENABLED);
        add(ATK_STATE_SENSITIVE);
    }
    if (w->visible()) {
        add(ATK_STATE_VISIBLE);
        // SHOWING also needs the main window on screen and every parent visible.
        if (window && w->visible_r())
            add(ATK_STATE_SHOWING);
    }
    // Only controls that expose a focus widget are focusable.
    if (n->control->focusWidget()) {
        add(ATK_STATE_FOCUSABLE);
        if (focused(n))
            add(ATK_STATE_FOCUSED);
    }
    switch (n->kind) {
    case NodeKind::Combo:
        add(ATK_STATE_EXPANDABLE);
        break;
    case NodeKind::Slider:
        add(ATK_STATE_HORIZONTAL);
        break;
    case NodeKind::Title:
        add(ATK_STATE_READ_ONLY);
        add(ATK_STATE_SINGLE_LINE);
        add(ATK_STATE_SELECTABLE_TEXT);
        break;
    default:
        break;
    }
    return set;
}

AtkAttributeSet* attribute(AtkAttributeSet* set, const char* name, const char* value) {
    // The list is freed with atk_attribute_set_free, which g_frees each name and value, so they
    // are allocated here with g_malloc and g_strdup.
    auto* a = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
    a->name = g_strdup(name);
    a->value = g_strdup(value);
    return g_slist_append(set, a);
}

AtkAttributeSet* getAttributes(AtkObject* object) {
    AtkAttributeSet* set = nullptr;
    // A new title is news a listener wants, spoken when the reader is free.
    if (nodeOf(object)->kind == NodeKind::Title) {
        set = attribute(set, "live", "polite");
        set = attribute(set, "container-live", "polite");
    }
    return set;
}

void classInit(gpointer klass, gpointer) {
    auto* c = ATK_OBJECT_CLASS(klass);
    // Runs once per registered type; the first call stores the shared parent class.
    if (!g_atkObjectClass)
        g_atkObjectClass = ATK_OBJECT_CLASS(g_type_class_peek_parent(klass));
    c->get_name = getName;
    c->get_description = getDescription;
    c->get_n_children = getChildCount;
    c->ref_child = refChild;
    c->get_index_in_parent = getIndexInParent;
    c->ref_state_set = refStateSet;
    c->get_attributes = getAttributes;
}

// ---------------------------------------------------------------- interfaces

// The widget whose place the node has.
Fl_Widget* placeOf(const Node* n) {
    const OpenMessageBox* box = boxOf(n);
    // The Frame maps to the shown window itself, so getExtents sees w == window for it.
    switch (n->kind) {
    case NodeKind::Frame:
        return shownWindow(n->tree->controls());
    case NodeKind::Box:
        return box ? box->window : nullptr;
    case NodeKind::BoxText:
        return box ? box->text : nullptr;
    case NodeKind::BoxButton:
        return box ? box->ok : nullptr;
    default:
        return n->control ? n->control->widget() : nullptr;
    }
}

// The shown window the node is in.
Fl_Window* windowOf(const Node* n) {
    // Checked first because g_gone has no tree to read the controls from.
    if (n->kind == NodeKind::Gone)
        return nullptr;
    if (const OpenMessageBox* box = boxOf(n))
        return box->window->shown() ? box->window : nullptr;
    return shownWindow(n->tree->controls());
}

void getExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                AtkCoordType coords) {
    Node* n = nodeOf(component);
    *x = *y = *width = *height = -1;
    Fl_Widget* w = placeOf(n);
    Fl_Window* window = windowOf(n);
    if (!w || !window)
        return;
    // FLTK keeps a control's place in its window's client area, and the
    // window's own place on the screen.
    bool frame = w == window;
    // For example, a button at (10,20) in a window at (100,200) gives (110,220) on the screen and
    // (10,20) otherwise; the window's own nodes start at 0,0.
    int left = frame ? 0 : w->x(), top = frame ? 0 : w->y();
    // Any other coordinate type gets window-relative values.
    if (coords == ATK_XY_SCREEN) {
        left += window->x();
        top += window->y();
    }
    *x = left;
    *y = top;
    *width = w->w();
    *height = w->h();
}

// Queues `act` on a box's OK, run while that box is the innermost one open
// (see Presses), so on the last box open then.
gboolean queueOnOk(const Node* n, void (*act)(Fl_Widget* ok)) {
    if (!boxOf(n))
        return FALSE;
    // The OK widget is looked up when the press runs. Presses::run only runs it while n->box is
    // the serial of the innermost open box, so back() is that box.
    n->tree->presses().queue([act] { act(openMessageBoxes().back().ok); }, n->box);
    return TRUE;
}

gboolean grabFocus(AtkComponent* component) {
    Node* n = nodeOf(component);
    if (n->kind == NodeKind::BoxButton)
        return queueOnOk(n, [](Fl_Widget* ok) { ok->take_focus(); });
    if (!n->control || !n->control->focusWidget())
        return FALSE;
    THIWin* c = n->control;
    // The control is captured rather than the widget, and its focus widget is asked for again at
    // run time, because it may be gone by then.
    n->tree->presses().queue([c] {
        if (Fl_Widget* f = c->focusWidget())
            f->take_focus();
    });
    // TRUE means the request was queued, not that focus has moved.
    return TRUE;
}

void componentInit(gpointer iface, gpointer) {
    auto* i = static_cast<AtkComponentIface*>(iface);
    i->get_extents = getExtents;
    i->grab_focus = grabFocus;
}

// ATK_TYPE_WINDOW has no methods to fill in; adding the interface marks the Frame and Box types as
// windows.
void windowInit(gpointer, gpointer) {}

gint getActionCount(AtkAction*) {
    // Button and BoxButton, the only kinds with this interface, each offer a single action.
    return 1;
}

const gchar* getActionName(AtkAction*, gint i) {
    return i == 0 ? "click" : nullptr;
}

gboolean doAction(AtkAction* action, gint i) {
    Node* n = nodeOf(action);
    if (i != 0 || n->kind == NodeKind::Gone)
        return FALSE;
    // As the button's click: the box closes and its caller goes on.
    if (n->kind == NodeKind::BoxButton)
        return queueOnOk(n, [](Fl_Widget* ok) { ok->do_callback(); });
    // Only the Button and BoxButton types implement Action, so any other node that gets here is a
    // Button.
    THIButton* button = control<THIButton>(n);
    n->tree->presses().queue([button] { button->press(); });
    return TRUE;
}

void actionInit(gpointer iface, gpointer) {
    auto* i = static_cast<AtkActionIface*>(iface);
    i->get_n_actions = getActionCount;
    i->get_name = getActionName;
    i->get_localized_name = getActionName;
    i->do_action = doAction;
}

// The channel box's selection is its current channel; selecting one picks
// it as the user does.
gboolean addSelection(AtkSelection* selection, gint i) {
    Node* n = nodeOf(selection);
    THIComboBox* channels = n->tree->controls().channels;
    // Checked against the current channel count; with 5 channels, i = 5 is refused.
    if (i < 0 || i >= static_cast<gint>(channels->itemTexts().size()))
        return FALSE;
    // picked runs later from the loop, as the user's own choice does.
    n->tree->presses().queue([channels, i] { channels->picked(i); });
    return TRUE;
}

AtkObject* refSelection(AtkSelection* selection, gint i) {
    Node* n = nodeOf(selection);
    int current = n->tree->controls().channels->currentIndex();
    Node* list = n->children.empty() ? nullptr : n->children.front();
    // There is a single selection at index 0: the current item of the List node, which is the
    // combo's first child. The size check covers channels added after the items were built.
    if (i != 0 || current < 0 || !list || current >= static_cast<int>(list->children.size()))
        return nullptr;
    return ATK_OBJECT(g_object_ref(list->children[static_cast<size_t>(current)]->atk));
}

gint getSelectionCount(AtkSelection* selection) {
    // The channel box always has at most one selected item.
    return nodeOf(selection)->tree->controls().channels->currentIndex() >= 0 ? 1 : 0;
}

gboolean isChildSelected(AtkSelection* selection, gint i) {
    // i is compared directly with the channel index.
    return nodeOf(selection)->tree->controls().channels->currentIndex() == i;
}

void selectionInit(gpointer iface, gpointer) {
    auto* i = static_cast<AtkSelectionIface*>(iface);
    i->add_selection = addSelection;
    i->ref_selection = refSelection;
    i->get_selection_count = getSelectionCount;
    i->is_child_selected = isChildSelected;
}

// The slider's value is the volume slider's position.
void getValueAndText(AtkValue* value, gdouble* current, gchar** text) {
    // The position is read at call time, so it follows drags by the user as well.
    int p = control<THIScrollBar>(nodeOf(value))->currentPosition();
    if (current)
        *current = p;
    // No text: the number is the value (and the bridge would not free it).
    if (text)
        *text = nullptr;
}

AtkRange* getRange(AtkValue* value) {
    auto* bar = control<THIScrollBar>(nodeOf(value));
    // The range's bounds come from the bar's min and max at call time.
    return atk_range_new(bar->min, bar->max, nullptr);
}

gdouble getIncrement(AtkValue*) {
    // Positions are whole numbers, so a step is 1.
    return 1;
}

// As a thumb released at that place: the number and the sound follow.
void setValue(AtkValue* value, gdouble to) {
    Node* n = nodeOf(value);
    auto* bar = control<THIScrollBar>(n);
    // NaN and infinity are ignored; the call has no way to report a failure.
    if (!std::isfinite(to))
        return;
    // Rounded and clamped: with min 0 and max 100, 42.6 becomes 43 and 150 becomes 100.
    int p = static_cast<int>(std::lround(std::clamp(to, double(bar->min), double(bar->max))));
    n->tree->presses().queue([bar, p] {
        // Compared at run time, so a value the bar has already reached in the meantime sends no
        // notification.
        if (p != bar->currentPosition()) {
            // ThumbPosition then EndScroll, in that order, so the bar handles it as a thumb
            // dragged there and released.
            bar->notify(ScrollCode::ThumbPosition, p);
            bar->notify(ScrollCode::EndScroll);
        }
    });
}

// The older calls, which readers still use.
void putDouble(GValue* out, double v) {
    g_value_init(out, G_TYPE_DOUBLE);
    g_value_set_double(out, v);
}
void getCurrentValue(AtkValue* value, GValue* out) {
    putDouble(out, control<THIScrollBar>(nodeOf(value))->currentPosition());
}
void getMinimumValue(AtkValue* value, GValue* out) {
    putDouble(out, control<THIScrollBar>(nodeOf(value))->min);
}
void getMaximumValue(AtkValue* value, GValue* out) {
    putDouble(out, control<THIScrollBar>(nodeOf(value))->max);
}
void getMinimumIncrement(AtkValue*, GValue* out) {
    putDouble(out, 1);
}
gboolean setCurrentValue(AtkValue* value, const GValue* to) {
    // Only doubles and ints are accepted; any other GValue type is refused.
    if (!G_VALUE_HOLDS(to, G_TYPE_DOUBLE) && !G_VALUE_HOLDS(to, G_TYPE_INT))
        return FALSE;
    setValue(value,
             G_VALUE_HOLDS(to, G_TYPE_DOUBLE) ? g_value_get_double(to) : g_value_get_int(to));
    return TRUE;
}

void valueInit(gpointer iface, gpointer) {
    auto* i = static_cast<AtkValueIface*>(iface);
    i->get_value_and_text = getValueAndText;
    i->get_range = getRange;
    i->get_increment = getIncrement;
    i->set_value = setValue;
    i->get_current_value = getCurrentValue;
    i->get_minimum_value = getMinimumValue;
    i->get_maximum_value = getMaximumValue;
    i->get_minimum_increment = getMinimumIncrement;
    i->set_current_value = setCurrentValue;
}

// Text: the title box's or a label's, offsets in characters.
gchar* getText(AtkText* text, gint start, gint end) {
    std::string s = nodeText(nodeOf(text));
    glong count = g_utf8_strlen(s.c_str(), -1);
    // A negative end means "to the end". For "abc", (1,-1) gives "bc"; for (5,3), start is clamped
    // to 3 and the result is "".
    if (end < 0 || end > count)
        end = static_cast<gint>(count);
    start = std::clamp<gint>(start, 0, end);
    return g_utf8_substring(s.c_str(), start, end);
}

gint getCharacterCount(AtkText* text) {
    return static_cast<gint>(g_utf8_strlen(nodeText(nodeOf(text)).c_str(), -1));
}

gunichar getCharacterAt(AtkText* text, gint offset) {
    std::string s = nodeText(nodeOf(text));
    // Offsets outside the text give 0.
    if (offset < 0 || offset >= g_utf8_strlen(s.c_str(), -1))
        return 0;
    return g_utf8_get_char(g_utf8_offset_to_pointer(s.c_str(), offset));
}

gint getCaretOffset(AtkText*) {
    // The text is read-only and has no caret, so the offset is always 0.
    return 0;
}

// One character, or the whole line for any larger unit: the text is one
// line, and its words are spoken together.
gchar* stringAt(AtkText* text, gint offset, bool character, gint* start, gint* end) {
    gint count = getCharacterCount(text);
    // For a 5-character text, a character at offset 7 gives start 5 and end 5, which is an empty
    // string.
    if (character) {
        *start = std::clamp<gint>(offset, 0, count);
        *end = std::min(*start + 1, count);
    } else {
        *start = 0;
        *end = count;
    }
    return getText(text, *start, *end);
}

gchar* getStringAtOffset(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start,
                         gint* end) {
    // Word, sentence, line and paragraph granularities all give the whole text.
    return stringAt(text, offset, granularity == ATK_TEXT_GRANULARITY_CHAR, start, end);
}

gchar* getTextAtOffset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start,
                       gint* end) {
    return stringAt(text, offset, boundary == ATK_TEXT_BOUNDARY_CHAR, start, end);
}

gint getSelectionsCount(AtkText*) {
    // The text never has a selection.
    return 0;
}

void textInit(gpointer iface, gpointer) {
    auto* i = static_cast<AtkTextIface*>(iface);
    i->get_text = getText;
    i->get_character_count = getCharacterCount;
    i->get_character_at_offset = getCharacterAt;
    i->get_caret_offset = getCaretOffset;
    i->get_string_at_offset = getStringAtOffset;
    i->get_text_at_offset = getTextAtOffset;
    i->get_n_selections = getSelectionsCount;
}

// ---------------------------------------------------------------- the types

enum Ifaces : unsigned {
    Component = 1,
    Window = 2,
    Action = 4,
    Selection = 8,
    Value = 16,
    Text = 32,
};

GType registerType(const char* name, unsigned ifaces) {
    // A GType name can be registered only once per process. The existing type is reused with the
    // interfaces it got the first time, which is why kinds that share a name in kindInfo also
    // share their flags.
    GType type = g_type_from_name(name);
    if (type)
        return type; // made by an earlier session
    // The interned name stays valid for the life of the type.
    type = g_type_register_static_simple(ATK_TYPE_OBJECT, g_intern_static_string(name),
                                         sizeof(RvlAccessibleClass), classInit,
                                         sizeof(RvlAccessible), nullptr, GTypeFlags(0));
    struct Entry {
        unsigned flag;
        GType iface;
        GInterfaceInitFunc init;
    };
    const Entry entries[] = {
        {Component, ATK_TYPE_COMPONENT, componentInit},
        {Window, ATK_TYPE_WINDOW, windowInit},
        {Action, ATK_TYPE_ACTION, actionInit},
        {Selection, ATK_TYPE_SELECTION, selectionInit},
        {Value, ATK_TYPE_VALUE, valueInit},
        {Text, ATK_TYPE_TEXT, textInit},
    };
    for (const Entry& e : entries) {
        if (ifaces & e.flag) {
            GInterfaceInfo info{e.init, nullptr, nullptr};
            g_type_add_interface_static(type, e.iface, &info);
        }
    }
    return type;
}

struct KindInfo {
    const char* typeName;
    unsigned ifaces;
    AtkRole role;
};

// Gives each kind its type name, interfaces and starting role. Label and BoxText share RvlLabel,
// and Button and BoxButton share RvlButton, each pair with identical flags.
KindInfo kindInfo(NodeKind kind) {
    switch (kind) {
    case NodeKind::Application:
        return {"RvlApplication", 0, ATK_ROLE_APPLICATION};
    case NodeKind::Frame:
        return {"RvlFrame", Component | Window, ATK_ROLE_FRAME};
    case NodeKind::Button:
        return {"RvlButton", Component | Action, ATK_ROLE_PUSH_BUTTON};
    case NodeKind::Combo:
        return {"RvlComboBox", Component | Selection, ATK_ROLE_COMBO_BOX};
    case NodeKind::List:
        return {"RvlMenu", 0, ATK_ROLE_MENU};
    case NodeKind::Item:
        return {"RvlMenuItem", 0, ATK_ROLE_MENU_ITEM};
    case NodeKind::Slider:
        return {"RvlSlider", Component | Value, ATK_ROLE_SLIDER};
    case NodeKind::Title:
        return {"RvlTitle", Component | Text, ATK_ROLE_TEXT};
    case NodeKind::News:
        return {"RvlNotice", 0, ATK_ROLE_NOTIFICATION};
    case NodeKind::Label:
        return {"RvlLabel", Component | Text, ATK_ROLE_LABEL};
    case NodeKind::Animation:
        return {"RvlAnimation", Component, ATK_ROLE_ANIMATION};
    case NodeKind::Box: // an alert, or a dialog: see addOpenBoxes
        // addOpenBoxes may change this role to ATK_ROLE_ALERT.
        return {"RvlBox", Component | Window, ATK_ROLE_DIALOG};
    case NodeKind::BoxText:
        return {"RvlLabel", Component | Text, ATK_ROLE_LABEL};
    case NodeKind::BoxButton:
        return {"RvlButton", Component | Action, ATK_ROLE_PUSH_BUTTON};
    case NodeKind::Gone:
        break;
    }
    // Gone nodes are built directly as g_gone, never through add, so this fallback is not reached
    // from Tree.
    return {"RvlApplication", 0, ATK_ROLE_UNKNOWN};
}

} // namespace

// ---------------------------------------------------------------- Presses

Presses::~Presses() {
    // A pending timeout carries this pointer; removing it stops run from being called on a
    // destroyed object.
    Fl::remove_timeout(run, this);
}

void Presses::queue(std::function<void()> press, unsigned box) {
    if (m_waiting.size() >= MaxWaitingPresses)
        return;
    m_waiting.push_back({std::move(press), box});
    // Removing before adding keeps at most one timeout pending for this object. Three quick
    // presses share one timeout, and each run arms the next.
    Fl::remove_timeout(run, this);
    Fl::add_timeout(0.0, run, this);
}

void Presses::run(void* self) {
    auto* p = static_cast<Presses*>(self);
    if (p->m_waiting.empty())
        return;
    // The press is popped and the next run is armed before this one runs, so the rest of the queue
    // stays scheduled whatever this press does.
    Press press = std::move(p->m_waiting.front());
    p->m_waiting.pop_front();
    if (!p->m_waiting.empty())
        Fl::add_timeout(0.0, run, self);
    // While a message box holds the window, a hand cannot reach the
    // controls, nor any box but the innermost.
    if (press.box) {
        const auto& boxes = openMessageBoxes();
        // A box's press runs only while its box is the last one open and is FLTK's modal window;
        // otherwise it is dropped, not retried.
        if (boxes.empty() || boxes.back().serial != press.box || Fl::modal() != boxes.back().window)
            return;
    } else if (!p->m_window->window() || Fl::modal()) {
        return;
    }
    // Runs at most one queued press per timeout.
    press.run();
}

// ---------------------------------------------------------------- Tree

Tree::Tree(const AccessControls& controls) : m_controls(controls), m_presses(controls.window) {
    // The nodes are stored in creation order, so the application comes first and root() can return
    // m_nodes.front().
    m_app = add(NodeKind::Application, nullptr, nullptr);
    m_frame = add(NodeKind::Frame, controls.window, m_app);
    const AccessControls& c = controls;
    m_slider = add(NodeKind::Slider, c.volume, m_frame);
    add(NodeKind::Label, c.volumeNumber, m_frame);
    add(NodeKind::Button, c.start, m_frame);
    add(NodeKind::Button, c.stop, m_frame);
    m_title = add(NodeKind::Title, c.title, m_frame);
    // The notice hangs under the title node, not the frame.
    m_news = add(NodeKind::News, nullptr, m_title);
    add(NodeKind::Animation, c.spectrum, m_frame);
    add(NodeKind::Button, c.help, m_frame);
    add(NodeKind::Label, c.clock, m_frame);
    m_combo = add(NodeKind::Combo, c.channels, m_frame);
    Node* list = add(NodeKind::List, nullptr, m_combo);
    // Items are built once from the channel count at construction time; later changes to the list
    // do not change the child count.
    for (size_t i = 0; i < c.channels->itemTexts().size(); ++i)
        add(NodeKind::Item, nullptr, list)->item = static_cast<int>(i);
    add(NodeKind::Button, c.search, m_frame);
}

Tree::~Tree() {
    // Children first: each holds its parent.
    for (auto n = m_nodes.rbegin(); n != m_nodes.rend(); ++n) {
        // The object is moved to g_gone before the tree's reference is released, so a reader that
        // still holds the object reads g_gone and not a freed Node.
        reinterpret_cast<RvlAccessible*>((*n)->atk)->node = &g_gone;
        g_object_unref((*n)->atk);
    }
}

std::vector<Node*> Tree::closedBoxes() const {
    std::vector<Node*> closed;
    for (Node* n : m_app->children)
        if (n->kind == NodeKind::Box && !boxOf(n))
            closed.push_back(n);
    return closed;
}

void Tree::removeBox(Node* box) {
    auto& siblings = m_app->children;
    // box must be a child of the application; the remaining siblings are renumbered so index stays
    // equal to position.
    siblings.erase(std::find(siblings.begin(), siblings.end(), box));
    for (size_t i = 0; i < siblings.size(); ++i)
        siblings[i]->index = static_cast<int>(i);
    // The box's nodes were added together, its window first.
    auto first = std::find_if(m_nodes.begin(), m_nodes.end(),
                              [box](const auto& n) { return n.get() == box; });
    // addOpenBoxes adds a box's window node followed by its text and button, so a box at position
    // 20 with 2 children covers 20 to 22.
    auto last = first + 1 + static_cast<std::ptrdiff_t>(box->children.size());
    // Back to front, so the children are released before the box, in the same order as the
    // destructor.
    for (auto n = last; n != first;) {
        --n;
        reinterpret_cast<RvlAccessible*>((*n)->atk)->node = &g_gone;
        g_object_unref((*n)->atk);
    }
    // The Node objects are freed only after their GObjects have been moved to g_gone.
    m_nodes.erase(first, last);
}

std::vector<Node*> Tree::addOpenBoxes() {
    std::vector<Node*> added;
    for (const OpenMessageBox& b : openMessageBoxes()) {
        auto known = [&b](const Node* n) { return n->box == b.serial; };
        // Boxes are matched by serial, so a box already in the tree is skipped; only new box
        // window nodes are returned.
        if (std::any_of(m_app->children.begin(), m_app->children.end(), known))
            continue;
        // An error or a warning is an alert, as the desktop's own box is.
        Node* box = add(NodeKind::Box, nullptr, m_app);
        bool alert = b.icon == BoxIcon::Error || b.icon == BoxIcon::Warning;
        // Overrides the role that add set from kindInfo.
        box->atk->role = alert ? ATK_ROLE_ALERT : ATK_ROLE_DIALOG;
        box->box = b.serial;
        // The text and button nodes carry the serial too, so boxOf works from each of them.
        add(NodeKind::BoxText, nullptr, box)->box = b.serial;
        add(NodeKind::BoxButton, nullptr, box)->box = b.serial;
        added.push_back(box);
    }
    return added;
}

Node* Tree::windowNode(Fl_Widget* widget) const {
    Fl_Window* top = widget ? widget->top_window() : nullptr;
    if (!top)
        return nullptr;
    // The main window is checked first, then each box node whose box is still open and owns that
    // window.
    if (top == shownWindow(m_controls))
        return m_frame;
    for (Node* n : m_app->children)
        if (const OpenMessageBox* b = n->kind == NodeKind::Box ? boxOf(n) : nullptr;
            b && b->window == top)
            return n;
    return nullptr;
}

Node* Tree::add(NodeKind kind, THIWin* control, Node* parent) {
    // The Node is owned by m_nodes; the GObject's first reference is held until removeBox or ~Tree
    // releases it.
    auto node = std::make_unique<Node>();
    Node* n = node.get();
    n->kind = kind;
    n->control = control;
    n->parent = parent;
    n->tree = this;
    if (parent) {
        // Taken before push_back, so the index equals the node's position among its siblings.
        n->index = static_cast<int>(parent->children.size());
        parent->children.push_back(n);
    }
    KindInfo info = kindInfo(kind);
    n->atk = ATK_OBJECT(g_object_new(registerType(info.typeName, info.ifaces), nullptr));
    reinterpret_cast<RvlAccessible*>(n->atk)->node = n;
    n->atk->role = info.role;
    if (parent)
        atk_object_set_parent(n->atk, parent->atk);
    m_nodes.push_back(std::move(node));
    return n;
}

Node* Tree::focusNode(Fl_Widget* widget) const {
    if (!widget)
        return nullptr;
    // Searched in creation order and the first match wins.
    for (const auto& n : m_nodes) {
        if (n->kind == NodeKind::BoxButton) {
            if (const OpenMessageBox* b = boxOf(n.get()); b && b->ok == widget)
                return n.get();
            continue;
        }
        Fl_Widget* f =
            n->control && n->kind != NodeKind::Frame ? n->control->focusWidget() : nullptr;
        if (f && (f == widget || f->contains(widget)))
            return n.get();
    }
    return nullptr;
}

const OpenMessageBox* boxOf(const Node* n) {
    // A serial of 0 marks a node that is not part of a box; otherwise this is a linear search of
    // the open boxes by serial.
    if (!n->box)
        return nullptr;
    for (const OpenMessageBox& b : openMessageBoxes())
        if (b.serial == n->box)
            return &b;
    return nullptr;
}

std::string nodeText(const Node* n) {
    // Checked first because g_gone has no tree.
    if (n->kind == NodeKind::Gone)
        return "";
    if (n->kind == NodeKind::BoxText) {
        const OpenMessageBox* box = boxOf(n);
        return box ? *box->shownText : "";
    }
    const AccessControls& c = n->tree->controls();
    switch (n->kind) {
    case NodeKind::Combo:
        return c.channels->fieldText();
    case NodeKind::Item: {
        const auto& items = c.channels->itemTexts();
        // An item index past the end of a shrunken channel list gives "".
        return n->item < static_cast<int>(items.size()) ? items[static_cast<size_t>(n->item)] : "";
    }
    case NodeKind::Title:
    case NodeKind::News:
        return c.title->currentText();
    case NodeKind::Label:
        // Assumes every Label node's control is a THILabel.
        return static_cast<THILabel*>(n->control)->caption();
    default:
        return "";
    }
}

bool windowActive(const AccessControls& controls) {
    // FLTK keeps a focus widget only while one of the program's windows has
    // the desktop's focus.
    Fl_Double_Window* w = shownWindow(controls);
    Fl_Widget* focus = Fl::focus();
    // For example, with the window shown but the focus in another program, Fl::focus() is null and
    // the result is false.
    return w && w->visible() && focus && focus->top_window() == w;
}
