// Buttons as script objects: a named button found on its timeline, its display properties,
// its handler properties called by the pointer after the button's own actions, the focus and
// its keys, a button turned off by enabled = false, and a reference to a button removed.
#include "ActionAssembler.h"
#include "MovieReader.h"
#include "Player.h"
#include "PlayerFixtures.h"
#include "TraceRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace swftest;

QByteArray act(const std::string& source) {
    return tag(12, ActionAssembler::assemble(source));
}

QByteArray traceActions(const char* text) {
    return ActionAssembler::assemble(std::string("push '") + text + "'; trace").chopped(1);
}

// A push button 50 by 50 px, its hit area the rectangle; its release condition traces
// "action release". Placed as "btn" at depth 1, at (100, 100) px.
QByteArray namedButton() {
    const QByteArray hit = rectangleShape(4, 0, 0, 1000, 1000, bytes({0, 0, 0}));
    const QByteArray button =
        defineButton2(20, {{1 | 8, 4, 1}}, {{0x008, traceActions("action release")}});
    const QByteArray placed =
        tag(26, u8(0x20 | 0x04 | 0x02) + u16(1) + u16(20) + translate(2000, 2000) + "btn" + u8(0));
    return hit + button + placed;
}

// A stopped one-frame movie whose frame holds `frame`, then `script`; every trace line kept.
struct Played : TracedPlayer {
    Played(const QByteArray& frame, const std::string& script, int version = 8)
        : TracedPlayer(movie(frame + act(script) + act("stop") + showFrame() + end(), version,
                             8000, 8000, 1)) {}
};

std::string traceOf(const std::string& expression) {
    return "push " + expression + "; trace; ";
}

} // namespace

// What a script reads of a named button and what it reads back after setting.
TEST(Avm1Button, PropertiesReadAndWrite) {
    const struct {
        const char* name;
        std::string script;
        const char* out;
    } rows[] = {
        {"typeof", "push 'btn'; getvariable; typeof; trace", "object\n"},
        {"prints as its path", traceOf("'btn'; getvariable"), "_level0.btn\n"},
        {"targetPath", "push 'btn'; getvariable; targetpath; trace", "_level0.btn\n"},
        {"position and name",
         traceOf("'btn'; getvariable; push '_x'; getmember") +
             traceOf("'btn'; getvariable; push '_y'; getmember") +
             traceOf("'btn'; getvariable; push '_name'; getmember") +
             traceOf("'btn'; getvariable; push '_target'; getmember"),
         "100\n100\nbtn\n/btn\n"},
        {"size and scale",
         traceOf("'btn'; getvariable; push '_width'; getmember") +
             traceOf("'btn'; getvariable; push '_xscale'; getmember"),
         "50\n100\n"},
        {"timeline properties are not a button's",
         traceOf("'btn'; getvariable; push '_currentframe'; getmember"), "undefined\n"},
        {"parent and depth",
         traceOf("'btn'; getvariable; push '_parent'; getmember") +
             traceOf("0, 'btn'; getvariable; push 'getDepth'; callmethod") +
             "push -16383, 1, '_root'; getvariable; push 'getInstanceAtDepth'; callmethod; "
             "push 'btn'; getvariable; equals2; trace",
         "_level0\n-16383\ntrue\n"},
        {"settings",
         traceOf("'btn'; getvariable; push 'enabled'; getmember") +
             traceOf("'btn'; getvariable; push 'useHandCursor'; getmember") +
             traceOf("'btn'; getvariable; push 'trackAsMenu'; getmember"),
         "true\ntrue\nfalse\n"},
        {"writes read back",
         "push 'btn'; getvariable; push '_x', 30; setmember; "
         "push 'btn'; getvariable; push '_xscale', 200; setmember; "
         "push 'btn'; getvariable; push '_alpha', 50; setmember; "
         "push 'btn'; getvariable; push '_visible', false; setmember; "
         "push 'btn'; getvariable; push 'trackAsMenu', true; setmember; " +
             traceOf("'btn'; getvariable; push '_x'; getmember") +
             traceOf("'btn'; getvariable; push '_width'; getmember") +
             traceOf("'btn'; getvariable; push '_alpha'; getmember") +
             traceOf("'btn'; getvariable; push '_visible'; getmember") +
             traceOf("'btn'; getvariable; push 'trackAsMenu'; getmember"),
         "30\n100\n50\nfalse\ntrue\n"},
        {"the same object each time",
         "push 'btn'; getvariable; push 'tag', 7; setmember; " +
             traceOf("'btn'; getvariable; push 'tag'; getmember"),
         "7\n"},
    };
    for (const auto& row : rows) {
        Played p(namedButton(), row.script);
        EXPECT_EQ(p.take(), row.out) << row.name;
    }
}

