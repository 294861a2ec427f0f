// The player: timeline actions (stop, play, go-tos, next and previous frame) on the root and in
// sprites, the display list a go-to leaves, small scripts deciding a jump, go-to cycles, and
// buttons that follow the pointer and obey their actions.
#include "Player.h"
#include "MovieReader.h"
#include "PlayerFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace swftest;

// Three 50 px squares, characters 1 to 3.
const QByteArray kShapes = rectangleShape(1, 0, 0, 1000, 1000, bytes({255, 0, 0})) +
                           rectangleShape(2, 0, 0, 1000, 1000, bytes({0, 255, 0})) +
                           rectangleShape(3, 0, 0, 1000, 1000, bytes({0, 0, 255}));

QByteArray removeAt(int depth) {
    return tag(28, u16(depth));
}

// PlaceObject2 with a scale and a translation.
QByteArray placeScaled(int id, int depth, double scale, int tx, int ty) {
    // Flags 0x06 say that a character (0x02) and a matrix (0x04) follow; with the move bit 0x01
    // clear, the tag puts a new object at the depth. The fields have to come in this order: flags,
    // depth, character, matrix.
    return tag(26, u8(0x06) + u16(depth) + u16(id) + scaleTranslate(scale, scale, tx, ty));
}

// A movie of these frames, each ended by ShowFrame, its header counting them.
std::shared_ptr<const swf::Movie> movieOf(const std::vector<QByteArray>& frames) {
    // An empty element {} is still a frame, because it gets its own ShowFrame: it shows the
    // display list that the frames before it left.
    QByteArray tags;
    for (const QByteArray& f : frames) {
        tags += f + showFrame();
    }
    return std::make_shared<const swf::Movie>(
        swf::readMovie(movie(tags + end(), 8, 2000, 2000, static_cast<int>(frames.size()))));
}

// The End tag added here closes the sprite's own tag list; the movie gets another from movieOf.
// The characters a sprite places are not defined inside it, so the movie has to define them.
QByteArray spriteOf(int id, const std::vector<QByteArray>& frames) {
    QByteArray tags;
    for (const QByteArray& f : frames) {
        tags += f + showFrame();
    }
    return defineSprite(id, static_cast<int>(frames.size()), tags + end());
}

// "depth:character ..." in depth order.
std::string listOf(const swf::TimelineState& state) {
    std::string out;
    for (const auto& [depth, object] : state.displayList) {
        out += (out.empty() ? "" : " ") + std::to_string(depth) + ":" +
               std::to_string(object.characterId);
    }
    return out;
}

// One movie and the root's state after a number of ticks. Frames count from 0 and the first tick
// shows frame 0, so a movie left to play stands at frame n - 1 after n ticks, until it wraps.
struct TimelineCase {
    // GoogleTest makes this part of the test's name, so it must be unique among the cases and made
    // of letters, digits and underscores.
    const char* name;
    std::vector<QByteArray> frames;
    int ticks;
    int frame; // where the root stands after the ticks
    bool stopped;
    std::string list;
};

class RootActions : public testing::TestWithParam<TimelineCase> {};

TEST_P(RootActions, LeaveTheFrameAndDisplayList) {
    const TimelineCase& c = GetParam();
    swf::Player player(movieOf(c.frames));
    for (int i = 0; i < c.ticks; ++i) {
        player.tick();
    }
    EXPECT_EQ(player.root().frame, c.frame);
    EXPECT_EQ(player.root().stopped, c.stopped);
    EXPECT_EQ(listOf(player.root()), c.list);
    // These movies place shapes and no sprites, so the root is the only timeline and the player is
    // still exactly when the root is stopped.
    EXPECT_EQ(player.isStill(), c.stopped);
}

// A preloader's first frame: if the last frame is not loaded yet, go back to frame 1.
const QByteArray kPreloader = doAction(bytes({0x96, 0x03, 0x00, 0x00, '_', 0x00, // push "_"
                                              0x1C, 0x12,                        // get, not
                                              0x9D, 0x02, 0x00, 0x05, 0x00}) +   // if +5
                                       goToFrameAction(0));
