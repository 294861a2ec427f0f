// The playback rules of the player that need no window.

#include "FrameClock.h"
#include "ShowAll.h"
#include "TimelineActions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct ActionCase {
    const char* name;
    std::vector<std::uint8_t> block;
    bool obeyed;
    std::vector<TimelineAction::Kind> kinds;
};

class Actions : public testing::TestWithParam<ActionCase> {};

TEST_P(Actions, AreObeyedOnlyWhenAllAreSimple) {
    const ActionCase& c = GetParam();
    const auto actions = simpleActions(c.block);
    ASSERT_EQ(actions.has_value(), c.obeyed);
    if (!actions) {
        return;
    }
    std::vector<TimelineAction::Kind> kinds;
    for (const TimelineAction& a : *actions) {
        kinds.push_back(a.kind);
    }
    EXPECT_EQ(kinds, c.kinds);
}

using K = TimelineAction::Kind;
INSTANTIATE_TEST_SUITE_P(
    Blocks, Actions,
    testing::Values(
        ActionCase{"Stop", {0x07, 0x00}, true, {K::Stop}},
        ActionCase{"PlayNextPrevious",
                   {0x06, 0x04, 0x05, 0x00},
                   true,
                   {K::Play, K::NextFrame, K::PreviousFrame}},
        ActionCase{"GoToFrameThenStop",
                   {0x81, 0x02, 0x00, 0x05, 0x00, 0x07, 0x00},
                   true,
                   {K::GoToFrame, K::Stop}},
        ActionCase{"GoToLabel", {0x8C, 0x03, 0x00, 'a', 'b', 0x00, 0x00}, true, {K::GoToLabel}},
        ActionCase{"EmptyBlock", {0x00}, true, {}},
        ActionCase{"NoClosingZero", {0x07}, true, {K::Stop}},
        ActionCase{"StopsAtTheClosingZero", {0x07, 0x00, 0x96}, true, {K::Stop}},
        ActionCase{"PushMakesItIgnored", {0x96, 0x02, 0x00, 0x00, 0x00, 0x07, 0x00}, false, {}},
        ActionCase{"IfMakesItIgnored",
                   {0x81, 0x02, 0x00, 0x01, 0x00, 0x9D, 0x02, 0x00, 0xF0, 0xFF, 0x00},
                   false,
                   {}},
        ActionCase{"GetUrlIsIgnored", {0x83, 0x02, 0x00, 0x00, 0x00, 0x00}, false, {}},
        ActionCase{"TruncatedLength", {0x81, 0x02}, false, {}},
        ActionCase{"LengthPastTheEnd", {0x81, 0x05, 0x00, 0x01}, false, {}},
        ActionCase{"GoToFrameOfWrongSize", {0x81, 0x01, 0x00, 0x01, 0x00}, false, {}},
        ActionCase{"LabelWithoutTerminator", {0x8C, 0x02, 0x00, 'a', 'b', 0x00}, false, {}},
        ActionCase{"LabelWithZeroInside", {0x8C, 0x03, 0x00, 'a', 0x00, 0x00, 0x00}, false, {}}),
    [](const testing::TestParamInfo<ActionCase>& info) { return std::string(info.param.name); });

TEST(Actions, KeepTheirOperands) {
    const std::vector<std::uint8_t> block{0x81, 0x02, 0x00, 0x34, 0x12, 0x8C, 0x04,
                                          0x00, 'e',  'n',  'd',  0x00, 0x00};
    const auto actions = simpleActions(block);
    ASSERT_TRUE(actions);
    ASSERT_EQ(actions->size(), 2u);
    EXPECT_EQ((*actions)[0].frame, 0x1234);
    EXPECT_EQ((*actions)[1].label, "end");
}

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
