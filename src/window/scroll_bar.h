// THIScrollBar: a scroll bar used as a slider. Usable positions run from
// `min` to `max`; the control's range is min..max + page - 1 with a thumb of
// `page`, so the thumb reaches `max`. Every scroll notification moves the
// position (line: by 1; page: by `page`; thumb dragged or released: to the
// thumb's place; end of scroll: unchanged; Home and End: by 1 like a line
// step), writes it to the control, which keeps it within min..max, reads it
// back and fires onPosition with it. A click on an arrow or the trough gives
// one notification per step (repeating while held) and an end of scroll on
// release; a drag gives one per thumb move, then the released thumb and the
// end of scroll. Keys give their step on key-down and an end of scroll on
// key-up. setPosition moves the thumb without any event.
#pragma once

#include "window/win.h"

enum class ScrollCode : uint8_t {
    LineLess = 0, // left or up
    LineMore = 1,
    PageLess = 2,
    PageMore = 3,
    ThumbPosition = 4,
    ThumbTrack = 5,
    Top = 6,    // Home
    Bottom = 7, // End
    EndScroll = 8,
};

class THIScrollBar : public THIWin {
public:
    uint8_t kind = 0; // 0 horizontal, 1 vertical
    int32_t min = 0;
    int32_t max = 100;
    int32_t page = 10;
    int32_t startPosition = 0; // the position at set-up
    uint8_t eventMode = 0;     // 0: an event for every notification
    Link onPosition;           // event, Int: the position after a notification

    void setup(THIMainForm& form);
    Fl_Widget* focusWidget() const override { return m_widget; }

    // Moves the thumb to toInt(value), kept within min..max; no event.
    void setPosition(TData& value, uint16_t index);
    // Data getter: the control's position now, Int.
    void position(TData& value, uint16_t index);

    int currentPosition() const;
    // Handles one notification of the control as described above.
    void notify(ScrollCode code, int trackPosition = 0);

protected:
    void apply3D() override {} // the standard look is kept

private:
    int maxPosition() const;
    int writePosition(long long p); // clamps, writes, reads back
    int m_position = 0;             // the position while there is no widget
};