// The Button class and button objects come with SWF 6: before, a button's name finds nothing.
TEST(Avm1Button, ThereFromSwf6) {
    const struct {
        int version;
        const char* out;
    } rows[] = {
        {5, "undefined\nundefined\n"}, {6, "object\nfunction\n"}, {7, "object\nfunction\n"}};
    for (const auto& row : rows) {
        Played p(namedButton(),
                 "push 'btn'; getvariable; typeof; trace; push 'Button'; getvariable; typeof; "
                 "trace",
                 row.version);
        EXPECT_EQ(p.take(), row.out) << row.version;
    }
}

// Each change of the pointer calls its handler property, after the button's own actions.
TEST(Avm1Button, HandlersFollowThePointer) {
    std::string script;
    for (const char* h : {"onRollOver", "onRollOut", "onPress", "onRelease", "onReleaseOutside",
                          "onDragOut", "onDragOver"}) {
        script += std::string("push 'btn'; getvariable; push '") + h +
                  "'; function () push 'this'; getvariable; push ' " + h +
                  "'; add2; trace end; setmember; ";
    }
    Played p(namedButton(), script);
    const QPointF inside(2500, 2500), outside(100, 100);
    const struct {
        const char* step;
        bool (swf::Player::*input)(QPointF);
        QPointF at;
        const char* out;
    } rows[] = {
        {"over", &swf::Player::pointerMove, inside, "_level0.btn onRollOver\n"},
        {"press", &swf::Player::pointerPress, inside, "_level0.btn onPress\n"},
        {"release", &swf::Player::pointerRelease, inside,
         "action release\n_level0.btn onRelease\n"},
        {"press again", &swf::Player::pointerPress, inside, "_level0.btn onPress\n"},
        {"drag out", &swf::Player::pointerMove, outside, "_level0.btn onDragOut\n"},
        {"drag over", &swf::Player::pointerMove, inside, "_level0.btn onDragOver\n"},
        {"drag out again", &swf::Player::pointerMove, outside, "_level0.btn onDragOut\n"},
        {"release outside", &swf::Player::pointerRelease, outside,
         "_level0.btn onReleaseOutside\n"},
        {"over, then out", &swf::Player::pointerMove, inside, "_level0.btn onRollOver\n"},
        {"out", &swf::Player::pointerMove, outside, "_level0.btn onRollOut\n"},
    };
    for (const auto& row : rows) {
        (p.player.*row.input)(row.at);
        EXPECT_EQ(p.take(), row.out) << row.step;
    }
}

// A button turned off takes no notice of the pointer: neither its actions nor its handlers run,
// and it is not under the pointer; turned on again, it answers again.
TEST(Avm1Button, EnabledFalseTurnsItOff) {
    Played p(namedButton(),
             "push 'btn'; getvariable; push 'onRelease'; function () push 'handler'; trace end; "
             "setmember; push 'btn'; getvariable; push 'enabled', false; setmember");
    const QPointF inside(2500, 2500);
    p.player.pointerMove(inside);
    p.player.pointerPress(inside);
    p.player.pointerRelease(inside);
    EXPECT_EQ(p.take(), "");
    EXPECT_FALSE(p.player.pointerOverButton());
    Played on(namedButton(),
              "push 'btn'; getvariable; push 'onRelease'; function () push 'handler'; trace end; "
              "setmember; push 'btn'; getvariable; push 'enabled', false; setmember; "
              "push 'btn'; getvariable; push 'enabled', true; setmember");
    on.player.pointerMove(inside);
    on.player.pointerPress(inside);
    on.player.pointerRelease(inside);
    EXPECT_EQ(on.take(), "action release\nhandler\n");
    EXPECT_TRUE(on.player.pointerOverButton());
}

