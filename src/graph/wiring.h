// The three generic wiring elements the schema puts between the others:
// THIHub (fan-out in a fixed order), THIDoData (sends its constant) and
// THIMemory (stores a value and answers it).
#pragma once

#include "graph/data.h"
#include "graph/element.h"

#include <cstdint>
#include <vector>

// Fires out0, out1, ... in this order, each with a private copy of the value
// as it arrived, whichever input was used.
class THIHub : public Element {
public:
    uint8_t outputCount = 0;
    uint8_t inputCount = 0; // recorded only
    std::vector<Link> out;

    void setOutputCount(uint8_t n);
    void in(TData& value, uint16_t index);
};

class THIDoData : public Element {
public:
    TData constant;
    Link source;
    Link onSend;

    void send(TData& value, uint16_t index);
};

class THIMemory : public Element {
public:
    TData current;
    TData initialValue;
    Link onStore;
    Link source;

    void setInitialValue(const TData& v);
    void store(TData& value, uint16_t index);
    void value(TData& value, uint16_t index); // data getter
};
