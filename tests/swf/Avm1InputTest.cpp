// Mouse and key input reaching the movie's scripts: Mouse and Key listeners, the mouse and key
// clip events of every clip, the keyboard state Key reads, and the key conditions of buttons.
#include "ActionAssembler.h"
#include "MovieReader.h"
#include "Player.h"
#include "PlayerFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace swftest;

QByteArray act(const std::string& source) {
    return tag(12, ActionAssembler::assemble(source));
}

// PlaceObject2 of sprite `id` at `depth` with one clip action per (event flags, key, source).
struct Event {
    std::uint32_t flags;
    int key; // the keyPress event's key, else 0
    std::string source;
};

QByteArray placeWithEvents(int id, int depth, const QByteArray& name,
                           const std::vector<Event>& events) {
    QByteArray records;
    std::uint32_t all = 0;
    for (const Event& e : events) {
        QByteArray actions = ActionAssembler::assemble(e.source);
        if (e.flags & 0x20000) {
            actions = u8(e.key) + actions;
        }
        records += u32(e.flags) + u32(static_cast<std::uint32_t>(actions.size())) + actions;
        all |= e.flags;
    }
    return tag(26,
               u8(0x80 | 0x20 | 0x02) + u16(depth) + u16(id) + name + u8(0) + u16(0) + u32(all) +
                   records + u32(0),
               true);
}

// A stopped movie of one frame, then the player with every trace line kept.
struct Played : TracedPlayer {
    explicit Played(const QByteArray& frame)
        : TracedPlayer(movie(frame + act("stop") + showFrame() + end(), 8, 2000, 2000, 1)) {}
};

// A listener object `name` on `broadcaster` that traces "<name> <message>" for each message.
std::string listener(const std::string& name, const std::string& broadcaster,
                     const std::vector<std::string>& messages) {
    std::string s = "push '" + name + "', 0, 'Object'; new; setvariable; ";
    for (const std::string& m : messages) {
        s += "push '" + name + "'; getvariable; push '" + m + "'; function () push '" + name + " " +
             m + "'; trace end; setmember; ";
    }
    return s + "push '" + name + "'; getvariable; push 1, '" + broadcaster +
           "'; getvariable; push 'addListener'; callmethod; pop";
}

constexpr std::uint32_t kMouseMove = 0x8, kMouseDown = 0x10, kMouseUp = 0x20, kKeyDown = 0x40,
                        kKeyUp = 0x80, kKeyPress = 0x20000;

} // namespace

// Every pointer event reaches each clip's clip event and then Mouse's listeners, wherever the
// pointer is: over no button at all here.
TEST(Avm1Input, MouseEventsReachClipsThenListeners) {
    const QByteArray sprite = defineSprite(5, 1, showFrame() + end());
    Played p(sprite +
             placeWithEvents(5, 1, "kid",
                             {{kMouseDown, 0, "push 'kid down'; trace"},
                              {kMouseUp, 0, "push 'kid up'; trace"},
                              {kMouseMove, 0, "push 'kid move'; trace"}}) +
             act(listener("m", "Mouse", {"onMouseDown", "onMouseUp", "onMouseMove"})));
    EXPECT_TRUE(p.player.pointerMove({100, 100}));
    EXPECT_EQ(p.take(), "kid move\nm onMouseMove\n");
    p.player.pointerPress({100, 100});
    EXPECT_EQ(p.take(), "kid down\nm onMouseDown\n");
    p.player.pointerRelease({120, 100});
    EXPECT_EQ(p.take(), "kid up\nm onMouseUp\n");
    // Leaving the stage is no pointer event of the movie's.
    p.player.pointerLeave();
    EXPECT_EQ(p.take(), "");
}

// Key's state follows the key events: isDown while held, getCode and getAscii of the last.
TEST(Avm1Input, KeysReachClipsListenersAndKeyState) {
    const QByteArray sprite = defineSprite(5, 1, showFrame() + end());
    const std::string state = "push 65, 1, 'Key'; getvariable; push 'isDown'; callmethod; trace; "
                              "push 0, 'Key'; getvariable; push 'getCode'; callmethod; trace; "
                              "push 0, 'Key'; getvariable; push 'getAscii'; callmethod; trace";
    Played p(sprite +
             placeWithEvents(5, 1, "kid",
                             {{kKeyDown, 0, state},
                              {kKeyUp, 0, "push 'kid up'; trace"},
                              {kKeyPress, 'a', "push 'kid pressed a'; trace"}}) +
             act(listener("k", "Key", {"onKeyDown", "onKeyUp"})));
    EXPECT_TRUE(p.player.keyPress(65, 'a'));
    EXPECT_EQ(p.take(), "true\n65\n97\nkid pressed a\nk onKeyDown\n");
    p.player.keyRelease(65, 'a');
    EXPECT_EQ(p.take(), "kid up\nk onKeyUp\n");
    p.player.keyPress(37, 0); // the left arrow: no character, so no keyPress "a"
    EXPECT_EQ(p.take(), "false\n37\n0\nk onKeyDown\n");
    // The keyboard goes to another window: the arrow still held goes up.
    EXPECT_TRUE(p.player.releaseKeys());
    EXPECT_EQ(p.take(), "kid up\nk onKeyUp\n");
    EXPECT_FALSE(p.player.releaseKeys());
}

// A button's keyPress condition names the key in bits 9 to 15: the character, or 1 to 19 for
// the special keys (1 the left arrow, 13 enter).
TEST(Avm1Input, ButtonKeyConditions) {
    const QByteArray hit = rectangleShape(4, 0, 0, 1000, 1000, bytes({0, 0, 0}));
    const std::vector<ButtonPart> parts = {{8, 4, 1}};
    const auto trace = [](const char* text) {
        return ActionAssembler::assemble(std::string("push '") + text + "'; trace").chopped(1);
    };
    const QByteArray button = defineButton2(20, parts,
                                            {{'x' << 9, trace("button x")},
                                             {1 << 9, trace("button left")},
                                             {13 << 9, trace("button enter")}});
    Played p(hit + button + place(20, 1, 5000, 5000));
    const struct {
        int code, ascii;
        const char* out;
    } rows[] = {{88, 'x', "button x\n"},
                {88, 'X', ""},
                {37, 0, "button left\n"},
                {13, 13, "button enter\n"},
                {39, 0, ""}};
    for (const auto& row : rows) {
        p.player.keyPress(row.code, row.ascii);
        p.player.keyRelease(row.code, row.ascii);
        EXPECT_EQ(p.take(), row.out) << row.code << " " << row.ascii;
    }
}
