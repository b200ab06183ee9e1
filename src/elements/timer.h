// THITimer: a message timer element. Ticks come on the GUI thread through
// the message loop (also while a modal box waits) and fire onTimer. With
// autoStop > 0 it stops itself after that many ticks and fires onStop.
// A tick that falls due while the previous one is still being handled is
// dropped (catchUp 0) or run once right after it returns (catchUp non-zero).
//
// A timer may rest: while the condition given to restWhile holds when a
// tick falls due, that tick (and every one after it) would change nothing
// anyone can see, so none is taken and the process sleeps; wake() brings
// the ticks back, the first one interval later. Resting is not stopping:
// the timer stays enabled, and its owner wakes it whenever the condition
// may have stopped holding.
//
// GUI thread only. Write interval (and autoStop) before setEnabled.
#pragma once

#include "graph/data.h"
#include "graph/element.h"
#include "platform/ui/timer.h"

#include <cstdint>
#include <functional>

class THITimer : public Element {
public:
    int32_t interval = 1000; // milliseconds between ticks
    int32_t autoStop = 0;    // ticks until the timer stops itself; 0: never
    uint8_t catchUp = 0;     // 0: drop a tick that comes during the last one
    Link onTimer;            // event, no value: every tick
    Link onStop;             // event, no value: autoStop ended the timer

    THITimer();

    // The `enabled` setting: non-zero starts the timer at once (with the
    // tick count loaded from autoStop), zero stops it.
    void setEnabled(bool on);
    bool enabled() const { return m_timer.running() || m_resting; }

    // Reloads the tick count from autoStop and switches the timer on; a
    // running timer keeps its phase (its next tick comes when it was due).
    void restart(TData& value, uint16_t index);

    void restWhile(std::function<bool()> idle) { m_idle = std::move(idle); }
    void wake();
    bool resting() const { return m_resting; }

private:
    void tick();
    bool fireTick(); // false once autoStop has ended the timer
    void start();

    PlatformTimer m_timer;
    int32_t m_ticksLeft = 0;
    std::function<bool()> m_idle;
    bool m_resting = false;
};
