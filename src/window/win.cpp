// Common control settings and the shared tooltip manager.
#include "window/win.h"

#include "platform/ui/app.h"
#include "platform/ui/fltk_color.h"
#include "platform/ui/font.h"
#include "platform/ui/tooltip.h"
#include "window/main_form.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Widget.H>

// Leaves the form first, then drops FLTK's watch on m_widget before deleting, so FLTK keeps no
// pointer into a freed control; the widget is taken out of its parent so the group does not keep
// or delete it again.
THIWin::~THIWin() {
    if (m_form)
        m_form->removeControl(this);
    if (m_widget) {
        Fl_Widget* w = m_widget;
        Fl::release_widget_pointer(m_widget);
        m_widget = nullptr;
        if (w->parent())
            w->parent()->remove(w);
        delete w;
    } else {
        Fl::release_widget_pointer(m_widget);
    }
}

// The tooltip settings and app set-up run before the first widget is attached. The watched pointer
// lets FLTK clear m_widget if the widget is deleted elsewhere. A form attaching itself does not
// register with itself.
void THIWin::attach(Fl_Widget* widget, THIMainForm* form) {
    THIHintManager::instance().apply();
    m_widget = widget;
    Fl::watch_widget_pointer(m_widget);
    m_form = form;
    if (m_form && m_form != this)
        m_form->addControl(this);
}

// With parentFont set, a control takes the form's font; the form itself never does, which avoids
// calling itself forever.
Fl_Font THIWin::flFont() const {
    if (parentFont && m_form && m_form != this)
        return m_form->flFont();
    return platformFont(fontName, fontStyle);
}

int THIWin::flFontSize() const {
    if (parentFont && m_form && m_form != this)
        return m_form->flFontSize();
    return fontPixelHeight(fontSize);
}

Fl_Color THIWin::flFontColor() const {
    if (parentFont && m_form && m_form != this)
        return m_form->flFontColor();
    return flColor(fontColor);
}

// Order matters here: apply3D runs before transparency, so FL_NO_BOX replaces its box. The edge
// style comes last, so edgeStyle 1 to 4 replaces both the sunken box and the transparent one when
// ctl3D is 0.
void THIWin::applyCommonSettings() {
    Fl_Widget* w = m_widget;
    if (!w)
        return;
    w->color(flColor(color));
    const PixelRect r = pixelRect();
    w->resize(r.x, r.y, r.w, r.h); // position, then size: one call here
    if (ctl3D == 0 || ctl3D == 1)
        apply3D();
    if (transparent)
        w->box(FL_NO_BOX);
    if (enabled)
        w->activate();
    else
        w->deactivate();
    // cursor: only the default arrow is offered.
    if (flat)
        applyFlat();
    applyFont(flFont(), flFontSize(), flFontColor());
    // tabOrder is read by the main window's Tab navigation; alignment 0 is
    // the only docking kind.
    if (visible)
        w->show();
    else
        w->hide();
    if (ctl3D == 0)
        applyEdgeStyle();
}

void THIWin::applyFont(Fl_Font font, int size, Fl_Color color) {
    m_widget->labelfont(font);
    m_widget->labelsize(size);
    m_widget->labelcolor(color);
}

// ctl3D 0 makes any box sunken, and 1 turns a sunken box into a flat border. A box already in the
// wanted state is left as it is.
void THIWin::apply3D() {
    Fl_Boxtype box = m_widget->box();
    bool sunken = box == FL_DOWN_BOX || box == FL_THIN_DOWN_BOX || box == FL_DOWN_FRAME;
    if (ctl3D == 0 && !sunken)
        m_widget->box(FL_DOWN_BOX);
    else if (ctl3D == 1 && sunken)
        m_widget->box(FL_BORDER_BOX);
}

void THIWin::applyEdgeStyle() {
    switch (edgeStyle) {
    case 1:
        m_widget->box(FL_FLAT_BOX);
        break;
    case 2:
        m_widget->box(FL_THIN_DOWN_BOX);
        break;
    case 3:
        m_widget->box(FL_UP_BOX);
        break;
    case 4:
        m_widget->box(FL_EMBOSSED_BOX);
        break;
    default:
        break;
    }
}

// Each owner keeps at most one watcher: setting one replaces the owner's old one, and an empty
// function only removes it.
void THIWin::setWatcher(std::function<void(ControlChange)> watcher, const void* owner) {
    for (auto it = m_watchers.begin(); it != m_watchers.end(); ++it) {
        if (it->owner == owner) {
            m_watchers.erase(it);
            break;
        }
    }
    if (watcher)
        m_watchers.push_back({owner, std::move(watcher)});
}

void THIWin::tellWatcher(ControlChange change) {
    // By index: a watcher may remove itself or another.
    for (size_t i = 0; i < m_watchers.size(); ++i)
        m_watchers[i].call(change);
}

void THIWin::registerHint() {
    if (m_widget && !hint.empty())
        setWidgetTooltip(m_widget, hint);
}

THIHintManager& THIHintManager::instance() {
    static THIHintManager manager;
    return manager;
}

// The static flag makes this run once per program, however many controls attach.
void THIHintManager::apply() const {
    static bool applied = false;
    if (applied)
        return;
    applied = true;
    appInit();
    TooltipSettings s;
    s.fontName = fontName;
    s.fontSize = fontSize;
    s.fontStyle = fontStyle;
    s.background = backColor;
    s.text = textColor;
    s.delayMs = delay;
    s.displayMs = autoPop;
    applyTooltipSettings(s);
}
