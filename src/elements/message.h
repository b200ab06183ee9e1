// THIMessage: a modal message box. Its text and caption come, in that
// order, from their data inputs when linked, else from their settings when
// non-empty, else from the value the call carries. After the box closes it
// fires onResult with the button code, then the event of that button.
#pragma once

#include "graph/data.h"
#include "graph/element.h"
#include "platform/ui/message_box.h"

#include <cstdint>
#include <string>

class THIMessage : public Element {
public:
    static constexpr uint8_t OkButton = 0; // buttons: one OK button
    static constexpr uint8_t NoIcon = 0, ErrorIcon = 1, QuestionIcon = 2, WarningIcon = 3,
                             InformationIcon = 4;

    std::string text;
    std::string caption;
    uint8_t buttons = 0;       // 0: one OK button (the only kind the platform's box has)
    uint8_t icon = 0;          // 0 none, 1 error, 2 question, 3 warning, 4 information
    uint8_t defaultButton = 0; // 0: the first button
    Link textInput;            // data: the text
    Link captionInput;         // data: the caption
    Link onResult;             // event, Int: the code of the pressed button
    Link onOk;                 // event, no value: OK (code 1) was pressed

    void show(TData& value, uint16_t index);

    // The box's style as MessageBoxA flags: buttons | icon << 4 | default << 8
    // (an error box is 0x10, an information box 0x40).
    uint32_t flags() const;
    BoxIcon boxIcon() const;
};
