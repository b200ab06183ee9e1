// Message timers on FLTK timeouts. The next tick is scheduled before the
// callback runs, so the rhythm stays steady; a tick that falls due while the
// callback still runs (it opened a modal box, say) finds it busy and is
// dropped.
#include "platform/ui/timer.h"

#include <FL/Fl.H>

#include <algorithm>

namespace {
// The desktop's own lower bound for a timer interval.
constexpr int MinimumIntervalMs = 10;
} // namespace

PlatformTimer::PlatformTimer(std::function<void()> onTick) : m_onTick(std::move(onTick)) {}

PlatformTimer::~PlatformTimer() {
    stop();
    if (m_destroyedFlag)
        *m_destroyedFlag = true;
}

void PlatformTimer::start(int intervalMs) {
    stop();
    m_intervalMs = intervalMs;
    m_running = true;
    Fl::add_timeout(std::max(intervalMs, MinimumIntervalMs) / 1000.0, trampoline, this);
}

void PlatformTimer::stop() {
    if (m_running)
        Fl::remove_timeout(trampoline, this);
    m_running = false;
}

void PlatformTimer::trampoline(void* self) {
    auto* timer = static_cast<PlatformTimer*>(self);
    Fl::repeat_timeout(std::max(timer->m_intervalMs, MinimumIntervalMs) / 1000.0, trampoline,
                       timer);
    if (timer->m_inTick)
        return;
    timer->m_inTick = true;
    bool destroyed = false;
    bool* outerFlag = timer->m_destroyedFlag;
    timer->m_destroyedFlag = &destroyed;
    // A copy: the callback may destroy the timer and with it m_onTick.
    std::function<void()> tick = timer->m_onTick;
    if (tick)
        tick();
    if (destroyed) {
        if (outerFlag)
            *outerFlag = true;
        return;
    }
    timer->m_destroyedFlag = outerFlag;
    timer->m_inTick = false;
}