// Flash 3's frame-loaded test: skip the next action while frame 3 is missing.
const QByteArray kWaitForFrame = doAction(u8(0x8A) + u16(3) + u16(2) + u8(1) + goToFrameAction(0));

// A go-to that finds its target leaves the timeline stopped unless a play follows. Forward, it
// runs the display tags in between: in GoToForwardRunsTheFramesPassedOver one tick places 1:1,
// adds 2:2 from frame 1, then drops depth 2 and adds 3:3 in frame 2, giving "1:1 3:3" at frame 3.
// Backward, the list is built anew: GoToBackRebuildsTheList has lost depth 1 by frame 2, yet shows
// "1:1 2:2" back at frame 1. The preloader's branch of 5 skips the five bytes of its go-to, so
// that movie plays on.
INSTANTIATE_TEST_SUITE_P(
    Movies, RootActions,
    testing::Values(
        TimelineCase{"StopInFrameTwo",
                     {kShapes + place(1, 1), doAction(stopAction()), place(2, 2)},
                     5,
                     1,
                     true,
                     "1:1"},
        TimelineCase{"GoToForwardRunsTheFramesPassedOver",
                     {kShapes + place(1, 1) + doAction(goToFrameAction(3)),
                      place(2, 2),
                      removeAt(2) + place(3, 3),
                      {}},
                     1,
                     3,
                     true,
                     "1:1 3:3"},
        TimelineCase{"GoToBackRebuildsTheList",
                     {kShapes + place(1, 1), place(2, 2),
                      removeAt(1) + place(3, 3) + doAction(goToFrameAction(1))},
                     3,
                     1,
                     true,
                     "1:1 2:2"},
        TimelineCase{"GoToAndPlay",
                     {kShapes + place(1, 1) + doAction(goToFrameAction(2) + playAction()),
                      place(2, 2),
                      place(3, 3),
                      {}},
                     2,
                     3,
                     false,
                     "1:1 2:2 3:3"},
        TimelineCase{"GoToLabelIgnoresCase",
                     {kShapes + place(1, 1) + doAction(goToLabelAction("End")), place(2, 2),
                      frameLabel("eNd") + place(3, 3)},
                     1,
                     2,
                     true,
                     "1:1 2:2 3:3"},
        TimelineCase{"GoToLabelBackAndPlay",
                     {kShapes + frameLabel("start") + place(1, 1), place(2, 2),
                      doAction(goToLabelAction("start") + playAction())},
                     4,
                     1,
                     false,
                     "1:1 2:2"},
        TimelineCase{
            "UnknownLabelChangesNothing",
            {kShapes + place(1, 1) + doAction(goToLabelAction("nowhere")), place(2, 2), {}},
            2,
            1,
            false,
            "1:1 2:2"},
        TimelineCase{"FramePastTheEndGoesToTheLast",
                     {kShapes + place(1, 1) + doAction(goToFrameAction(3)), place(2, 2), {}},
                     2,
                     2,
                     true,
                     "1:1 2:2"},
        TimelineCase{"TheTargetFrameRunsItsActions",
                     {kShapes + place(1, 1) + doAction(goToFrameAction(2)), place(2, 2),
                      doAction(goToFrameAction(3)), place(3, 3)},
                     1,
                     3,
                     true,
                     "1:1 2:2 3:3"},
        TimelineCase{"GoToTheFrameShownOnlyStops",
                     {kShapes + place(1, 1), doAction(goToFrameAction(1)), place(2, 2)},
                     4,
                     1,
                     true,
                     "1:1"},
        TimelineCase{
            "NextFrameGoesOnAndStops",
            {kShapes + place(1, 1) + doAction(nextFrameAction()), place(2, 2), place(3, 3)},
            4,
            1,
            true,
            "1:1 2:2"},
        TimelineCase{"NextFrameAtTheLastOnlyStops",
                     {kShapes + place(1, 1), place(2, 2), doAction(nextFrameAction())},
                     4,
                     2,
                     true,
                     "1:1 2:2"},
        TimelineCase{"PreviousFrameGoesBackAndStops",
                     {kShapes + place(1, 1), place(2, 2), doAction(previousFrameAction())},
                     3,
                     1,
                     true,
                     "1:1 2:2"},
        TimelineCase{"PreviousFrameAtTheFirstOnlyStops",
                     {kShapes + place(1, 1) + doAction(previousFrameAction()), place(2, 2), {}},
                     2,
                     0,
                     true,
                     "1:1"},
        TimelineCase{"PreloaderWhoseTestPassesPlaysOn",
                     {kShapes + place(1, 1) + kPreloader, place(2, 2), {}},
                     2,
                     1,
                     false,
                     "1:1 2:2"},
        TimelineCase{"WaitForALoadedFrameRunsTheNextAction",
                     {kShapes + place(1, 1) + kWaitForFrame, place(2, 2), {}},
                     2,
                     0,
                     true,
                     "1:1"},
        TimelineCase{"WaitForAFramePastTheEndRunsTheNextActionToo",
                     {kShapes + place(1, 1) +
                          doAction(u8(0x8A) + u16(3) + u16(9) + u8(1) + goToFrameAction(0)),
                      place(2, 2), {}},
                     2,
                     0,
                     true,
                     "1:1"},
        TimelineCase{"AStopFollowedByMoreScriptStops",
                     {kShapes + place(1, 1), doAction(stopAction() + u8(0x17)), place(2, 2)},
                     3,
                     1,
                     true,
                     "1:1"}),
    [](const testing::TestParamInfo<TimelineCase>& info) { return std::string(info.param.name); });

