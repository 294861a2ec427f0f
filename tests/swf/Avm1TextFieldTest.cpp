// Text fields as scripts see them: fields the timeline places, reached by instance name with
// the values of their DefineEditText record; fields made by createTextField; the members of
// TextField.prototype and the rules of their setters; removeTextField.
#include "ActionAssembler.h"
#include "MovieReader.h"
#include "PlayerFixtures.h"
#include "TextFixtures.h"
#include "TraceRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace swftest;

std::string run(const QByteArray& tags, int version = 8) {
    auto played = std::make_shared<const swf::Movie>(
        swf::readMovie(movie(tags + showFrame() + end(), version, 2000, 2000, 1)));
    std::string out = swf::traceRun(played, 1).output.toStdString();
    if (!out.empty()) {
        out.pop_back();
    }
    return out;
}

QByteArray act(const std::string& source) {
    return tag(12, ActionAssembler::assemble(source));
}

// PlaceObject2 placing `id` at `depth` with the instance name `name`.
QByteArray placeNamed(int id, int depth, const QByteArray& name) {
    return tag(26, u8(0x20 | 0x02) + u16(depth) + u16(id) + name + u8(0));
}

// Traces the member `m` of the field `tf` on the root.
std::string traceMember(const std::string& m) {
    return "push 'tf'; getvariable; push '" + m + "'; getmember; trace; ";
}

// Sets the member `m` of `tf` to the pushed literal `v`.
std::string setMember(const std::string& m, const std::string& v) {
    return "push 'tf'; getvariable; push '" + m + "', " + v + "; setmember; ";
}

const std::string kCreate =
    "push 40, 30, 20, 10, 5, 'tf', 6, 'createTextField'; callfunction; pop; ";

} // namespace

// A field the timeline places answers by its instance name with its record's values.
TEST(Avm1TextField, StageFieldStartsFromItsRecord) {
    Field f;
    f.x1 = 2000;
    f.y1 = 400;
    f.wordWrap = true;
    f.border = true;
    f.text = "Hello";
    const std::string script = traceMember("text") + traceMember("length") +
                               traceMember("wordWrap") + traceMember("multiline") +
                               traceMember("border") + traceMember("html") +
                               traceMember("_name") + traceMember("_width") +
                               traceMember("variable") + traceMember("type") +
                               setMember("text", "'Bye'") + traceMember("text") +
                               traceMember("length");
    EXPECT_EQ(run(editText(3, f) + placeNamed(3, 1, "tf") + act(script)),
              "Hello\n5\ntrue\ntrue\ntrue\nfalse\ntf\n100\nnull\ndynamic\nBye\n3");
}

// Each setter's rule: what a value becomes when read back.
TEST(Avm1TextField, SettersNormaliseTheirValues) {
    struct Case {
        const char* member;
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        {"autoSize", "true", "left"},
        {"autoSize", "false", "none"},
        {"autoSize", "'CENTER'", "center"},
        {"autoSize", "'middle'", "none"},
        {"type", "'INPUT'", "input"},
        {"type", "'static'", "dynamic"}, // refused: it keeps "dynamic"
        {"textColor", "0x12345678", "3430008"}, // the low 24 bits
        {"textColor", "-1", "16777215"},
        {"maxChars", "0", "null"},
        {"maxChars", "12", "12"},
        {"variable", "null", "null"},
        {"variable", "'v'", "v"},
        {"text", "12", "12"},
        {"selectable", "0", "false"},
        {"_x", "'7'", "7"},
        {"_width", "-5", "0"},
    };
    for (const Case& c : cases) {
        const std::string script = kCreate + setMember(c.member, c.value) + traceMember(c.member);
        EXPECT_EQ(run(act(script)), c.expected) << c.member << " = " << c.value;
    }
}

// createTextField gives the field its rectangle; the field is returned from SWF 8 only.
TEST(Avm1TextField, CreateTextFieldPlacesAnEmptyField) {
    const std::string script = kCreate + traceMember("_x") + traceMember("_y") +
                               traceMember("_width") + traceMember("_height") +
                               traceMember("text") + traceMember("selectable");
    EXPECT_EQ(run(act(script)), "10\n20\n30\n40\n\ntrue");
    const std::string returned =
        "push 1, 1, 1, 1, 5, 'tf', 6, 'createTextField'; callfunction; push 'text'; getmember; "
        "trace";
    EXPECT_EQ(run(act(returned), 8), "");
    EXPECT_EQ(run(act(returned), 7), "undefined");
}

