// The links of a scheme, collected from the steps that wire its features
// and made in their numbered order, whichever step named them. Each entry
// keeps the element the link leaves and the names of its two ends, so that
// whoever makes the plan can report every link as it is set.
#pragma once

#include "graph/data.h"
#include "graph/element.h"

#include <cstdint>
#include <functional>
#include <vector>

// An operation (or data getter) of one element, with its name for reports.
struct Door {
    Link link;
    const char* name;
};

// door<&Class::operation>(element, index, "operation")
template <auto Op, class T> Door door(T* target, uint16_t index, const char* name) {
    return Door{makeLink<Op>(target, index), name};
}

class LinkPlan {
public:
    struct Entry {
        int number;
        const Element* source; // the element whose output or data input `slot` is
        const char* output;    // the name of that output or data input
        Link* slot;
        Door to;
    };

    // Plans `slot` (an output or data input of `source`) to lead to `to`.
    void add(int number, const Element& source, const char* output, Link& slot, Door to);

    // Sets every planned link, in number order, telling `made` of each.
    // Setting a link only stores it; nothing is called.
    void make(const std::function<void(const Entry&)>& made = {});

    const std::vector<Entry>& entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};