// Frame 0 jumps to frame 1 and frame 1 back to frame 0, so following the jumps to their end would
// never finish; the player has to cut the chain within the tick. It is left stopped, as after a
// go-to without a play.
TEST(RootActions, ACycleOfGoTosEndsTheTick) {
    swf::Player player(movieOf({kShapes + place(1, 1) + doAction(goToFrameAction(1)),
                                doAction(goToFrameAction(0)), place(2, 2)}));
    player.tick();
    EXPECT_TRUE(player.root().stopped);
    EXPECT_TRUE(player.isStill());
    player.tick();
    // Which of the two frames shows depends on where the chain is cut, so the test accepts both.
    EXPECT_TRUE(player.root().frame == 0 || player.root().frame == 1);
}

// Each frame of a sprite jumps back and forth and places the next sprite, which does the same:
// jumps multiply with every level.
TEST(RootActions, CyclesThatMultiplyEndTheTick) {
    QByteArray sprites;
    // Counting down from 13 defines each sprite before the one that places it; 13 itself places
    // shape 1.
    for (int id = 13; id >= 10; --id) {
        const QByteArray child = id < 13 ? place(id + 1, 1) : place(1, 1);
        // Frame 1 holds two copies of the next sprite, at depths 1 and 2, and is entered again
        // after each jump back to frame 0. With 50 round trips allowed per timeline, one sprite
        // could make 100 children, and three levels down that is 100 * 100 * 100, a million
        // sprites; a limit for each timeline alone would not end the tick soon.
        sprites += spriteOf(
            id, {doAction(goToFrameAction(1)),
                 child + place(id < 13 ? id + 1 : 1, 2, 20, 0) + doAction(goToFrameAction(0))});
    }
    swf::Player player(movieOf({kShapes + sprites + place(10, 1)}));
    player.tick();
    player.tick();
    ASSERT_EQ(player.root().displayList.count(1), 1u);
    EXPECT_TRUE(player.root().displayList.at(1).sprite->stopped);
}

