// A message timer: ticks arrive on the GUI thread through the message loop,
// so they reach the program only while messages are processed (also inside
// a modal box). A tick never nests inside another: a tick that falls due
// while the callback still runs is dropped.
#pragma once

#include <functional>

class PlatformTimer {
public:
    explicit PlatformTimer(std::function<void()> onTick);
    ~PlatformTimer();
    PlatformTimer(const PlatformTimer&) = delete;
    PlatformTimer& operator=(const PlatformTimer&) = delete;

    // (Re)starts; the first tick comes after one interval. Intervals below
    // 10 ms count as 10 ms.
    void start(int intervalMs);
    void stop();
    bool running() const { return m_running; }
    int interval() const { return m_intervalMs; }

private:
    static void trampoline(void* self);
    std::function<void()> m_onTick;
    int m_intervalMs = 0;
    bool m_running = false;
    bool m_inTick = false;
    bool* m_destroyedFlag = nullptr; // set while a tick runs: tells it the timer is gone
};
