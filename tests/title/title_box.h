// A stand-in for the title box: keeps its text and records every text it
// is given.
#pragma once

#include "graph/dispatcher.h"
#include "graph/element.h"
#include "graph/link_plan.h"

#include <string>
#include <vector>

class FakeTitleBox : public Element {
public:
    std::string text;
    std::vector<std::string> shown; // every setText, in order

    void setText(TData& value, uint16_t) {
        text = readStr(value, Link{}, "");
        shown.push_back(text);
    }
    void getText(TData& value, uint16_t) { value = TData::Str(text); }

    Link setTextLink() { return makeLink<&FakeTitleBox::setText>(this); }
    Link textLink() { return makeLink<&FakeTitleBox::getText>(this); }
    Door showDoor() { return {setTextLink(), "setText"}; }
    Door textDoor() { return {textLink(), "text"}; }
};