// removeTextField takes the field off its timeline: its name then answers undefined. A field
// of a later createTextField at the same depth replaces the one there.
TEST(Avm1TextField, RemoveTextFieldAndReplacement) {
    const std::string removed = kCreate +
                                "push 0; push 'tf'; getvariable; push 'removeTextField'; "
                                "callmethod; pop; push 'tf'; getvariable; trace";
    EXPECT_EQ(run(act(removed)), "undefined");
    const std::string replaced =
        kCreate + "push 1, 1, 1, 1, 5, 'other', 6, 'createTextField'; callfunction; pop; "
                  "push 'tf'; getvariable; trace; push 'other'; getvariable; push '_name'; "
                  "getmember; trace";
    EXPECT_EQ(run(act(replaced)), "undefined\nother");
}

// The members live on TextField.prototype, hidden from for-in.
TEST(Avm1TextField, PrototypeMembersAreHidden) {
    const std::string script = kCreate +
                               "push 'n', 0; setvariable; push 'tf'; getvariable; enumerate2; "
                               "L: push null; equals2; if done; push 'n', 'n'; getvariable; "
                               "increment; setvariable; jump L; done: push 'n'; getvariable; "
                               "trace; push 'TextField'; getvariable; push 'prototype'; "
                               "getmember; push 'text'; getmember; typeof; trace";
    EXPECT_EQ(run(act(script)), "0\nundefined");
}

// An HTML field's text is the characters its HTML shows; a plain field's htmlText is its text.
TEST(Avm1TextField, HtmlFieldsAnswerTheirCharactersAsText) {
    Field f;
    f.html = true;
    f.text = "<p align=\"left\"><b>a &amp; b</b></p>";
    const std::string stage = traceMember("text") + traceMember("length");
    EXPECT_EQ(run(editText(3, f) + placeNamed(3, 1, "tf") + act(stage)), "a & b\n5");

    const std::string html = kCreate + setMember("html", "true") +
                             setMember("htmlText", "'x<br>&lt;y'") + traceMember("text") +
                             traceMember("htmlText");
    EXPECT_EQ(run(act(html)), "x\r<y\nx<br>&lt;y");
    const std::string plain = kCreate + setMember("htmlText", "'<b>z</b>'") +
                              traceMember("text") + traceMember("htmlText");
    EXPECT_EQ(run(act(plain)), "<b>z</b>\n<b>z</b>");
}

namespace {

// A DefineEditText of plain text bound to the variable `variable`.
QByteArray boundField(int id, const QByteArray& variable, const QByteArray& text) {
    QByteArray body = u16(id) + rect(0, 2000, 0, 400);
    body += u8(0x80 | 0x04 | 0x01) + u8(0x01) + u16(1) + u16(240) + bytes({0, 0, 0, 255});
    body += variable + u8(0) + text + u8(0);
    return tag(37, body, true);
}

} // namespace

// A bound field gives an unset variable its text, shows the variable once a script sets it,
// and sets the variable when its text is set.
TEST(Avm1TextField, VariableBinding) {
    const std::string script =
        "push 'v'; getvariable; trace; push 'v', 'set'; setvariable; " + traceMember("text") +
        setMember("text", "'typed'") + "push 'v'; getvariable; trace; " + traceMember("variable");
    EXPECT_EQ(run(boundField(3, "v", "start") + placeNamed(3, 1, "tf") + act(script)),
              "start\nset\ntyped\nv");
    // A variable already set keeps its value.
    EXPECT_EQ(run(act("push 'v', 'before'; setvariable") + boundField(3, "v", "start") +
                  placeNamed(3, 1, "tf") + act("push 'v'; getvariable; trace")),
              "before");
}

// textColor sets the colour of the text's format and of new text; setTextFormat and
// setNewTextFormat each change only their own format, and textColor keeps its value.
TEST(Avm1TextField, FormatsFollowTextColor) {
    const std::string getColor = "push 0; push 'tf'; getvariable; push 'getTextFormat'; "
                                 "callmethod; push 'color'; getmember; trace; "
                                 "push 0; push 'tf'; getvariable; push 'getNewTextFormat'; "
                                 "callmethod; push 'color'; getmember; trace; ";
    const std::string gray = "push 'fmt', 0; push 'TextFormat'; new; setvariable; push 'fmt'; "
                             "getvariable; push 'color', 0x808080; setmember; ";
    const std::string script =
        kCreate + setMember("textColor", "0x404040") + getColor + gray +
        "push 'fmt'; getvariable; push 1; push 'tf'; getvariable; push 'setTextFormat'; "
        "callmethod; pop; " +
        traceMember("textColor") + getColor +
        "push 0; push 'tf'; getvariable; push 'getTextFormat'; callmethod; push 'font'; "
        "getmember; trace";
    EXPECT_EQ(run(act(script)),
              "4210752\n4210752\n4210752\n8421504\n4210752\nTimes New Roman");
}
