// THIHub, THIDoData and THIMemory.

#include "graph/wiring.h"

#include "graph/dispatcher.h"

void THIHub::setOutputCount(uint8_t n) {
    outputCount = n;
    out.assign(n, Link{});
}

void THIHub::in(TData& value, uint16_t) {
    // Each output gets the value as it arrived, even if an earlier chain
    // consumed or changed its own copy.
    for (size_t k = 0; k < out.size(); ++k)
        fireCopy(out[k], value);
}

void THIDoData::send(TData& value, uint16_t) {
    value = TData::Null();
    TData result = readValue(value, source, &constant);
    continueWith(value, onSend, result);
}

void THIMemory::setInitialValue(const TData& v) {
    initialValue = v;
    current = initialValue;
}

void THIMemory::store(TData& value, uint16_t) {
    current = readValue(value, source, nullptr);
    continueWith(value, onStore, current);
}

void THIMemory::value(TData& value, uint16_t) { value = current; }
