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

    void start(int intervalMs); // (re)starts; the first tick comes after one interval
    void stop();
    bool running() const { return m_running; }
    int interval() const { return m_intervalMs; }

private:
    static void trampoline(void* self);
    std::function<void()> m_onTick;
    int m_intervalMs = 0;
    bool m_running = false;
    bool m_inTick = false;
};
