// A test element that writes what reaches it into the fake library's log,
// so the order of library calls and events can be checked as one list.
#pragma once

#include "fake_snd.h"
#include "graph/data.h"
#include "graph/dispatcher.h"
#include "graph/element.h"

#include <string>
#include <thread>

class Recorder : public Element {
public:
    Recorder(FakeSnd& snd, std::string name) : m_snd(snd), m_name(std::move(name)) {}

    // An operation: logs "name" or "name=value" for a value with contents.
    void hit(TData& value, uint16_t) {
        lastThread = std::this_thread::get_id();
        m_snd.note(value.is(DataKind::Null) ? m_name : m_name + "=" + toStr(value));
    }
    Link link() { return makeLink<&Recorder::hit>(this); }

    std::thread::id lastThread;

private:
    FakeSnd& m_snd;
    std::string m_name;
};