// The root has three frames and the sprite two. After 6 ticks the root has held frame 2 since the
// third, while the sprite, at frame (n - 1) % 2 after n ticks, stands at 1; the seventh tick takes
// it to 0. Holding the last frame is therefore not stillness as long as a sprite on the list
// plays.
TEST(RootActions, WithoutLoopingTheRootHoldsItsLastFrameAndSpritesPlayOn) {
    swf::Player player(
        movieOf({kShapes + spriteOf(10, {place(1, 1), place(2, 2)}) + place(10, 1), {}, {}}));
    player.setLooping(false);
    for (int i = 0; i < 6; ++i) {
        player.tick();
    }
    EXPECT_EQ(player.root().frame, 2);
    EXPECT_FALSE(player.isStill()) << "the sprite plays on";
    EXPECT_EQ(player.root().displayList.at(1).sprite->frame, 1);
    player.tick();
    EXPECT_EQ(player.root().frame, 2);
    EXPECT_EQ(player.root().displayList.at(1).sprite->frame, 0);
}

struct SpriteCase {
    const char* name;
    std::vector<QByteArray> frames;
    int frame;
    bool stopped;
    std::string list;
};

class SpriteActions : public testing::TestWithParam<SpriteCase> {};

// The sprite stands on a root of four frames that plays on whatever the sprite does.
TEST_P(SpriteActions, ActOnTheSpritesOwnTimeline) {
    const SpriteCase& c = GetParam();
    swf::Player player(movieOf({kShapes + spriteOf(10, c.frames) + place(10, 5), {}, {}, {}}));
    // Six ticks take the root through frames 0, 1, 2, 3, 0, 1, so it wraps once. The sprite must
    // survive that: in ScriptIgnored its three frames stand at 5 % 3 = 2, while a sprite begun
    // again at the wrap would stand at 1.
    for (int i = 0; i < 6; ++i) {
        player.tick();
    }
    EXPECT_EQ(player.root().frame, 1);
    EXPECT_FALSE(player.root().stopped);
    const swf::TimelineState& sprite = *player.root().displayList.at(5).sprite;
    EXPECT_EQ(sprite.frame, c.frame);
    EXPECT_EQ(sprite.stopped, c.stopped);
    EXPECT_EQ(listOf(sprite), c.list);
}

// In GoToLabel, "b" finds the label "B" in the sprite's frame 2 and passes frame 1 on the way:
// character 2 comes in at depth 2, then depth 1 is removed, which leaves "2:2". In ScriptIgnored
// the preloader's go-to must not be taken, or the sprite would stand stopped at frame 0.
INSTANTIATE_TEST_SUITE_P(
    Sprites, SpriteActions,
    testing::Values(
        SpriteCase{"Stop", {place(1, 1), doAction(stopAction()), place(2, 2)}, 1, true, "1:1"},
        SpriteCase{
            "GoToBack", {place(1, 1), place(2, 2), doAction(goToFrameAction(0))}, 0, true, "1:1"},
        SpriteCase{"GoToLabel",
                   {place(1, 1) + doAction(goToLabelAction("b")), place(2, 2),
                    frameLabel("B") + removeAt(1)},
                   2,
                   true,
                   "2:2"},
        SpriteCase{
            "ScriptIgnored", {place(1, 1) + kPreloader, place(2, 2), {}}, 2, false, "1:1 2:2"}),
    [](const testing::TestParamInfo<SpriteCase>& info) { return std::string(info.param.name); });

// Going back keeps what the frames up to the target placed and is still there: a sprite keeps
// playing where it was; an object placed again after a removal is the later one.
TEST(RootActions, GoingBackKeepsWhatIsStillPlaced) {
    // Six frames keep the sprite from wrapping within the five ticks of this test, so frame 4 at
    // the end shows that it was not begun again.
    const QByteArray sprite = spriteOf(10, {place(1, 1), {}, {}, {}, {}, {}});
    swf::Player player(movieOf({kShapes + sprite + place(10, 1) + place(10, 2),
                                place(3, 3),
                                removeAt(2) + place(10, 2),
                                {},
                                doAction(goToFrameAction(2) + playAction())}));
    for (int i = 0; i < 4; ++i) {
        player.tick();
    }
    // Both depths show character 10, so only the instance number tells an object that was kept
    // from a new one of the same character. Depth 2 is read after frame 2 has replaced its first
    // sprite.
    const int kept = player.root().displayList.at(1).instance;
    const int later = player.root().displayList.at(2).instance;
    EXPECT_EQ(player.root().displayList.at(1).sprite->frame, 3);
    player.tick(); // frame 5 goes back to frame 3
    EXPECT_EQ(player.root().frame, 2);
    EXPECT_EQ(listOf(player.root()), "1:10 2:10 3:3");
    EXPECT_EQ(player.root().displayList.at(1).instance, kept);
    EXPECT_EQ(player.root().displayList.at(1).sprite->frame, 4) << "played on";
    EXPECT_EQ(player.root().displayList.at(2).instance, later);
}

