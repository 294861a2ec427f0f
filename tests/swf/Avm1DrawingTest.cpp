// MovieClip's drawing methods as the renderer shows them (checked by pixel), and the geometry
// methods: getBounds/getRect, hitTest, localToGlobal/globalToLocal, and setMask.
#include "ActionAssembler.h"
#include "MovieReader.h"
#include "Player.h"
#include "PlayerFixtures.h"
#include "Renderer.h"
#include "ScriptShape.h"
#include "TextFixtures.h"
#include "TraceRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace swftest;

// A script written as calls: an argument "$name" is the variable `name`, any other a literal
// of the assembler's push ('text', 12, true).
struct Script {
    std::string source;

    Script& raw(const std::string& actions) {
        source += actions + "\n";
        return *this;
    }
    // target.method(args), its result left on the stack.
    Script& value(const std::string& target, const std::string& method,
                  const std::vector<std::string>& args) {
        for (auto it = args.rbegin(); it != args.rend(); ++it) {
            raw(it->starts_with('$') ? "push '" + it->substr(1) + "'; getVariable" : "push " + *it);
        }
        return raw("push " + std::to_string(args.size()) + ", '" + target +
                   "'; getVariable; push '" + method + "'; callMethod");
    }
    Script& call(const std::string& target, const std::string& method,
                 const std::vector<std::string>& args = {}) {
        value(target, method, args);
        return raw("pop");
    }
    Script& traceCall(const std::string& target, const std::string& method,
                      const std::vector<std::string>& args = {}) {
        value(target, method, args);
        return raw("trace");
    }
    // An empty clip `name` on the root at `depth`.
    Script& clip(const std::string& name, int depth) {
        return call("_root", "createEmptyMovieClip", {"'" + name + "'", std::to_string(depth)});
    }
    Script& set(const std::string& target, const std::string& property, const std::string& v) {
        return raw("push '" + target + "'; getVariable; push '" + property + "', " + v +
                   "; setMember");
    }
    Script& traceMember(const std::string& target, const std::string& property) {
        return raw("push '" + target + "'; getVariable; push '" + property + "'; getMember; trace");
    }
    Script& array(const std::string& name, const std::vector<std::string>& items) {
        std::string push = "push '" + name + "'";
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            push += ", " + *it;
        }
        return raw(push + ", " + std::to_string(items.size()) + "; initArray; setVariable");
    }
    Script& object(const std::string& name,
                   const std::vector<std::pair<std::string, std::string>>& fields) {
        std::string push = "push '" + name + "'";
        for (const auto& [key, v] : fields) {
            push += ", '" + key + "', " + v;
        }
        return raw(push + ", " + std::to_string(fields.size()) + "; initObject; setVariable");
    }
    // A rectangle's outline from (x0, y0), drawn clockwise on screen.
    Script& rect(const std::string& target, int x0, int y0, int x1, int y1) {
        call(target, "moveTo", {std::to_string(x0), std::to_string(y0)});
        call(target, "lineTo", {std::to_string(x1), std::to_string(y0)});
        call(target, "lineTo", {std::to_string(x1), std::to_string(y1)});
        call(target, "lineTo", {std::to_string(x0), std::to_string(y1)});
        return call(target, "lineTo", {std::to_string(x0), std::to_string(y0)});
    }
    Script& filledRect(const std::string& target, const std::string& rgb, int x0, int y0, int x1,
                       int y1) {
        call(target, "beginFill", {rgb});
        rect(target, x0, y0, x1, y1);
        return call(target, "endFill");
    }
    // The four fields of target.method(args) (getBounds, getRect), one a line.
    Script& traceBox(const std::string& target, const std::string& method,
                     const std::vector<std::string>& args = {}) {
        raw("push 'box'");
        value(target, method, args);
        raw("setVariable");
        for (const char* f : {"xMin", "xMax", "yMin", "yMax"}) {
            traceMember("box", f);
        }
        return *this;
    }
};

// A movie of one frame running `script` after `placed`: stage 200 x 200 px, white.
std::shared_ptr<const swf::Movie> scripted(const Script& script, int version = 8,
                                           const QByteArray& placed = {}) {
    const QByteArray tags = tag(9, bytes({255, 255, 255})) + placed +
                            tag(12, ActionAssembler::assemble(script.source)) + showFrame() + end();
    return std::make_shared<const swf::Movie>(swf::readMovie(movie(tags, version, 4000, 4000)));
}

