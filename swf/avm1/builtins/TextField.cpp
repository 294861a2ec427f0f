// TextField: the text fields of the stage. Its members are getter-setter properties of
// TextField.prototype, hidden as ASSetPropFlags leaves them in the player:
//   text, htmlText (see getHtmlText), html, length (of text, read only),
//   multiline, wordWrap, border, background, borderColor, backgroundColor, textColor (numbers
//   0..0xFFFFFF), type ("dynamic" or "input"; other values are ignored), selectable, password,
//   maxChars (null for no limit), variable (null when unbound), autoSize ("none", "left",
//   "center", "right"; true means "left", false "none").
// new TextField() makes a plain object: fields come only from the stage or createTextField.
#include "Builtins.h"

#include "../Clip.h"
#include "../TextField.h"
#include "../Vm.h"
#include "../../HtmlText.h"

namespace swf::avm1 {

void TextFieldObject::setHtml(const QString& source) {
    htmlSource = source;
    text = plainText(parseHtml(source, swf::TextFormat{}));
}

bool TextFieldObject::getSpecial(Vm& vm, const QString& n, Value& out) {
    if (!n.startsWith(u'_')) {
        return false;
    }
    const QString l = n.toLower();
    if (vm.version() >= 7 && l != n) {
        return false; // from SWF 7 names keep their case
    }
    if (l == u"_name") out = name;
    else if (l == u"_x") out = x;
    else if (l == u"_y") out = y;
    else if (l == u"_width") out = width;
    else if (l == u"_height") out = height;
    else if (l == u"_alpha") out = alpha;
    else if (l == u"_visible") out = visible;
    else if (l == u"_parent") out = owner ? Value(owner) : Value();
    else return false;
    return true;
}

bool TextFieldObject::setSpecial(Vm& vm, const QString& n, const Value& v) {
    if (!n.startsWith(u'_')) {
        return false;
    }
    const QString l = n.toLower();
    if (vm.version() >= 7 && l != n) {
        return false;
    }
    const auto number = [&](double& to) {
        const double d = vm.toNumber(v);
        if (!std::isnan(d)) {
            to = d;
        }
    };
    if (l == u"_name") name = vm.toString(v);
    else if (l == u"_x") number(x);
    else if (l == u"_y") number(y);
    else if (l == u"_width") { number(width); width = std::max(width, 0.0); }
    else if (l == u"_height") { number(height); height = std::max(height, 0.0); }
    else if (l == u"_alpha") number(alpha);
    else if (l == u"_visible") visible = vm.toBoolean(v);
    else if (l == u"_parent") return false;
    else return false;
    return true;
}

namespace {

TextFieldObject* field(Call& c) {
    return asTextField(c.self.object());
}

// A getter and setter pair for one boolean member.
template <bool TextFieldObject::*M>
Value getFlag(Call& c) {
    TextFieldObject* f = field(c);
    return f ? Value(f->*M) : Value();
}
template <bool TextFieldObject::*M>
Value setFlag(Call& c) {
    if (TextFieldObject* f = field(c)) {
        f->*M = c.vm.toBoolean(c.arg(0));
    }
    return {};
}

// Colours keep the low 24 bits of the number given.
template <double TextFieldObject::*M>
Value getColor(Call& c) {
    TextFieldObject* f = field(c);
    return f ? Value(f->*M) : Value();
}
template <double TextFieldObject::*M>
Value setColor(Call& c) {
    if (TextFieldObject* f = field(c)) {
        f->*M = static_cast<double>(static_cast<std::uint32_t>(c.vm.toInt32(c.arg(0))) & 0xFFFFFF);
    }
    return {};
}

// A field bound to a variable (a plain name of its timeline; paths are not followed) shows
// the variable's value while it is set, and setting its text sets the variable.
bool boundName(const TextFieldObject* f) {
    return f->owner && !f->variable.isEmpty() && !f->variable.contains(u'.') &&
           !f->variable.contains(u'/') && !f->variable.contains(u':');
}

Value setTextColor(Call& c) {
    setColor<&TextFieldObject::textColor>(c);
    if (TextFieldObject* f = field(c)) {
        f->formatColor = f->newFormatColor = f->textColor;
    }
    return {};
}

Value getText(Call& c) {
    TextFieldObject* f = field(c);
    if (!f) {
        return {};
    }
    if (boundName(f)) {
        const Value v = c.vm.get(f->owner, f->variable);
        if (!v.isUndefined()) {
            f->text = c.vm.toString(v);
        }
    }
    return f->text;
}

Value setText(Call& c) {
    if (TextFieldObject* f = field(c)) {
        f->text = c.vm.toString(c.arg(0));
        f->htmlSource = QString();
        if (boundName(f)) {
            c.vm.set(f->owner, f->variable, f->text);
        }
    }
    return {};
}

// htmlText is the text itself while html is off; while on, it is the HTML last given and
// setting it sets text to the characters the HTML shows.
Value getHtmlText(Call& c) {
    TextFieldObject* f = field(c);
    if (!f) {
        return {};
    }
    return f->html && !f->htmlSource.isNull() ? Value(f->htmlSource) : Value(f->text);
}

Value setHtmlText(Call& c) {
    if (TextFieldObject* f = field(c)) {
        const QString v = c.vm.toString(c.arg(0));
        if (f->html) {
            f->setHtml(v);
        } else {
            f->text = v;
        }
    }
    return {};
}

Value getLength(Call& c) {
    TextFieldObject* f = field(c);
    return f ? Value(static_cast<double>(f->text.size())) : Value();
}

Value getAutoSize(Call& c) {
    TextFieldObject* f = field(c);
    return f ? Value(f->autoSize) : Value();
}

Value setAutoSize(Call& c) {
    TextFieldObject* f = field(c);
    if (!f) {
        return {};
    }
    const Value v = c.arg(0);
    if (v.isBoolean()) {
        f->autoSize = v.boolean() ? QStringLiteral("left") : QStringLiteral("none");
        return {};
    }
    const QString s = c.vm.toString(v).toLower();
    for (const char* mode : {"none", "left", "center", "right"}) {
        if (s == QLatin1String(mode)) {
            f->autoSize = s;
            return {};
        }
    }
    f->autoSize = QStringLiteral("none");
    return {};
}

Value getType(Call& c) {
    TextFieldObject* f = field(c);
    return f ? Value(f->type) : Value();
}

Value setType(Call& c) {
    if (TextFieldObject* f = field(c)) {
        const QString s = c.vm.toString(c.arg(0)).toLower();
        if (s == u"dynamic" || s == u"input") {
            f->type = s;
        }
    }
    return {};
}

Value getMaxChars(Call& c) {
    TextFieldObject* f = field(c);
    if (!f) {
        return {};
    }
    return f->maxChars > 0 ? Value(f->maxChars) : Value::null();
}

Value setMaxChars(Call& c) {
    if (TextFieldObject* f = field(c)) {
        f->maxChars = std::max(0, c.vm.toInt32(c.arg(0)));
    }
    return {};
}

Value getVariable(Call& c) {
    TextFieldObject* f = field(c);
    if (!f) {
        return {};
    }
    return f->variable.isEmpty() ? Value::null() : Value(f->variable);
}

Value setVariable(Call& c) {
    if (TextFieldObject* f = field(c)) {
        const Value v = c.arg(0);
        f->variable = v.isUndefined() || v.isNull() ? QString() : c.vm.toString(v);
    }
    return {};
}

Value removeTextField(Call& c) {
    TextFieldObject* f = field(c);
    if (f && f->owner && !f->removed) {
        f->owner->removeText(f);
    }
    return {};
}

// The field has one format for all its text, as a field whose text was never styled in parts:
// getTextFormat (with or without a range) and getNewTextFormat answer it with every setting
// given, the player's default face at 12 pixels in the format's colour. setTextFormat and
// setNewTextFormat take the colour of a format that gives one.
template <double TextFieldObject::*Color>
Value getFormat(Call& c) {
    TextFieldObject* f = field(c);
    Object* ctor = c.vm.get(c.vm.global(), QStringLiteral("TextFormat")).object();
    if (!f || !ctor) {
        return {};
    }
    Value made = c.vm.construct(ctor, {});
    Object* t = made.object();
    if (!t) {
        return {};
    }
    const auto set = [&](const char* name, const Value& v) {
        c.vm.set(t, QString::fromLatin1(name), v);
    };
    set("font", QStringLiteral("Times New Roman"));
    set("size", 12.0);
    set("color", f->*Color);
    set("bold", false);
    set("italic", false);
    set("underline", false);
    set("url", QString());
    set("target", QString());
    set("align", QStringLiteral("left"));
    set("leftMargin", 0.0);
    set("rightMargin", 0.0);
    set("indent", 0.0);
    set("leading", 0.0);
    set("blockIndent", 0.0);
    set("bullet", false);
    set("tabStops", c.vm.newArray());
    if (c.vm.version() >= 8) {
        set("kerning", false);
        set("letterSpacing", 0.0);
    }
    return t;
}

template <double TextFieldObject::*Color>
Value setFormat(Call& c) {
    TextFieldObject* f = field(c);
    if (!f || c.args.empty()) {
        return {};
    }
    // The format is the last argument: (format), (index, format) or (begin, end, format).
    Object* t = c.args.back().object();
    if (!t) {
        return {};
    }
    const Value color = c.vm.get(t, QStringLiteral("color"));
    if (!color.isNullish()) {
        f->*Color =
            static_cast<double>(static_cast<std::uint32_t>(c.vm.toInt32(color)) & 0xFFFFFF);
    }
    return {};
}

Value construct(Call&) {
    return {};
}

} // namespace

void registerTextField(Vm& vm, Object* global) {
    Object* p = vm.newObject();
    vm.defineClass(global, "TextField", construct, p);
    vm.textFieldProto = p;
    nativeProperty(vm, p, "text", getText, setText);
    nativeProperty(vm, p, "htmlText", getHtmlText, setHtmlText);
    nativeProperty(vm, p, "length", getLength, nullptr);
    nativeProperty(vm, p, "html", getFlag<&TextFieldObject::html>, setFlag<&TextFieldObject::html>);
    nativeProperty(vm, p, "multiline", getFlag<&TextFieldObject::multiline>,
                   setFlag<&TextFieldObject::multiline>);
    nativeProperty(vm, p, "wordWrap", getFlag<&TextFieldObject::wordWrap>,
                   setFlag<&TextFieldObject::wordWrap>);
    nativeProperty(vm, p, "border", getFlag<&TextFieldObject::border>,
                   setFlag<&TextFieldObject::border>);
    nativeProperty(vm, p, "background", getFlag<&TextFieldObject::background>,
                   setFlag<&TextFieldObject::background>);
    nativeProperty(vm, p, "selectable", getFlag<&TextFieldObject::selectable>,
                   setFlag<&TextFieldObject::selectable>);
    nativeProperty(vm, p, "password", getFlag<&TextFieldObject::password>,
                   setFlag<&TextFieldObject::password>);
    nativeProperty(vm, p, "embedFonts", getFlag<&TextFieldObject::embedFonts>,
                   setFlag<&TextFieldObject::embedFonts>);
    nativeProperty(vm, p, "textColor", getColor<&TextFieldObject::textColor>, setTextColor);
    nativeProperty(vm, p, "borderColor", getColor<&TextFieldObject::borderColor>,
                   setColor<&TextFieldObject::borderColor>);
    nativeProperty(vm, p, "backgroundColor", getColor<&TextFieldObject::backgroundColor>,
                   setColor<&TextFieldObject::backgroundColor>);
    nativeProperty(vm, p, "autoSize", getAutoSize, setAutoSize);
    nativeProperty(vm, p, "type", getType, setType);
    nativeProperty(vm, p, "maxChars", getMaxChars, setMaxChars);
    nativeProperty(vm, p, "variable", getVariable, setVariable);
    vm.method(p, "removeTextField", removeTextField);
    vm.method(p, "getTextFormat", getFormat<&TextFieldObject::formatColor>);
    vm.method(p, "getNewTextFormat", getFormat<&TextFieldObject::newFormatColor>);
    vm.method(p, "setTextFormat", setFormat<&TextFieldObject::formatColor>);
    vm.method(p, "setNewTextFormat", setFormat<&TextFieldObject::newFormatColor>);
}

} // namespace swf::avm1
