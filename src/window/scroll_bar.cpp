// The slider over Fl_Scrollbar. FLTK's own handling differs (a trough click
// moves by page - line, there is no end-of-scroll notice, a horizontal bar
// takes only Left and Right), so the widget's event handling is ours; only
// the drawing is FLTK's, and the hit test below mirrors its geometry.
#include "window/scroll_bar.h"

#include "graph/dispatcher.h"
#include "window/main_form.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Scrollbar.H>

#include <algorithm>
#include <cmath>

namespace {

constexpr double FirstRepeat = 0.4; // seconds before a held arrow or trough repeats
constexpr double NextRepeat = 0.05;

enum class Zone { None, LessArrow, MoreArrow, LessPage, MorePage, Thumb };

class ScrollBarWidget : public Fl_Scrollbar {
public:
    ScrollBarWidget(THIScrollBar* owner, int x, int y, int w, int h)
        : Fl_Scrollbar(x, y, w, h), m_owner(owner) {}
    ~ScrollBarWidget() override { Fl::remove_timeout(repeat, this); }

    int handle(int event) override;

private:
    // Along the bar's axis: where the trough starts and how long it is, and
    // where the thumb starts and how long it is (as Fl_Slider draws them).
    struct Geometry {
        int troughStart, troughLength, thumbStart, thumbLength;
        bool arrows;
    };
    Geometry geometry() const;
    int along() const { return horizontal() ? Fl::event_x() : Fl::event_y(); }
    Zone zoneAt(int pos) const;
    int trackPosition(int mouse) const;
    static void repeat(void* self);
    void step();

    THIScrollBar* m_owner;
    Zone m_pressed = Zone::None;
    int m_grab = 0;  // mouse offset inside the thumb at the press
    int m_track = 0; // last thumb track position sent
};

ScrollBarWidget::Geometry ScrollBarWidget::geometry() const {
    int X = x() + Fl::box_dx(box()), Y = y() + Fl::box_dy(box());
    int W = w() - Fl::box_dw(box()), H = h() - Fl::box_dh(box());
    int start = horizontal() ? X : Y, length = horizontal() ? W : H;
    int across = horizontal() ? H : W;
    Geometry g{};
    g.arrows = length >= 3 * across;
    g.troughStart = g.arrows ? start + across : start;
    g.troughLength = g.arrows ? length - 2 * across : length;
    double val = 0.5;
    if (maximum() != minimum())
        val = std::clamp((value() - minimum()) / (maximum() - minimum()), 0.0, 1.0);
    int S = int(slider_size() * g.troughLength + .5);
    int T = across / 2 + 1;
    S = std::max(S, T);
    g.thumbLength = S;
    g.thumbStart = g.troughStart + int(val * (g.troughLength - S) + .5);
    return g;
}

Zone ScrollBarWidget::zoneAt(int pos) const {
    Geometry g = geometry();
    if (pos < g.troughStart)
        return g.arrows ? Zone::LessArrow : Zone::LessPage;
    if (pos >= g.troughStart + g.troughLength)
        return g.arrows ? Zone::MoreArrow : Zone::MorePage;
    if (pos < g.thumbStart)
        return Zone::LessPage;
    if (pos >= g.thumbStart + g.thumbLength)
        return Zone::MorePage;
    return Zone::Thumb;
}

int ScrollBarWidget::trackPosition(int mouse) const {
    Geometry g = geometry();
    int span = g.troughLength - g.thumbLength;
    double lo = minimum(), hi = maximum();
    if (span <= 0 || hi == lo)
        return int(lo);
    double t = double(mouse - m_grab - g.troughStart) / span;
    t = std::clamp(t, 0.0, 1.0);
    return int(std::lround(lo + t * (hi - lo)));
}

void ScrollBarWidget::step() {
    switch (m_pressed) {
    case Zone::LessArrow:
        m_owner->notify(ScrollCode::LineLess);
        break;
    case Zone::MoreArrow:
        m_owner->notify(ScrollCode::LineMore);
        break;
    case Zone::LessPage:
    case Zone::MorePage: {
        // A held trough stops once the thumb has reached the mouse.
        Zone now = zoneAt(along());
        if (now != m_pressed)
            return;
        m_owner->notify(m_pressed == Zone::LessPage ? ScrollCode::PageLess : ScrollCode::PageMore);
        break;
    }
    default:
        break;
    }
}

void ScrollBarWidget::repeat(void* self) {
    auto* bar = static_cast<ScrollBarWidget*>(self);
    if (bar->m_pressed == Zone::None || bar->m_pressed == Zone::Thumb)
        return;
    Fl::repeat_timeout(NextRepeat, repeat, self);
    // An arrow repeats only while the mouse is on it.
    if ((bar->m_pressed == Zone::LessArrow || bar->m_pressed == Zone::MoreArrow) &&
        bar->zoneAt(bar->along()) != bar->m_pressed)
        return;
    if (!Fl::event_inside(bar) && bar->m_pressed != Zone::LessPage &&
        bar->m_pressed != Zone::MorePage)
        return;
    bar->step();
}

ScrollCode keyCode(int key, bool& known) {
    known = true;
    switch (key) {
    case FL_Left:
    case FL_Up:
        return ScrollCode::LineLess;
    case FL_Right:
    case FL_Down:
        return ScrollCode::LineMore;
    case FL_Page_Up:
        return ScrollCode::PageLess;
    case FL_Page_Down:
        return ScrollCode::PageMore;
    case FL_Home:
        return ScrollCode::Top;
    case FL_End:
        return ScrollCode::Bottom;
    default:
        known = false;
        return ScrollCode::EndScroll;
    }
}

int ScrollBarWidget::handle(int event) {
    switch (event) {
    case FL_PUSH: {
        if (Fl::event_button() != FL_LEFT_MOUSE)
            return 1;
        if (Fl::visible_focus())
            take_focus();
        m_pressed = zoneAt(along());
        if (m_pressed == Zone::Thumb) {
            Geometry g = geometry();
            m_grab = along() - g.thumbStart;
            m_track = m_owner->currentPosition();
            return 1;
        }
        Fl::remove_timeout(repeat, this);
        step();
        Fl::add_timeout(FirstRepeat, repeat, this);
        return 1;
    }
    case FL_DRAG:
        if (m_pressed == Zone::Thumb) {
            int track = trackPosition(along());
            if (track != m_track) {
                m_track = track;
                m_owner->notify(ScrollCode::ThumbTrack, track);
            }
        }
        return 1;
    case FL_RELEASE: {
        Zone was = m_pressed;
        m_pressed = Zone::None;
        Fl::remove_timeout(repeat, this);
        if (was == Zone::None)
            return 1;
        if (was == Zone::Thumb)
            m_owner->notify(ScrollCode::ThumbPosition, m_track);
        m_owner->notify(ScrollCode::EndScroll);
        return 1;
    }
    case FL_KEYBOARD: {
        if (Fl::event_state() & (FL_CTRL | FL_ALT | FL_META))
            return 0;
        bool known;
        ScrollCode code = keyCode(Fl::event_key(), known);
        if (!known)
            return 0;
        m_owner->notify(code);
        return 1;
    }
    case FL_KEYUP: {
        bool known;
        keyCode(Fl::event_key(), known);
        if (!known)
            return 0;
        m_owner->notify(ScrollCode::EndScroll);
        return 1;
    }
    case FL_FOCUS:
    case FL_UNFOCUS:
        if (!Fl::visible_focus())
            return 0;
        redraw();
        return 1;
    case FL_ENTER:
    case FL_LEAVE:
    case FL_MOVE:
        return 1;
    default:
        return 0; // the wheel and shortcuts are not the slider's
    }
}

} // namespace

