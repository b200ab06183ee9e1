// THIIndexToChanel: a router. The first item of the incoming value (or the
// index from IndexInput) picks one of its outputs, which is then fired with
// what remains of the value. An index outside 0..count-1 fires nothing.
#pragma once

#include "graph/data.h"
#include "graph/element.h"

#include <cstdint>
#include <vector>

class THIIndexToChanel : public Element {
public:
    std::vector<Link> channel; // channel[0] is `channel0`, ...
    Link IndexInput;           // data: the index (unlinked: the value's first item)
    Link ValueInput;           // data: what to send on (unlinked: the rest of the value)

    void setChannelCount(uint16_t n) { channel.resize(n); }
    void route(TData& value, uint16_t index);
};
