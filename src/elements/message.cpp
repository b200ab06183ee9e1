// show: reads text and caption, shows the box, reports the pressed button.
#include "elements/message.h"

#include "graph/dispatcher.h"

namespace {
// The code showMessageBox returns for the OK button; only this code fires onOk.
constexpr int IdOk = 1;
}

uint32_t THIMessage::flags() const {
    return static_cast<uint32_t>(buttons) | static_cast<uint32_t>(icon) << 4 |
           static_cast<uint32_t>(defaultButton) << 8;
}

BoxIcon THIMessage::boxIcon() const {
    // Any icon code outside 1..4, including 0, gives a box with no icon.
    switch (icon) {
    case 1:
        return BoxIcon::Error;
    case 2:
        return BoxIcon::Question;
    case 3:
        return BoxIcon::Warning;
    case 4:
        return BoxIcon::Information;
    default:
        return BoxIcon::None;
    }
}

void THIMessage::show(TData& value, uint16_t) {
    const std::string shownText = readStr(value, textInput, text);
    const std::string shownCaption = readStr(value, captionInput, caption);
    // Waits until the box closes; the icon comes from boxIcon, not from the flags.
    const int pressed = showMessageBox(shownText, shownCaption, boxIcon());
    // onResult fires before onOk, so anything linked to the code runs first.
    fireInt(onResult, pressed);
    if (pressed == IdOk) {
        fireNull(onOk);
    }
}