// Buttons. Their up, over and down records are characters 1, 2 and 3; the hit area is
// character 4, a 50 px square. Placed at (500, 500) the button covers 500..1500 twips.
const QByteArray kHitShape = rectangleShape(4, 0, 0, 1000, 1000, bytes({0, 0, 0}));
// The first number holds the record's state bits, 1 up, 2 over, 4 down and 8 hit test, and the
// second its character.
const std::vector<ButtonPart> kParts = {{1, 1, 1}, {2, 2, 1}, {4, 3, 1}, {8, 4, 1}};

// Each transition sends the root to a frame of its own: 1 IdleToOverUp, 2 OverUpToOverDown,
// 3 OverDownToOverUp, 4 OverDownToOutDown, 5 OutDownToOverDown, 6 OverUpToIdle,
// 7 OutDownToIdle, 8 OverDownToIdle, 9 IdleToOverDown.
std::vector<ButtonCondition> everyTransition() {
    // Listed in the order of the target frames, not of the bits: entry i sends the root to frame i
    // + 1, so 0x002 in sixth place leads to frame 6. Moving an entry changes the frame numbers
    // that the button cases expect.
    const int bits[] = {0x001, 0x004, 0x008, 0x010, 0x020, 0x002, 0x040, 0x100, 0x080};
    std::vector<ButtonCondition> out;
    for (int i = 0; i < 9; ++i) {
        out.push_back({bits[i], goToFrameAction(i + 1)});
    }
    return out;
}

std::shared_ptr<const swf::Movie> buttonMovie(bool menu) {
    // Frame 0 and nine more, one for each transition. The stop in frame 0 leaves the button's
    // go-tos as the only thing that moves the root, so the frame shown tells which transition ran
    // last. No frame removes the button, so it stands at depth 1 in all ten.
    std::vector<QByteArray> frames(10);
    frames[0] = kShapes + kHitShape + defineButton2(20, kParts, everyTransition(), menu) +
                place(20, 1, 500, 500) + doAction(stopAction());
    return movieOf(frames);
}

enum class Pointer { Move, Press, Release, Leave };

struct PointerStep {
    Pointer event;
    int x, y;
    swf::ButtonState state;
    int frame;
};

struct ButtonCase {
    const char* name;
    bool menu;
    std::vector<PointerStep> steps;
};

class ButtonStates : public testing::TestWithParam<ButtonCase> {};

TEST_P(ButtonStates, FollowThePointerAndRunTheirTransitions) {
    const ButtonCase& c = GetParam();
    swf::Player player(buttonMovie(c.menu));
    player.tick();
    ASSERT_TRUE(player.isStill());
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const PointerStep& s = c.steps[i];
        const QPointF at(s.x, s.y);
        switch (s.event) {
        case Pointer::Move:
            player.pointerMove(at);
            break;
        case Pointer::Press:
            player.pointerPress(at);
            break;
        case Pointer::Release:
            player.pointerRelease(at);
            break;
        case Pointer::Leave:
            player.pointerLeave();
            break;
        }
        ASSERT_EQ(player.root().displayList.count(1), 1u) << "step " << i;
        // Looked up again in each step, since a transition's go-to may rebuild the display list.
        // Steps that jump back, such as frame 5 to frame 3 in Push, also show that the button
        // keeps its state through the rebuild.
        const swf::DisplayObject& button = player.root().displayList.at(1);
        EXPECT_EQ(button.buttonState, s.state) << "step " << i;
        EXPECT_EQ(player.root().frame, s.frame) << "step " << i;
        // The expected value depends on the position alone, edges of the hit square included, and
        // not on the state: in PressedElsewhere the pointer stands over the button while it still
        // shows Up.
        EXPECT_EQ(player.pointerOverButton(), s.event != Pointer::Leave && s.x >= 500 &&
                                                  s.x <= 1500 && s.y >= 500 && s.y <= 1500)
            << "step " << i;
    }
}

