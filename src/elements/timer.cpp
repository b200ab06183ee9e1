// Ticks, the autoStop count and catch-up.
//
// The platform timer never nests a tick inside another: one that falls due
// while the callback runs is dropped, which is exactly catchUp 0. For
// catch-up the element notices that a whole interval went by while the
// tick was handled and runs the missed tick once, right after.
#include "elements/timer.h"

#include "graph/dispatcher.h"

#include <chrono>

THITimer::THITimer() : m_timer([this] { tick(); }) {}

void THITimer::setEnabled(bool on) {
    if (on) {
        m_ticksLeft = autoStop;
        start();
    } else {
        m_timer.stop();
        m_resting = false;
    }
}

void THITimer::wake() {
    if (m_resting)
        start();
}

// A timer that is on (running, or resting until woken) keeps its period:
// only a stopped one starts a fresh one.
void THITimer::restart(TData&, uint16_t) {
    m_ticksLeft = autoStop;
    if (!enabled())
        start();
}

// The platform timer counts intervals below 10 ms as 10 ms.
void THITimer::start() {
    m_resting = false;
    m_timer.start(interval);
}

bool THITimer::fireTick() {
    fireNull(onTimer);
    if (autoStop > 0 && m_timer.running() && --m_ticksLeft <= 0) {
        m_timer.stop();
        fireNull(onStop);
        return false;
    }
    return true;
}

void THITimer::tick() {
    if (m_idle && m_idle()) {
        m_timer.stop();
        m_resting = true;
        return;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point begun = Clock::now();
    if (!fireTick() || catchUp == 0 || !m_timer.running()) {
        return;
    }
    if (Clock::now() - begun >= std::chrono::milliseconds(m_timer.interval())) {
        fireTick();
    }
}
