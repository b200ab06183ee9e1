// THIWin: the base of every windowed element. It holds the settings every
// control shares, in their order, creates nothing itself, and applies the
// settings to the FLTK widget its subclass creates during set-up, in the
// order the desktop's element library applies them. It also serves the
// shared tooltip manager.
//
// Widgets belong to the main window (FLTK groups delete their children), so
// an element only watches its widget: when the window deletes it first, the
// element's pointer becomes null and its destructor has nothing to free.
// GUI thread only.
#pragma once

#include "graph/data.h"
#include "graph/element.h"
#include "platform/ui/color.h"
#include "platform/ui/scale.h"

#include <FL/Enumerations.H>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Fl_Widget;
class THIMainForm;

// What a control tells its watcher.
enum class ControlChange : uint8_t {
    Shown,   // what it shows changed: its text, its current item, its position
    Pressed, // the user acted on it: a click, a pick
};

class THIWin : public Element {
public:
    // Bounds in the parent's client area (the main window: screen position
    // and outer size), in pixels of the 96-dpi layout: the widget gets them
    // at the desktop's scale (pixelRect).
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t tabOrder = 0;    // place in Tab order; 0 keeps the order of creation
    Color color = clBtnFace; // background
    uint8_t ctl3D = 2;       // 0 sunken edge, 1 plain (no sunken edge), 2 the kind's default
    std::string hint;        // tooltip text; empty: none
    std::string fontName = "MS Sans Serif";
    uint8_t fontSize = 8;  // points
    uint8_t fontStyle = 0; // 1 bold, 2 italic, 4 underline, 8 strike-out
    Color fontColor = 0;
    uint8_t parentFont = 0;  // non-zero: the parent's font instead of the own one
    uint8_t transparent = 0; // non-zero: the parent's background shows through
    uint8_t visible = 1;
    uint8_t enabled = 1;
    uint8_t flat = 0;      // buttons only
    uint8_t edgeStyle = 0; // with ctl3D 0: 1 none, 2 static edge, 3 dialog frame, 4 both

    // Kept for the record: the schema may set them, nothing reads them.
    uint8_t alignment = 0;    // docking in the parent; 0 none, the only kind there is
    uint8_t fontCharset = 1;  // every text is UTF-8 here
    std::string cursor;       // only the default arrow is used
    uint8_t mouseCapture = 0; // FLTK always keeps the mouse while a button is held

    THIWin() = default;
    ~THIWin() override;

    // The control's widget (for tests and for the main window's Tab order);
    // null before set-up and once the window has deleted it.
    Fl_Widget* widget() const { return m_widget; }
    // The bounds as the widget is given them: at the desktop's scale.
    PixelRect pixelRect() const { return scaleRect(left, top, width, height); }
    // The widget that takes the keyboard focus; null: never focused by Tab.
    virtual Fl_Widget* focusWidget() const { return nullptr; }

    // Finishing step: gives the control its tooltip when the hint is not empty.
    void registerHint();

    // Code outside the element graph (the desktop's remote control, the
    // accessibility layer) follows a control through watchers, each called
    // after each change; a watcher reads the control and must fire nothing
    // into the graph. One watcher per owner: an empty one removes the
    // owner's.
    void setWatcher(std::function<void(ControlChange)> watcher, const void* owner = nullptr);

    // The FLTK font, pixel size and colour of the control's text after the
    // font settings (or the parent's, with parentFont).
    Fl_Font flFont() const;
    int flFontSize() const;
    Fl_Color flFontColor() const;

protected:
    // Set-up helpers for subclasses: `attach` records the created widget,
    // then `applyCommonSettings` applies the shared settings in order.
    void attach(Fl_Widget* widget, THIMainForm* form);
    void applyCommonSettings();
    // Creates the control's widget: a W made from `args` and the control's
    // place, as the newest child of the form's window (main_form.h).
    template <class W, class... Args> W* place(THIMainForm& form, Args... args);

    // Hooks for the kinds that differ.
    virtual void applyFont(Fl_Font font, int size, Fl_Color color);
    virtual void apply3D(); // default: sunken or plain edge on the widget's box
    virtual void applyFlat() {}
    virtual void applyEdgeStyle();

    // Tells the watcher, if any.
    void tellWatcher(ControlChange change);

    Fl_Widget* m_widget = nullptr; // watched: FLTK clears it when the widget is deleted
    THIMainForm* m_form = nullptr;

private:
    friend class THIMainForm;
    void formGone() { m_form = nullptr; }
    struct Watcher {
        const void* owner;
        std::function<void(ControlChange)> call;
    };
    std::vector<Watcher> m_watchers;
};

// The shared tooltip manager: one set of settings for every control's tip,
// applied the first time a windowed element is set up.
class THIHintManager {
public:
    std::string fontName = "Tahoma";
    uint8_t fontSize = 8;
    uint8_t fontStyle = 0;
    Color backColor = clInfoBk;
    Color textColor = clInfoText;
    int32_t delay = 500;    // ms before a tip shows
    int32_t autoPop = 5000; // ms a tip stays

    // Kept for the record: nothing reads them.
    uint8_t fontCharset = 1;
    uint8_t balloon = 0;               // rectangular tips only
    int32_t margins[4] = {0, 0, 0, 0}; // FLTK 1.3 keeps its own fixed 3 px margins
    uint8_t tracking = 0;

    static THIHintManager& instance();
    void apply() const;
};
