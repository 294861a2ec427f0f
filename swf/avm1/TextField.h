#pragma once

#include "Object.h"

namespace swf::avm1 {

class Clip;

// A text field as scripts see it: an edit-text character of a timeline, or one made by
// createTextField. It holds what scripts read and set; the player gives it the values its
// character record starts with and reads back the text it shows.
class TextFieldObject final : public Object {
public:
    using Object::Object;

    // _name, _x, _y, _width, _height, _visible, _alpha, in any letter case.
    bool getSpecial(Vm& vm, const QString& name, Value& out) override;
    bool setSpecial(Vm& vm, const QString& name, const Value& v) override;

    QString name;
    QString text;
    // What htmlText was last given while html is on: text is then its characters.
    QString htmlSource;
    // Sets the field's HTML: text becomes the characters it shows.
    void setHtml(const QString& source);
    bool html = false, multiline = false, wordWrap = false, border = false, background = false;
    bool selectable = true, password = false, embedFonts = false;
    QString autoSize = QStringLiteral("none");
    QString type = QStringLiteral("dynamic");
    QString variable; // empty: bound to no variable
    double textColor = 0, borderColor = 0, backgroundColor = 0xFFFFFF;
    // The colour of the text's format and of the format new text takes: textColor sets both,
    // setTextFormat and setNewTextFormat one each, and textColor keeps its own value.
    double formatColor = 0, newFormatColor = 0;
    double maxChars = 0; // 0: no limit (answered as null)
    double x = 0, y = 0, width = 0, height = 0, alpha = 100;
    bool visible = true;
    Clip* owner = nullptr; // the timeline holding it
    bool removed = false;
};

inline TextFieldObject* asTextField(Object* o) {
    return dynamic_cast<TextFieldObject*>(o);
}

} // namespace swf::avm1
