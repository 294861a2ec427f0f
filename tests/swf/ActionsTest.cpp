// The action filter: which blocks of actions the player obeys.

#include "Actions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using swf::TimelineAction;

struct ActionCase {
    const char* name;
    std::vector<std::uint8_t> block;
    bool obeyed;
    std::vector<TimelineAction::Kind> kinds;
};

class Actions : public testing::TestWithParam<ActionCase> {};

TEST_P(Actions, AreObeyedOnlyWhenAllAreSimple) {
    const ActionCase& c = GetParam();
    const auto actions = swf::simpleActions(c.block);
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
    const auto actions = swf::simpleActions(block);
    ASSERT_TRUE(actions);
    ASSERT_EQ(actions->size(), 2u);
    EXPECT_EQ((*actions)[0].frame, 0x1234);
    EXPECT_EQ((*actions)[1].label, "end");
}

} // namespace
