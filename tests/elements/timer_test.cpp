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