using S = swf::ButtonState;
using P = Pointer;
// A push button stays with a press that leaves it: dragged out it shows Over (frame 4), and a
// release out there gives OutDownToIdle (7). A menu button lets go at once (8) and goes down again
// when the held pointer comes back (9). Push also presses at (600, 600) with no move before it:
// the button passes through Over to Down, so the last transition is 2, not 9. A press begun
// elsewhere leaves a push button Up until the release, which then counts as entering (1).
INSTANTIATE_TEST_SUITE_P(Buttons, ButtonStates,
                         testing::Values(ButtonCase{"Push",
                                                    false,
                                                    {{P::Move, 100, 100, S::Up, 0},
                                                     {P::Move, 600, 600, S::Over, 1},
                                                     {P::Press, 600, 600, S::Down, 2},
                                                     {P::Move, 1600, 600, S::Over, 4},
                                                     {P::Move, 700, 1400, S::Down, 5},
                                                     {P::Release, 700, 1400, S::Over, 3},
                                                     {P::Move, 1600, 1600, S::Up, 6},
                                                     {P::Press, 600, 600, S::Down, 2},
                                                     {P::Release, 1700, 600, S::Up, 7},
                                                     {P::Move, 1400, 1400, S::Over, 1},
                                                     {P::Leave, 0, 0, S::Up, 6}}},
                                         ButtonCase{"PressedElsewhere",
                                                    false,
                                                    {{P::Press, 100, 100, S::Up, 0},
                                                     {P::Move, 600, 600, S::Up, 0},
                                                     {P::Release, 600, 600, S::Over, 1}}},
                                         ButtonCase{"Menu",
                                                    true,
                                                    {{P::Move, 600, 600, S::Over, 1},
                                                     {P::Press, 600, 600, S::Down, 2},
                                                     {P::Move, 1600, 600, S::Up, 8},
                                                     {P::Move, 1000, 1000, S::Down, 9},
                                                     {P::Release, 1000, 1000, S::Over, 3},
                                                     {P::Leave, 0, 0, S::Up, 6}}}),
                         [](const testing::TestParamInfo<ButtonCase>& info) {
                             return std::string(info.param.name);
                         });

void click(swf::Player& player, QPointF at) {
    player.pointerMove(at);
    player.pointerPress(at);
    player.pointerRelease(at);
}

