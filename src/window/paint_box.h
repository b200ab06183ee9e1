// THIPaintBox: a drawing surface. It owns an off-screen bitmap the size of
// the box; at every repaint it clears the bitmap when clearOnPaint is set,
// fires onDraw (whose chain paints into the bitmap, reached through the
// image getter) and copies the bitmap to the screen at (0, 0). refresh
// asks for a repaint, which comes later through the message loop.
#pragma once

#include "platform/ui/bitmap.h"
#include "window/win.h"

#include <cstdint>
#include <vector>

class THIPaintBox : public THIWin {
public:
    Color clearColor = clBtnFace;
    uint8_t clearOnPaint = 0;
    Link onDraw;  // event, Null: at every repaint, before the copy to the screen
    Link onClick; // event, Null

    void setup(THIMainForm& form);

    void refresh(TData& value, uint16_t index);
    void image(TData& value, uint16_t index); // data getter: Object, a Bitmap*

    Bitmap& bitmap() { return m_bitmap; }
    // Called by the widget when FLTK repaints it.
    void paint(int x, int y, bool wholeArea);
    // Called by the widget when its size changes.
    void resized(int width, int height);
    // How many times the bitmap was copied to the screen (for tests).
    uint64_t copies() const { return m_copies; }

private:
    Bitmap m_bitmap;
    std::vector<uint8_t> m_onScreen; // what the last copy put on the screen
    uint64_t m_copies = 0;
};
