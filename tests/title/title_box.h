// Stand-ins for the title chain's neighbours: a title box that keeps its
// text and records every text it is given, and a tag reader that answers
// scripted metadata the way the audio library's tag reader sends it.
#pragma once

#include "graph/dispatcher.h"
#include "graph/element.h"

#include <optional>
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
};

class FakeTagReader : public Element {
public:
    std::optional<std::string> metadata; // nullopt: the library answers null
    Link TagFound;

    // One string for the metadata tag type; an empty string ends the list at once.
    void ReadTags(TData&, uint16_t) {
        if (metadata && !metadata->empty())
            fireStr(TagFound, *metadata);
    }
};