// A still movie's button sets it playing on a release: DefineButton, and DefineButton2 with a
// release condition; a block that holds a script does nothing but the button still changes.
TEST(ButtonActions, ReleaseInsideRunsThem) {
    // plays tells whether the button sets the stopped movie going. In the last case an action 0x17
    // stands before the play, and the play is expected to run all the same.
    struct Case {
        const char* name;
        QByteArray button;
        bool plays;
    } cases[] = {
        {"DefineButton", defineButton(20, kParts, playAction()), true},
        {"DefineButton2", defineButton2(20, kParts, {{0x008, playAction()}}), true},
        {"DefineButton2 on press only", defineButton2(20, kParts, {{0x004, stopAction()}}), false},
        {"script", defineButton2(20, kParts, {{0x008, u8(0x17) + playAction()}}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        swf::Player player(movieOf(
            {kShapes + kHitShape + c.button + place(20, 1, 500, 500) + doAction(stopAction()),
             place(2, 2)}));
        player.tick();
        ASSERT_TRUE(player.isStill());
        player.pointerMove({600, 600});
        EXPECT_TRUE(player.pointerPress({600, 600})) << "the down state shows";
        player.pointerRelease({600, 600});
        // Checked before the next tick, because the action takes effect in the release itself.
        EXPECT_EQ(player.isStill(), !c.plays);
        player.tick();
        EXPECT_EQ(player.root().frame, c.plays ? 1 : 0);
    }
}

// A button inside a scaled sprite: hit where the sprite's and the button's matrices put it, and
// its actions act on the sprite. The hit area, character 5, is 10 px; the button stands at 100
// twips in the sprite, the sprite scaled by 2 at 1000: the area covers 1200..1600 by 0..400.
TEST(ButtonActions, NestedInASprite) {
    const QByteArray hit = rectangleShape(5, 0, 0, 200, 200, bytes({0, 0, 0}));
    // The hit record alone decides where the button reacts. The up square, 1000 twips doubled,
    // covers x from 1200 to 3200, but the probe at x 1650 lies beyond the hit area and must not
    // count.
    const QByteArray button =
        defineButton2(20, {{1, 1, 1}, {2, 2, 1}, {8, 5, 1}}, {{0x008, nextFrameAction()}});
    const QByteArray sprite =
        spriteOf(30, {place(20, 1, 100, 0) + doAction(stopAction()), place(3, 2)});
    swf::Player player(movieOf(
        {kShapes + hit + button + sprite + placeScaled(30, 1, 2, 1000, 0) + doAction(stopAction()),
         {}}));
    player.tick();
    // These references are held through the pointer events below, so the test relies on the player
    // changing the sprite and the button in place.
    const swf::TimelineState& inner = *player.root().displayList.at(1).sprite;
    const swf::DisplayObject& b = inner.displayList.at(1);
    struct Probe {
        int x, y;
        bool over;
    } probes[] = {{1150, 100, false},
                  {1250, 100, true},
                  {1550, 390, true},
                  {1650, 100, false},
                  {1300, 450, false}};
    // A root point is taken back through both matrices: (1250, 100) is (125, 50) in the sprite and
    // (25, 50) in the button, inside 0..200. (1150, 100) gives (-25, 50) and (1300, 450) gives
    // (50, 225), both outside.
    for (const Probe& p : probes) {
        player.pointerMove(QPointF(p.x, p.y));
        EXPECT_EQ(b.buttonState == swf::ButtonState::Over, p.over) << p.x << "," << p.y;
    }
    click(player, {1300, 300});
    EXPECT_EQ(inner.frame, 1);
    EXPECT_EQ(listOf(inner), "1:20 2:3");
    // The root has a second frame, so a next-frame action sent to the wrong timeline would show
    // here as frame 1.
    EXPECT_EQ(player.root().frame, 0) << "the root is not the button's timeline";
}

TEST(ButtonActions, TheTopmostButtonWins) {
    swf::Player player(movieOf({kShapes + kHitShape + defineButton2(20, kParts, {}) +
                                place(20, 1, 500, 500) + place(20, 2, 1000, 1000)}));
    player.tick();
    const swf::DisplayObject& lower = player.root().displayList.at(1);
    const swf::DisplayObject& upper = player.root().displayList.at(2);
    // The lower button covers 500..1500 and the upper, at depth 2, covers 1000..2000, both ways.
    // (1200, 1200) lies in both squares, so the depth decides; (700, 700) lies only in the lower
    // one, and that one move has to release the upper button as well.
    player.pointerMove({1200, 1200});
    EXPECT_EQ(lower.buttonState, swf::ButtonState::Up);
    EXPECT_EQ(upper.buttonState, swf::ButtonState::Over);
    player.pointerMove({700, 700});
    EXPECT_EQ(lower.buttonState, swf::ButtonState::Over);
    EXPECT_EQ(upper.buttonState, swf::ButtonState::Up);
    EXPECT_FALSE(player.pointerMove({710, 710})) << "nothing changed";
}

} // namespace
