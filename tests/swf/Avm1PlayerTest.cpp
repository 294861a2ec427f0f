// The player running scripts: the order of a frame's events (init, frame actions, load,
// enterFrame, unload), go-tos from scripts, clips made by script at their own depths, and the
// fscommand and getURL requests the player reports instead of carrying out.
#include "ActionAssembler.h"
#include "MovieReader.h"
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

QByteArray traceAct(const std::string& text) {
    return act("push '" + text + "'; trace");
}

// PlaceObject2 placing `id` at `depth` named `name`, with one clip action per (event, source)
// (SWF 6 event flags).
QByteArray placeWithEvents(int id, int depth, const QByteArray& name,
                           const std::vector<std::pair<std::uint32_t, std::string>>& events) {
    QByteArray records;
    std::uint32_t all = 0;
    for (const auto& [flags, source] : events) {
        const QByteArray actions = ActionAssembler::assemble(source);
        records += u32(flags) + u32(static_cast<std::uint32_t>(actions.size())) + actions;
        all |= flags;
    }
    const QByteArray clipActions = u16(0) + u32(all) + records + u32(0);
    return tag(26, u8(0x80 | 0x20 | 0x02) + u16(depth) + u16(id) + name + u8(0) + clipActions,
               true);
}

std::string run(const std::vector<QByteArray>& frames, int play, int version = 8) {
    QByteArray tags;
    for (const QByteArray& f : frames) {
        tags += f + showFrame();
    }
    auto played = std::make_shared<const swf::Movie>(swf::readMovie(
        movie(tags + end(), version, 2000, 2000, static_cast<int>(frames.size()))));
    std::string out = swf::traceRun(played, play).output.toStdString();
    if (!out.empty()) {
        out.pop_back();
    }
    return out;
}

constexpr std::uint32_t kLoad = 0x1, kEnterFrame = 0x2, kUnload = 0x4, kInitialize = 0x200;

} // namespace

// Frame 1 places a clip whose first frame traces; the root's frame 1 traces before and after
// the place. Frame 2 traces; frame 3 removes the clip.
TEST(Avm1Events, RunInFlashsOrderWithinAFrame) {
    const QByteArray sprite = defineSprite(5, 1, traceAct("kid frame 1") + showFrame() + end());
    const QByteArray kid = placeWithEvents(5, 1, "kid",
                                           {{kInitialize, "push 'init'; trace"},
                                            {kLoad, "push 'load'; trace"},
                                            {kEnterFrame, "push 'enterFrame'; trace"},
                                            {kUnload, "push 'unload'; trace"}});
    const std::string trace =
        run({sprite + traceAct("root 1 before") + kid + traceAct("root 1 after"),
             traceAct("root 2"), tag(28, u16(1)) + traceAct("root 3")},
            3);
    EXPECT_EQ(trace,
              // The clip's initialize handler runs as it is placed; its first frame's actions
              // queue where the place stands, its load handler after them.
              "init\nroot 1 before\nkid frame 1\nload\nroot 1 after\n"
              // A later frame: the clip's enterFrame comes before the frame's actions.
              "enterFrame\nroot 2\n"
              // Removed by a tag before the frame's DoAction: its unload handler is queued
              // there, after the enterFrame queued as the frame began.
              "enterFrame\nunload\nroot 3");
}

TEST(Avm1Events, HandlerPropertiesRunFromSwf6Only) {
    const QByteArray sprite = defineSprite(5, 1, showFrame() + end());
    const std::string script =
        "push 'kid'; getvariable; push 'onEnterFrame'; function () push 'tick'; trace end; "
        "setmember";
    const std::vector<QByteArray> frames = {sprite + place(5, 1) + act(script), {}, {}};
    // place() names nothing: the clip is instance1.
    std::vector<QByteArray> named = frames;
    named[0] = sprite + placeWithEvents(5, 1, "kid", {}) + act(script);
    EXPECT_EQ(run(named, 3, 6), "tick\ntick");
    EXPECT_EQ(run(named, 3, 5), "");
}

TEST(Avm1Events, AScriptGoToRebuildsTheTimelineAndRunsTheTargetFrame) {
    // Frame 3 goes back to frame 1 and stops there: the rest of frame 3's block runs, then
    // frame 1's actions again in the same tick; the timeline then stays.
    const std::string trace = run({act("push '_currentframe'; getvariable; trace"),
                                   act("push '_currentframe'; getvariable; trace"),
                                   act("gotoframe 0; push 'jumped'; trace")},
                                  5);
    EXPECT_EQ(trace, "1\n2\njumped\n1");
    // gotoAndPlay plays on from the frame gone to.
    const std::string playing = run({act("push '_currentframe'; getvariable; trace"),
                                     act("push '_currentframe'; getvariable; trace"),
                                     act("push 1; gotoframe2 play; push 'jumped'; trace")},
                                    4);
    EXPECT_EQ(playing, "1\n2\njumped\n1\n2");
}

TEST(Avm1Events, ClipsMadeByScriptKeepTheirDepthsAcrossALoop) {
    // Frame 1 makes a clip once; the timeline loops over two frames.
    const std::string trace = run(
        {act("push 'made'; getvariable; if skip; push 'made', true; setvariable; push 5, 'dyn', "
             "2, 'createEmptyMovieClip'; callfunction; pop; skip: push 'dyn'; getvariable; push "
             "'getDepth'; callmethod; trace"),
         {}},
        3, 7);
    EXPECT_EQ(trace, "5\n5");
}

TEST(Avm1Events, RequestsAreReportedNotCarriedOut) {
    auto played = std::make_shared<const swf::Movie>(swf::readMovie(movie(
        act("geturl 'http://example.com/' '_blank'; geturl 'FSCommand:fullscreen' 'true'; push "
            "'after'; trace") +
            showFrame() + end(),
        8)));
    QStringList seen;
    swf::TraceRunEvents events;
    events.fsCommand = [&](const QString& c, const QString& a) { seen << c + u' ' + a; };
    events.getUrl = [&](const QString& u, const QString& t) { seen << u + u' ' + t; };
    const swf::TraceRun r = swf::traceRun(played, 1, events);
    EXPECT_EQ(seen, QStringList({QStringLiteral("http://example.com/ _blank"),
                                 QStringLiteral("fullscreen true")}));
    EXPECT_EQ(r.output.toStdString(), "after\n");
}

TEST(Avm1Events, QuitEndsTheRunAfterItsFrame) {
    auto played = std::make_shared<const swf::Movie>(swf::readMovie(movie(
        act("push 'one'; trace") + showFrame() +
            act("geturl 'fscommand:QUIT' ''; push 'two'; trace") + showFrame() +
            act("push 'three'; trace") + showFrame() + end(),
        8, 2000, 2000, 3)));
    const swf::TraceRun r = swf::traceRun(played, 10);
    EXPECT_TRUE(r.quit);
    EXPECT_EQ(r.framesPlayed, 2);
    EXPECT_EQ(r.output.toStdString(), "one\ntwo\n");
}
