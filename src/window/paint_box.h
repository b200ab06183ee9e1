// THIPaintBox: a drawing surface. It owns an off-screen bitmap the size of
// the box on the screen (at the desktop's scale, which the bitmap carries); at every repaint it clears the bitmap when clearOnPaint is set,
// fires onDraw (whose chain paints into the bitmap, reached through the
// image getter) and copies the bitmap to the screen at (0, 0), leaving out
// what the screen already shows. refresh asks for a repaint, which comes
// later through the message loop.
#pragma once

#include "platform/ui/bitmap.h"
#include "window/win.h"

#include <cstdint>
#include <vector>

// A box of pixels [x0, x1) x [y0, y1) of one colour (RGB bytes packed).
struct PaintFill {
    int x0, x1, y0, y1;
    uint32_t rgb;
};

class THIPaintBox : public THIWin {
public:
    Color clearColor = clBtnFace;
    uint8_t clearOnPaint = 0;
    Link onDraw;  // event, Null: at every repaint, before the copy to the screen
    Link onClick; // event, Null

    ~THIPaintBox() override;
    void setup(THIMainForm& form);

    void refresh(TData& value, uint16_t index);
    void image(TData& value, uint16_t index); // data getter: Object, a Bitmap*

    Bitmap& bitmap() { return m_bitmap; }
    // False while its window is not shown, minimised or wholly covered: a
    // refresh then paints nothing (the frame comes when the window shows).
    bool onScreen() const;
    // Called by the widget when FLTK repaints it: a whole frame, painted
    // and copied.
    void paint(int x, int y, bool wholeArea);
    // Called by the widget to copy what changed since the last copy.
    void copyChanges(int x, int y);
    // Called by the widget when its size changes.
    void resized(int width, int height);
    // How many times the bitmap was copied to the screen (for tests).
    uint64_t copies() const { return m_copies; }

private:
    static void serveRefresh(void* self);
    void drawFrame();
    // The box [x0, x1) x [y0, y1) holding every pixel that differs from
    // the screen; false when none does.
    bool changedArea(int& x0, int& y0, int& x1, int& y1);
    void copyArea(int x, int y, int x0, int y0, int x1, int y1);
    // The screen shows a whole frame of the bitmap (m_onScreen holds it).
    bool shownWhole() const {
        return !m_bitmap.empty() &&
               m_onScreen.size() == static_cast<size_t>(m_bitmap.width()) * 3 * m_bitmap.height();
    }
    // The pixels that differ from the screen as rectangles of one colour,
    // into m_fills, with the box [x0, x1) x [y0, y1) around them; TooMany
    // when they would make too many. Needs shownWhole().
    enum class Fills { NoChange, Found, TooMany };
    Fills findFills(int& x0, int& y0, int& x1, int& y1);
    // Draws m_fills at (x, y) of the current drawable.
    void sendFills(int x, int y) const;
    // Draws m_fills on the window at once.
    void fillNow(int x0, int y0, int x1, int y1);
    // The box [x0, x1) x [y0, y1) of the screen now shows the bitmap.
    void noteShown(int x0, int y0, int x1, int y1);

    Bitmap m_bitmap;
    std::vector<uint8_t> m_onScreen; // what the copies put on the screen
    uint64_t m_shownChanges = 0;     // the bitmap's change count m_onScreen matches
    uint64_t m_copies = 0;
    bool m_refreshDue = false;
    // findFills's working lists, kept so that a frame allocates nothing.
    std::vector<PaintFill> m_fills;
    std::vector<size_t> m_fillsAbove, m_fillsHere;
};
