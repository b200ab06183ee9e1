// THIClipboard: puts a text on the desktop clipboard when asked to.
#pragma once

#include "graph/data.h"
#include "graph/element.h"

class THIClipboard : public Element {
public:
    Link TextInput; // data: the text to copy (unlinked: the value's text)

    void copy(TData& value, uint16_t index);
};
