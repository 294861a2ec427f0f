// The playback rules of the player that need no window.

#include "FrameClock.h"
#include "ShowAll.h"

#include <gtest/gtest.h>

namespace {

// 12 frames a second: a tick falls due every 83.33 ms.
TEST(FrameClock, FollowsTheClockNotTheCalls) {
    FrameClock clock(12);
    EXPECT_EQ(clock.ticksDue(1000), 0) << "stopped";
    EXPECT_EQ(clock.msUntilNextTick(1000), -1);
    clock.start(1000);
    EXPECT_EQ(clock.ticksDue(1050), 0);
    EXPECT_EQ(clock.msUntilNextTick(1050), 34);
    EXPECT_EQ(clock.ticksDue(1084), 1);
    EXPECT_EQ(clock.ticksDue(1084), 0) << "a tick is taken once";
    // A late frame: the ticks that fell due meanwhile come together, nothing is queued.
    EXPECT_EQ(clock.ticksDue(1250), 2);
    EXPECT_EQ(clock.msUntilNextTick(1250), 84);
    // Over a whole second the count is the rate, however the calls fall.
    FrameClock steady(12);
    steady.start(0);
    int total = 0;
    for (int ms = 7; ms <= 10000; ms += 7) {
        total += steady.ticksDue(ms);
    }
    EXPECT_EQ(total, 120 - 1) << "tick 120 falls due at 10000 ms, past the last call at 9996";
}

TEST(FrameClock, StopsAndStartsOver) {
    FrameClock clock(10);
    clock.start(0);
    EXPECT_EQ(clock.ticksDue(250), 2);
    clock.stop();
    EXPECT_EQ(clock.ticksDue(5000), 0);
    clock.start(5000);
    EXPECT_EQ(clock.ticksDue(5099), 0);
    EXPECT_EQ(clock.ticksDue(5100), 1);
}

TEST(FrameClock, CatchesUpALimitedWay) {
    FrameClock clock(30);
    clock.start(0);
    EXPECT_EQ(clock.ticksDue(60 * 1000), FrameClock::catchUpLimit);
    EXPECT_EQ(clock.ticksDue(60 * 1000 + 34), 1) << "counting starts over after a stall";
}

TEST(ShowAll, KeepsTheAspectAndCentres) {
    EXPECT_EQ(showAll({689, 264}, {689, 264}), QTransform());
    const QTransform wide = showAll({100, 50}, {300, 300});
    EXPECT_EQ(wide.map(QPointF(0, 0)), QPointF(0, 75));
    EXPECT_EQ(wide.map(QPointF(100, 50)), QPointF(300, 225));
    const QTransform tall = showAll({100, 100}, {400, 200});
    EXPECT_EQ(tall.map(QPointF(0, 0)), QPointF(100, 0));
    EXPECT_EQ(tall.map(QPointF(100, 100)), QPointF(300, 200));
    EXPECT_EQ(showAll({0, 0}, {10, 10}), QTransform());
}

} // namespace
