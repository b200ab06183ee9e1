// THITimer over the platform's message timer, driven by the FLTK loop: the
// test runs the loop itself and counts its turns, so it can tell a tick the
// loop delivered from one the element ran right after another.
#include "elements/timer.h"
#include "graph/dispatcher.h"

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {
class TickLog : public Element {
public:
    std::vector<int> ticks; // loop turn of each tick
    int stops = 0;
    int depth = 0;
    int maxDepth = 0;
    int turn = 0;
    std::function<void()> whileTicking;

    void tick(TData&, uint16_t) {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        ticks.push_back(turn);
        if (whileTicking) {
            whileTicking();
        }
        --depth;
    }
    void stop(TData&, uint16_t) { ++stops; }
};
} // namespace

class Timer : public ::testing::Test {
protected:
    THITimer timer;
    TickLog log;

    void SetUp() override {
        timer.interval = 20;
        timer.onTimer = makeLink<&TickLog::tick>(&log);
        timer.onStop = makeLink<&TickLog::stop>(&log);
        enableDispatch();
    }
    void TearDown() override { disableDispatch(); }

    // Runs the loop until `done` or a generous bound.
    void runUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            ++log.turn;
            Fl::wait(0.05);
        }
        ASSERT_TRUE(done()) << "timed out";
    }
};

TEST_F(Timer, EnabledTicksUntilSwitchedOff) {
    timer.setEnabled(true);
    EXPECT_TRUE(timer.enabled());
    runUntil([&] { return log.ticks.size() >= 3; });
    timer.setEnabled(false);
    EXPECT_FALSE(timer.enabled());
    EXPECT_EQ(log.stops, 0);
}

TEST_F(Timer, AutoStopEndsAfterThatManyTicksAndRestartReloads) {
    timer.autoStop = 3;
    TData v;
    timer.restart(v, 0);
    runUntil([&] { return log.stops == 1; });
    EXPECT_EQ(log.ticks.size(), 3u);
    EXPECT_FALSE(timer.enabled());

    timer.restart(v, 0);
    runUntil([&] { return log.stops == 2; });
    EXPECT_EQ(log.ticks.size(), 6u);
}

// The first tick's handler keeps the loop running for a while, as a modal
// box does; ticks that fall due meanwhile must not nest inside it.
static void pumpFor(std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until) {
        Fl::wait(0.01);
    }
}

TEST_F(Timer, WithoutCatchUpTicksDuringASlowOneAreDropped) {
    size_t ticksAfterPump = 0;
    log.whileTicking = [&] {
        if (log.ticks.size() == 1) {
            pumpFor(std::chrono::milliseconds(100));
            ticksAfterPump = log.ticks.size();
        }
    };
    timer.setEnabled(true);
    runUntil([&] { return log.ticks.size() >= 2; });
    EXPECT_EQ(log.maxDepth, 1);
    EXPECT_EQ(ticksAfterPump, 1u);
}

TEST_F(Timer, WithCatchUpTheMissedTickRunsRightAfter) {
    timer.catchUp = 1;
    log.whileTicking = [&] {
        if (log.ticks.size() == 1) {
            pumpFor(std::chrono::milliseconds(100));
        }
    };
    timer.setEnabled(true);
    runUntil([&] { return log.ticks.size() >= 2; });
    EXPECT_EQ(log.maxDepth, 1);
    EXPECT_EQ(log.ticks[0], log.ticks[1]) << "the missed tick waited for the loop";
}

TEST_F(Timer, TicksReachNobodyWhileTheDispatcherIsOff) {
    disableDispatch();
    timer.autoStop = 2;
    timer.setEnabled(true);
    runUntil([&] { return !timer.enabled(); }); // it still counts its ticks
    EXPECT_TRUE(log.ticks.empty());
    EXPECT_EQ(log.stops, 0);
}

// restart on a timer that runs or stands, with and without autoStop. A
// second timer with the same interval, started a third of a period later,
// is the yardstick: restart is called from inside its first tick, in the
// middle of the first timer's second period. A timer that keeps its phase
// ticks next before the yardstick does; one whose period restarted ticks
// after it. The order holds however late the loop runs, since FLTK fires
// due timeouts in the order they fall due.
TEST(TimerRestart, ARunningTimerKeepsItsPhaseAndEveryTimerReloadsItsCount) {
    struct Case {
        const char* name;
        bool running;           // the timer runs when restart comes
        int32_t autoStop;       // 0: never stops
        const char* afterwards; // ticks from restart on: A the timer, B the yardstick
        int ticksAfterRestart;  // A's ticks from restart to its stop (-1: it never stops)
    };
    const Case cases[] = {
        {"running, no auto-stop", true, 0, "ABAB", -1},
        {"running, auto-stop 2", true, 2, "ABA", 2},
        {"stopped, no auto-stop", false, 0, "BABA", -1},
        {"stopped, auto-stop 2", false, 2, "BABA", 2},
    };
    constexpr int Interval = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enableDispatch();
        std::string order;
        int stops = 0;
        struct Sink : Element {
            std::function<void()> onTick, onStop;
            void tick(TData&, uint16_t) { onTick(); }
            void stop(TData&, uint16_t) { onStop(); }
        } a, b;
        THITimer timerA, timerB;
        timerA.interval = timerB.interval = Interval;
        timerA.autoStop = c.autoStop;
        timerA.onTimer = makeLink<&Sink::tick>(&a);
        timerA.onStop = makeLink<&Sink::stop>(&a);
        timerB.onTimer = makeLink<&Sink::tick>(&b);
        size_t restartedAt = std::string::npos;
        a.onTick = [&] {
            order += 'A';
            // The standing case: the timer ran one tick, then was switched off.
            if (!c.running && order == "A")
                timerA.setEnabled(false);
        };
        a.onStop = [&] { ++stops; };
        b.onTick = [&] {
            order += 'B';
            if (restartedAt == std::string::npos) {
                restartedAt = order.size();
                TData v;
                timerA.restart(v, 0);
                EXPECT_TRUE(timerA.enabled());
            }
        };

        timerA.setEnabled(true);
        // B starts a third of a period after A, so A ticks first (at 300 ms)
        // and B's first tick (at 400 ms) falls in A's second period.
        const auto third = std::chrono::steady_clock::now() + std::chrono::milliseconds(Interval / 3);
        while (std::chrono::steady_clock::now() < third)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        timerB.setEnabled(true);

        const std::string want = std::string("AB") + c.afterwards;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (order.size() < want.size() && std::chrono::steady_clock::now() < deadline)
            Fl::wait(0.05);
        EXPECT_EQ(order.substr(0, want.size()), want);
        if (c.ticksAfterRestart >= 0) {
            EXPECT_EQ(stops, 1);
            EXPECT_FALSE(timerA.enabled());
            EXPECT_EQ(std::count(order.begin() + static_cast<long>(restartedAt), order.end(), 'A'),
                      c.ticksAfterRestart);
        } else {
            EXPECT_EQ(stops, 0);
            EXPECT_TRUE(timerA.enabled());
        }
        disableDispatch();
    }
}
