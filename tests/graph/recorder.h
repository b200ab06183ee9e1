// A sink element for graph tests: records (name, operation index, value)
// of every call, and can answer data requests with a scripted value.
#pragma once

#include "graph/dispatcher.h"
#include "graph/element.h"

#include <string>
#include <vector>

struct Received {
    std::string who;
    uint16_t index;
    DataKind kind;
    std::string text; // toStr of the value
};

inline std::vector<Received>& journal() {
    static std::vector<Received> j;
    return j;
}

class Recorder : public Element {
public:
    explicit Recorder(std::string name) : m_name(std::move(name)) {}

    TData answer = TData::Null();
    bool consumeOnReceive = false; // the chain behind this sink eats its value

    void take(TData& value, uint16_t index) {
        journal().push_back({m_name, index, value.dataKind(), toStr(value)});
        if (consumeOnReceive)
            value = TData::Str("eaten");
    }
    void give(TData& value, uint16_t) { value = answer; }

    Link in(uint16_t index = 0) { return makeLink<&Recorder::take>(this, index); }
    Link getter() { return makeLink<&Recorder::give>(this); }

private:
    std::string m_name;
};

// Switches the dispatcher on for one test and clears the journal.
struct DispatchOn {
    DispatchOn() {
        journal().clear();
        enableDispatch();
    }
    ~DispatchOn() { disableDispatch(); }
};