// Selection moves the focus to a button, telling the buttons concerned; the button with the
// focus hears the keys.
TEST(Avm1Button, FocusAndKeys) {
    const std::string handlers =
        "push 'btn'; getvariable; push 'onSetFocus'; function (old) push 'set '; "
        "push 'old'; getvariable; add2; trace end; setmember; "
        "push 'btn'; getvariable; push 'onKillFocus'; function (next) push 'kill '; "
        "push 'next'; getvariable; add2; trace end; setmember; "
        "push 'btn'; getvariable; push 'onKeyDown'; function () push 'key down'; trace end; "
        "setmember; "
        "push 'btn'; getvariable; push 'onKeyUp'; function () push 'key up'; trace end; "
        "setmember; ";
    const std::string focus = "push 'btn'; getvariable; push 1, 'Selection'; getvariable; "
                              "push 'setFocus'; callmethod; pop; ";
    Played p(namedButton(), handlers + focus +
                                "push 0, 'Selection'; getvariable; push 'getFocus'; "
                                "callmethod; trace");
    EXPECT_EQ(p.take(), "set null\n_level0.btn\n");
    p.player.keyPress(65, 'a');
    p.player.keyRelease(65, 'a');
    EXPECT_EQ(p.take(), "key down\nkey up\n");

    Played cleared(namedButton(), handlers + focus +
                                      "push null, 1, 'Selection'; getvariable; "
                                      "push 'setFocus'; callmethod; pop");
    EXPECT_EQ(cleared.take(), "set null\nkill null\n");
    cleared.player.keyPress(65, 'a');
    EXPECT_EQ(cleared.take(), "");
}

// Frame 1 keeps a reference to the button; frame 2 removes the button from the timeline: the
// reference stays an object but reads nothing of the button any more.
TEST(Avm1Button, RemovedButtonAnswersNothing) {
    const QByteArray frame1 = namedButton() + act("push 'ref', 'btn'; getvariable; setvariable");
    const QByteArray frame2 =
        tag(28, u16(1)) + act("push 'ref'; getvariable; typeof; trace; "
                              "push 'ref'; getvariable; push '_x'; getmember; trace; "
                              "push 'ref'; getvariable; push '_name'; getmember; trace; "
                              "push 'ref'; getvariable; targetpath; trace; "
                              "push 'btn'; getvariable; trace; stop");
    const auto played = std::make_shared<const swf::Movie>(swf::readMovie(
        movie(frame1 + showFrame() + frame2 + showFrame() + end(), 8, 8000, 8000, 2)));
    EXPECT_EQ(swf::traceRun(played, 2).output.toStdString(),
              "object\nundefined\nundefined\nundefined\nundefined\n");
}

// A button's size is that of its up state, a sprite in it measured by its first frame.
TEST(Avm1Button, SizeOfASpriteState) {
    const QByteArray shape = rectangleShape(4, 0, 0, 1000, 600, bytes({0, 0, 0}));
    const QByteArray sprite = defineSprite(5, 1, place(4, 1, 200, 0) + showFrame() + end());
    const QByteArray button = defineButton2(20, {{1, 5, 1}, {8, 4, 2}}, {});
    const QByteArray placed =
        tag(26, u8(0x20 | 0x04 | 0x02) + u16(1) + u16(20) + translate(0, 0) + "btn" + u8(0));
    Played p(shape + sprite + button + placed,
             traceOf("'btn'; getvariable; push '_width'; getmember") +
                 traceOf("'btn'; getvariable; push '_height'; getmember"));
    EXPECT_EQ(p.take(), "50\n30\n");
}

// A sprite state that places itself many times is measured once, by what else it holds: the
// reading ends, and gives the shape's size.
TEST(Avm1Button, SizeOfASpriteWithinItself) {
    const QByteArray shape = rectangleShape(4, 0, 0, 1000, 600, bytes({0, 0, 0}));
    QByteArray places = place(4, 1);
    for (int depth = 2; depth < 42; ++depth) {
        places += place(5, depth);
    }
    const QByteArray sprite = defineSprite(5, 1, places + showFrame() + end());
    const QByteArray button = defineButton2(20, {{1, 5, 1}, {8, 4, 2}}, {});
    const QByteArray placed =
        tag(26, u8(0x20 | 0x04 | 0x02) + u16(1) + u16(20) + translate(0, 0) + "btn" + u8(0));
    Played p(shape + sprite + button + placed,
             traceOf("'btn'; getvariable; push '_width'; getmember"));
    EXPECT_EQ(p.take(), "50\n");
}