std::string traced(const Script& script, int version = 8, const QByteArray& placed = {}) {
    std::string out = swf::traceRun(scripted(script, version, placed), 1).output.toStdString();
    if (!out.empty()) {
        out.pop_back();
    }
    return out;
}

// One stage pixel per image pixel.
QImage rendered(const Script& script) {
    auto played = scripted(script);
    swf::Player player(played);
    player.tick();
    swf::Renderer renderer(played);
    return renderer.renderImage(player.root(), QSize(200, 200));
}

struct Probe {
    int x, y;
    QRgb color;
};

struct PixelCase {
    const char* name;
    Script script;
    std::vector<Probe> probes;
};

// The square 0..100 filled with a gradient from red to blue, placed by `matrix`.
Script gradientSquare(const std::string& type,
                      const std::vector<std::pair<std::string, std::string>>& matrix) {
    return Script()
        .clip("a", 1)
        .array("colors", {"16711680", "255"})
        .array("alphas", {"100", "100"})
        .array("ratios", {"0", "255"})
        .object("matrix", matrix)
        .call("a", "beginGradientFill", {type, "$colors", "$alphas", "$ratios", "$matrix"})
        .rect("a", 0, 0, 100, 100)
        .call("a", "endFill");
}

class DrawnPixels : public testing::TestWithParam<PixelCase> {};

constexpr QRgb kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

