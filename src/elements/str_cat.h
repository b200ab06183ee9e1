// THIStrCat: joins two texts. Each text comes from its data input when
// linked, else from its setting when non-empty, else from the value the
// call carries (an integer as signed decimal). The result is the first text
// followed directly by the second.
#pragma once

#include "graph/data.h"
#include "graph/element.h"

#include <string>

class THIStrCat : public Element {
public:
    std::string text1; // first text
    std::string text2; // second text
    Link text1Input;   // data: first text
    Link text2Input;   // data: second text
    Link onResult;     // event, Str: the joined text

    void join(TData& value, uint16_t index);
};