void THIScrollBar::setup(THIMainForm& form) {
    auto* bar = place<ScrollBarWidget>(form, this);
    bar->type(kind == 1 ? FL_VERTICAL : FL_HORIZONTAL);
    bar->linesize(1);
    attach(bar, &form);
    applyCommonSettings();
    // The thumb and arrows in the control's colour, the trough a shade
    // darker, as the desktop draws a scroll bar.
    bar->selection_color(bar->color());
    bar->color(fl_color_average(bar->color(), FL_BLACK, 0.86f));
    writePosition(startPosition);
}

int THIScrollBar::maxPosition() const {
    // The desktop's rule: the range ends at max + page - 1 and the thumb of
    // `page` covers the last page - 1 of it.
    int p = std::max(page, 0);
    long long rangeMax = static_cast<long long>(max) + p - 1;
    long long top = rangeMax - std::max(p - 1, 0);
    return static_cast<int>(std::max<long long>(top, min));
}

int THIScrollBar::writePosition(long long p) {
    int clamped = static_cast<int>(std::clamp<long long>(p, min, maxPosition()));
    m_position = clamped;
    if (auto* bar = static_cast<Fl_Scrollbar*>(m_widget)) {
        int hi = maxPosition();
        int thumb = std::max(page, 1);
        // Positions min..hi, thumb size relative to the whole range.
        bar->value(clamped, thumb, min,
                   static_cast<int>(
                       std::min<long long>(static_cast<long long>(hi) - min + thumb, INT32_MAX)));
        clamped = bar->value();
    }
    tellWatcher(ControlChange::Shown);
    return clamped;
}

int THIScrollBar::currentPosition() const {
    if (auto* bar = static_cast<Fl_Scrollbar*>(m_widget))
        return bar->value();
    return m_position;
}

void THIScrollBar::notify(ScrollCode code, int trackPosition) {
    long long p = currentPosition();
    switch (code) {
    case ScrollCode::LineLess:
    case ScrollCode::Top:
        p -= 1;
        break;
    case ScrollCode::LineMore:
    case ScrollCode::Bottom:
        p += 1;
        break;
    case ScrollCode::PageLess:
        p -= page;
        break;
    case ScrollCode::PageMore:
        p += page;
        break;
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack:
        p = trackPosition;
        break;
    case ScrollCode::EndScroll:
        break;
    }
    int now = writePosition(p);
    fireInt(onPosition, now);
}

void THIScrollBar::setPosition(TData& value, uint16_t) {
    writePosition(toInt(value));
}

void THIScrollBar::position(TData& value, uint16_t) {
    value = TData::Int(currentPosition());
}