TEST_P(DrawnPixels, ShowWhatWasDrawn) {
    const QImage image = rendered(GetParam().script);
    for (const Probe& probe : GetParam().probes) {
        const QRgb got = image.pixel(probe.x, probe.y);
        // Anti-aliasing and gradient steps move a channel by a few levels at most.
        const bool near = std::abs(qRed(got) - qRed(probe.color)) <= 24 &&
                          std::abs(qGreen(got) - qGreen(probe.color)) <= 24 &&
                          std::abs(qBlue(got) - qBlue(probe.color)) <= 24;
        EXPECT_TRUE(near) << "at " << probe.x << "," << probe.y << ": got " << std::hex << got
                          << ", expected " << probe.color;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Avm1Drawing, DrawnPixels,
    testing::Values(
        PixelCase{"FillInsideItsOutline",
                  Script().clip("a", 1).filledRect("a", "16711680", 20, 20, 80, 80),
                  {{50, 50, kRed}, {10, 10, kWhite}, {85, 50, kWhite}}},
        // The line that closes a fill is drawn in the line style of the fill's other edges.
        PixelCase{"ClosingLineIsStroked",
                  Script()
                      .clip("a", 1)
                      .call("a", "lineStyle", {"6", "255"})
                      .call("a", "beginFill", {"65280"})
                      .call("a", "moveTo", {"20", "20"})
                      .call("a", "lineTo", {"80", "20"})
                      .call("a", "lineTo", {"80", "80"})
                      .call("a", "endFill"),
                  {{50, 50, kBlue}, {30, 30, kBlue}, {60, 40, kGreen}}},
        // Only three sides: endFill closes the outline back to where the fill began.
        PixelCase{"EndFillClosesTheOutline",
                  Script()
                      .clip("a", 1)
                      .call("a", "beginFill", {"65280"})
                      .call("a", "moveTo", {"20", "20"})
                      .call("a", "lineTo", {"80", "20"})
                      .call("a", "lineTo", {"80", "80"})
                      .call("a", "endFill"),
                  {{70, 40, kGreen}, {30, 60, kWhite}}},
        PixelCase{"LineStyleStrokesTheEdges",
                  Script()
                      .clip("a", 1)
                      .call("a", "lineStyle", {"6", "255"})
                      .call("a", "moveTo", {"10", "50"})
                      .call("a", "lineTo", {"90", "50"}),
                  {{50, 50, kBlue}, {50, 44, kWhite}, {95, 50, kWhite}}},
        PixelCase{"FillAlphaIsAPercentage",
                  Script()
                      .clip("a", 1)
                      .call("a", "beginFill", {"16711680", "50"})
                      .rect("a", 20, 20, 80, 80)
                      .call("a", "endFill"),
                  {{50, 50, 0xFFFF8080}}},
        PixelCase{"LaterFillsLieOverEarlierOnes",
                  Script()
                      .clip("a", 1)
                      .filledRect("a", "16711680", 10, 10, 60, 60)
                      .filledRect("a", "255", 40, 40, 90, 90),
                  {{20, 20, kRed}, {50, 50, kBlue}, {80, 80, kBlue}}},
        // Two outlines in one fill: the inner one is a hole.
        PixelCase{"OneFillIsEvenOdd",
                  Script()
                      .clip("a", 1)
                      .call("a", "beginFill", {"16711680"})
                      .rect("a", 10, 10, 90, 90)
                      .rect("a", 30, 30, 70, 70)
                      .call("a", "endFill"),
                  {{20, 50, kRed}, {50, 50, kWhite}}},
        PixelCase{
            "ClearTakesAllAway",
            Script().clip("a", 1).filledRect("a", "16711680", 10, 10, 90, 90).call("a", "clear"),
            {{50, 50, kWhite}}},
        // The curve from (10, 90) through control (50, 10) to (90, 90) peaks at y = 50.
        PixelCase{"CurveToBendsTheEdge",
                  Script()
                      .clip("a", 1)
                      .call("a", "beginFill", {"16711680"})
                      .call("a", "moveTo", {"10", "90"})
                      .call("a", "curveTo", {"50", "10", "90", "90"})
                      .call("a", "endFill"),
                  {{50, 56, kRed}, {50, 44, kWhite}}},
        PixelCase{"LinearGradientInItsBox",
                  gradientSquare("'linear'", {{"matrixType", "'box'"},
                                              {"x", "0"},
                                              {"y", "0"},
                                              {"w", "100"},
                                              {"h", "100"},
                                              {"r", "0"}}),
                  {{2, 50, kRed}, {97, 50, kBlue}, {50, 50, 0xFF800080}}},
        // The same gradient by a flash.geom.Matrix of the 1638.4 px square, and by the 3x3
        // matrix of a unit square.
        PixelCase{"LinearGradientByMatrix",
                  gradientSquare("'linear'", {{"a", "0.06103515625"},
                                              {"b", "0"},
                                              {"c", "0"},
                                              {"d", "0.06103515625"},
                                              {"tx", "50"},
                                              {"ty", "50"}}),
                  {{2, 50, kRed}, {97, 50, kBlue}, {50, 50, 0xFF800080}}},
        PixelCase{"LinearGradientByThreeByThree",
                  gradientSquare("'linear'", {{"a", "100"},
                                              {"b", "0"},
                                              {"d", "0"},
                                              {"e", "100"},
                                              {"g", "50"},
                                              {"h", "50"},
                                              {"i", "1"}}),
                  {{2, 50, kRed}, {97, 50, kBlue}, {50, 50, 0xFF800080}}},
        // Red at the centre, blue from half the box's width out, and so on past it.
        PixelCase{"RadialGradient",
                  gradientSquare("'radial'", {{"matrixType", "'box'"},
                                              {"x", "0"},
                                              {"y", "0"},
                                              {"w", "100"},
                                              {"h", "100"},
                                              {"r", "0"}}),
                  {{50, 50, kRed}, {3, 3, kBlue}, {75, 50, 0xFF800080}}},
        PixelCase{"LineGradientStylePaintsTheLine",
                  Script()
                      .clip("a", 1)
                      .array("colors", {"16711680", "255"})
                      .array("alphas", {"100", "100"})
                      .array("ratios", {"0", "255"})
                      .object("box", {{"matrixType", "'box'"},
                                      {"x", "0"},
                                      {"y", "0"},
                                      {"w", "100"},
                                      {"h", "100"},
                                      {"r", "0"}})
                      .call("a", "lineStyle", {"10", "0"})
                      .call("a", "lineGradientStyle",
                            {"'linear'", "$colors", "$alphas", "$ratios", "$box"})
                      .call("a", "moveTo", {"0", "50"})
                      .call("a", "lineTo", {"100", "50"}),
                  {{3, 50, kRed}, {97, 50, kBlue}, {50, 40, kWhite}}},
        // A child's drawing lies over its parent's.
        PixelCase{"DrawingLiesUnderTheChildren",
                  Script()
                      .clip("a", 1)
                      .filledRect("a", "16711680", 10, 10, 90, 90)
                      .call("a", "createEmptyMovieClip", {"'b'", "1"})
                      .filledRect("a.b", "255", 40, 40, 60, 60),
                  {{20, 20, kRed}, {50, 50, kBlue}}},
        PixelCase{"DuplicateKeepsTheDrawing",
                  Script()
                      .clip("a", 1)
                      .filledRect("a", "16711680", 10, 10, 50, 50)
                      .call("a", "duplicateMovieClip", {"'b'", "2"})
                      .set("b", "_x", "100"),
                  {{30, 30, kRed}, {130, 30, kRed}}},
        // The mask's own green is not drawn; the red shows only inside it.
        PixelCase{"SetMaskShowsOnlyUnderTheMask",
                  Script()
                      .clip("a", 1)
                      .filledRect("a", "16711680", 0, 0, 100, 100)
                      .clip("m", 2)
                      .filledRect("m", "65280", 40, 40, 60, 60)
                      .call("a", "setMask", {"$m"}),
                  {{50, 50, kRed}, {20, 20, kWhite}}},
        PixelCase{"SetMaskNullTakesTheMaskAway",
                  Script()
                      .clip("a", 1)
                      .filledRect("a", "16711680", 0, 0, 100, 100)
                      .clip("m", 2)
                      .filledRect("m", "65280", 40, 40, 60, 60)
                      .call("a", "setMask", {"$m"})
                      .call("a", "setMask", {"null"}),
                  {{50, 50, kGreen}, {20, 20, kRed}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct TraceCase {
    const char* name;
    Script script;
    const char* expected;
};

class DrawnGeometry : public testing::TestWithParam<TraceCase> {};

TEST_P(DrawnGeometry, AnswersAsFlashDoes) {
    EXPECT_EQ(traced(GetParam().script), GetParam().expected);
}

// Clip a at (100, 0) with a filled square 10..50, a 4 px line along its top edge.
Script squareClip() {
    return Script()
        .clip("a", 1)
        .set("a", "_x", "100")
        .call("a", "beginFill", {"16711680"})
        .call("a", "moveTo", {"10", "10"})
        .call("a", "lineStyle", {"4"})
        .call("a", "lineTo", {"50", "10"})
        .call("a", "lineStyle")
        .call("a", "lineTo", {"50", "50"})
        .call("a", "lineTo", {"10", "50"})
        .call("a", "endFill");
}

INSTANTIATE_TEST_SUITE_P(
    Avm1Drawing, DrawnGeometry,
    testing::Values(
        // xMin, xMax, yMin, yMax, one a line.
        TraceCase{"EmptyClipHasTheEmptyBox", Script().clip("a", 1).traceBox("a", "getBounds"),
                  "6710886.35\n6710886.35\n6710886.35\n6710886.35"},
        TraceCase{"EmptyBoxInAnySpace",
                  Script().clip("a", 1).set("a", "_x", "50").traceBox("a", "getBounds", {"$_root"}),
                  "6710886.35\n6710886.35\n6710886.35\n6710886.35"},
        // A line widens the box by its whole width; getRect leaves lines out.
        TraceCase{"GetBoundsCountsLines", squareClip().traceBox("a", "getBounds"), "6\n54\n6\n50"},
        TraceCase{"GetRectLeavesLinesOut", squareClip().traceBox("a", "getRect"), "10\n50\n10\n50"},
        TraceCase{"GetBoundsInTheRootsSpace", squareClip().traceBox("a", "getBounds", {"$_root"}),
                  "106\n154\n6\n50"},
        TraceCase{"GetBoundsInAPath", squareClip().traceBox("a", "getBounds", {"'/'"}),
                  "106\n154\n6\n50"},
        TraceCase{"GetBoundsInAnotherClip",
                  squareClip()
                      .clip("b", 2)
                      .set("b", "_x", "50")
                      .set("b", "_xscale", "50")
                      .traceBox("a", "getRect", {"$b"}),
                  "120\n200\n10\n50"},
        TraceCase{"GetBoundsOfNoClipIsUndefined", squareClip().traceCall("a", "getBounds", {"2"}),
                  "undefined"},
        // Through the curve's extreme: (0, 0) control (50, 100) to (100, 0) reaches y = 50.
        TraceCase{"CurveReachesItsExtreme",
                  Script()
                      .clip("a", 1)
                      .call("a", "lineStyle", {"0"})
                      .call("a", "curveTo", {"50", "100", "100", "0"})
                      .traceBox("a", "getRect"),
                  "0\n100\n0\n50"},
        TraceCase{"WidthAndHeightOfTheDrawing",
                  squareClip().traceMember("a", "_width").traceMember("a", "_height"), "48\n44"},
        TraceCase{"ParentBoundsHoldTheChildsDrawing",
                  Script()
                      .clip("a", 1)
                      .call("a", "createEmptyMovieClip", {"'b'", "1"})
                      .set("a.b", "_y", "100")
                      .filledRect("a.b", "255", 0, 0, 10, 10)
                      .traceBox("a", "getRect"),
                  "0\n10\n100\n110"},
        // hitTest(x, y, shapeFlag) on the root's points; the box counts its edges, the shape
        // not its outline.
        TraceCase{"HitTestPoints",
                  squareClip()
                      .traceCall("a", "hitTest", {"130", "30", "true"})
                      .traceCall("a", "hitTest", {"130", "30", "false"})
                      .traceCall("a", "hitTest", {"110", "50", "true"})
                      .traceCall("a", "hitTest", {"110", "50"})
                      .traceCall("a", "hitTest", {"100", "30"})
                      .traceCall("a", "hitTest", {"30", "30", "true"}),
                  "true\ntrue\nfalse\ntrue\nfalse\nfalse"},
        TraceCase{"HitTestShapeSeesTheHole",
                  Script()
                      .clip("a", 1)
                      .call("a", "beginFill", {"16711680"})
                      .rect("a", 10, 10, 90, 90)
                      .rect("a", 30, 30, 70, 70)
                      .call("a", "endFill")
                      .traceCall("a", "hitTest", {"50", "50", "true"})
                      .traceCall("a", "hitTest", {"50", "50", "false"})
                      .traceCall("a", "hitTest", {"20", "50", "true"}),
                  "false\ntrue\ntrue"},
        // Boxes that meet, that only touch, that are apart; a path names nothing here.
        TraceCase{"HitTestClips",
                  Script()
                      .clip("a", 1)
                      .filledRect("a", "255", 0, 0, 50, 50)
                      .clip("b", 2)
                      .filledRect("b", "255", 40, 40, 90, 90)
                      .clip("c", 3)
                      .filledRect("c", "255", 90, 90, 99, 99)
                      .traceCall("a", "hitTest", {"$b"})
                      .traceCall("b", "hitTest", {"$c"})
                      .traceCall("a", "hitTest", {"$c"})
                      .traceCall("a", "hitTest", {"'b'"}),
                  "true\ntrue\nfalse\nfalse"},
        TraceCase{"HitTestOnlyWhereTheMaskShows",
                  Script()
                      .clip("a", 1)
                      .filledRect("a", "255", 0, 0, 100, 100)
                      .clip("m", 2)
                      .filledRect("m", "255", 40, 40, 60, 60)
                      .call("a", "setMask", {"$m"})
                      .traceCall("a", "hitTest", {"50", "50", "true"})
                      .traceCall("a", "hitTest", {"20", "20", "true"}),
                  "true\nfalse"},
        // Clip a at (50, 50) scaled by half.
        TraceCase{"LocalToGlobalAndBack",
                  Script()
                      .clip("a", 1)
                      .set("a", "_x", "50")
                      .set("a", "_y", "50")
                      .set("a", "_xscale", "50")
                      .set("a", "_yscale", "50")
                      .object("pt", {{"x", "10"}, {"y", "20"}})
                      .call("a", "localToGlobal", {"$pt"})
                      .traceMember("pt", "x")
                      .traceMember("pt", "y")
                      .call("a", "globalToLocal", {"$pt"})
                      .traceMember("pt", "x")
                      .traceMember("pt", "y"),
                  "55\n60\n10\n20"},
        // Pixels go to whole twips through ToInt32: 2147483648 px is 2^32 twips, so 0.
        TraceCase{"LocalToGlobalInWholeTwips",
                  Script()
                      .clip("a", 1)
                      .set("a", "_x", "50")
                      .set("a", "_xscale", "50")
                      .object("pt", {{"x", "0.5"}, {"y", "2147483648"}})
                      .call("a", "localToGlobal", {"$pt"})
                      .traceMember("pt", "x")
                      .traceMember("pt", "y"),
                  "50.25\n0"},
        // Only when both are numbers of the point's own.
        TraceCase{"LocalToGlobalLeavesOtherPoints",
                  Script()
                      .clip("a", 1)
                      .set("a", "_x", "50")
                      .object("pt", {{"x", "'10'"}, {"y", "10"}})
                      .call("a", "localToGlobal", {"$pt"})
                      .traceMember("pt", "x")
                      .object("half", {{"x", "10"}})
                      .call("a", "localToGlobal", {"$half"})
                      .traceMember("half", "x"),
                  "10\n10"}),
    [](const auto& info) { return std::string(info.param.name); });

// A function found on a `with` clip runs on that clip, and the clip takes writes of its
// display properties.
TEST(Avm1Drawing, WithClipDrawsIntoIt) {
    Script script = Script().clip("a", 1).raw("push 'a'; getVariable; with");
    script.raw("push 16711680, 1, 'beginFill'; callFunction; pop")
        .raw("push 10, 10, 2, 'moveTo'; callFunction; pop")
        .raw("push 10, 30, 2, 'lineTo'; callFunction; pop")
        .raw("push 30, 30, 2, 'lineTo'; callFunction; pop")
        .raw("push 0, 'endFill'; callFunction; pop")
        .raw("push '_x', 7; setVariable")
        .raw("end")
        .traceMember("a", "_width")
        .traceMember("a", "_x")
        .traceMember("_root", "_width")
        .traceMember("_root", "_x");
    EXPECT_EQ(traced(script), "20\n7\n20\n0");
}

// Before SWF 6 a clip has no drawing methods; getBounds and hitTest are there from SWF 5.
TEST(Avm1Drawing, DrawingMethodsFromSwf6) {
    const Script script =
        Script()
            .raw("push '_root'; getVariable; push 'beginFill'; getMember; typeof; trace")
            .raw("push '_root'; getVariable; push 'getBounds'; getMember; typeof; trace");
    EXPECT_EQ(traced(script, 6), "function\nfunction");
    EXPECT_EQ(traced(script, 5), "undefined\nfunction");
}

// Under a mask layer of the timeline a shape is hit only where the mask covers it too; the
// mask itself is not hit, and the box of the clip still holds both.
TEST(Avm1Drawing, HitTestHonoursMaskLayers) {
    const QByteArray shapes = rectangleShape(1, 1000, 1000, 2000, 2000, bytes({255, 0, 0})) +
                              rectangleShape(2, 0, 0, 1500, 1500, bytes({0, 255, 0}));
    // PlaceObject2 with a clip depth: the mask at depth 1 covers depths up to 2.
    const QByteArray mask = tag(26, u8(0x46) + u16(1) + u16(2) + translate(0, 0) + u16(2));
    const QByteArray content = place(1, 2);
    const Script script = Script()
                              .traceCall("_root", "hitTest", {"60", "60", "true"})
                              .traceCall("_root", "hitTest", {"90", "90", "true"})
                              .traceCall("_root", "hitTest", {"20", "20", "true"})
                              .traceCall("_root", "hitTest", {"90", "90"});
    EXPECT_EQ(traced(script, 8, shapes + mask + content), "true\nfalse\nfalse\ntrue");
}

// Static text is hit on its glyphs' outlines, not in the gaps between them.
TEST(Avm1Drawing, HitTestOnGlyphsOfStaticText) {
    // Two glyphs half an em wide, an em apart; 100 px high with the baseline at y = 100 px.
    const QByteArray font = boxFont(
        1, "Boxes", {{u'A', 0, -20480, 10240, 0, 20480}, {u'B', 0, -20480, 10240, 0, 20480}});
    Bits glyphs;
    glyphs.put(0, 8).put(2000, 16).put(1, 8).put(2000, 16);
    const QByteArray record = u8(0x8F) + u16(1) + bytes({0, 0, 0}) + u16(0) + u16(2000) +
                              u16(2000) + u8(2) + glyphs.bytes();
    const QByteArray text = tag(11, u16(2) + rect(0, 3000, 0, 2000) + translate(0, 0) + u8(8) +
                                        u8(16) + record + u8(0));
    const Script script = Script()
                              .traceCall("_root", "hitTest", {"25", "50", "true"})
                              .traceCall("_root", "hitTest", {"75", "50", "true"})
                              .traceCall("_root", "hitTest", {"125", "50", "true"})
                              .traceCall("_root", "hitTest", {"75", "50"});
    EXPECT_EQ(traced(script, 8, font + text + place(2, 1)), "true\nfalse\ntrue\ntrue");
}

// A script drawing without end stops adding edges at the cap of one clip's drawing; clear()
// makes room again.
TEST(Avm1Drawing, ADrawingStopsGrowingAtItsCap) {
    swf::ScriptShape shape;
    for (int i = 0; i < (1 << 18); ++i) {
        shape.lineTo(QPointF(i % 2 ? 0 : 20, 0));
    }
    shape.lineTo(QPointF(4000, 4000));
    EXPECT_EQ(shape.edgeBounds(), QRectF(0, 0, 20, 0));
    shape.clear();
    shape.lineTo(QPointF(4000, 4000));
    EXPECT_EQ(shape.edgeBounds(), QRectF(0, 0, 4000, 4000));
}

} // namespace
