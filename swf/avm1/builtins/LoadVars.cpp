// LoadVars: variables as URL-encoded text.
//   lv.decode("a=1&b=x%20y") -> lv.a = "1", lv.b = "x y" (each name and value unescaped; a piece
//   without "=" is skipped); it answers undefined, and false when given no text at all
//   lv.toString() -> "b=x%20y&a=1": the enumerable properties, in the order for..in lists
//   them, each as escape(name) + "=" + escape(value) pushed on an array that is then joined by
//   "&"; escape, push and join are looked up as scripts see them, so a script's own take part
// The class is there from SWF 5; its text output (toString) from SWF 6: a SWF 5 movie's
// toString answers undefined, so the object prints as [type Object].
// load and sendAndLoad fail at once (the player reaches nothing): onData(undefined) runs, whose
// default calls onLoad(false); send answers false.
#include "Builtins.h"

#include "../Vm.h"

namespace swf::avm1 {

namespace {

QString convert(Vm& vm, const char* fn, const QString& s) {
    const Value arg = s;
    return vm.toString(vm.call(vm.get(vm.global(), QString::fromLatin1(fn)), Value(),
                               std::span<const Value>(&arg, 1)));
}

Value decode(Call& c) {
    Object* o = c.self.object();
    if (!o) {
        return {};
    }
    if (c.args.empty()) {
        return false;
    }
    const QString text = c.vm.toString(c.arg(0));
    for (const QString& piece : text.split(u'&')) {
        c.vm.countAction();
        const qsizetype eq = piece.indexOf(u'=');
        if (eq <= 0) {
            continue;
        }
        c.vm.set(o, convert(c.vm, "unescape", piece.left(eq)),
                 convert(c.vm, "unescape", piece.mid(eq + 1)));
    }
    return {};
}

Value toString(Call& c) {
    Object* o = c.self.object();
    if (!o || c.vm.version() < 6) {
        return {};
    }
    ArrayObject* out = c.vm.newArray();
    const std::vector<Property> props = o->properties();
    for (auto p = props.rbegin(); p != props.rend(); ++p) {
        if (p->flags & DontEnum) {
            continue;
        }
        QString pair = convert(c.vm, "escape", p->name) + u'=';
        pair += convert(c.vm, "escape", c.vm.toString(c.vm.get(o, p->name)));
        const Value item = pair;
        c.vm.callMethod(out, QStringLiteral("push"), std::span<const Value>(&item, 1));
    }
    const Value amp = QStringLiteral("&");
    return c.vm.callMethod(out, QStringLiteral("join"), std::span<const Value>(&amp, 1));
}

Value onData(Call& c) {
    Object* o = c.self.object();
    if (!o) {
        return {};
    }
    const Value src = c.arg(0);
    const bool ok = !src.isUndefined();
    if (ok) {
        c.vm.callMethod(o, QStringLiteral("decode"), std::span<const Value>(&src, 1));
        c.vm.set(o, QStringLiteral("loaded"), true);
    }
    const Value args[] = {ok};
    c.vm.callMethod(o, QStringLiteral("onLoad"), args);
    return {};
}

} // namespace

void registerLoadVars(Vm& vm, Object* global) {
    Object* proto = vm.newObject();
    vm.defineClass(
        nullptr, "LoadVars", [](Call&) { return Value(); }, proto);
    const QString name = QStringLiteral("LoadVars");
    global->put(vm.key(name), name, vm.get(proto, QStringLiteral("constructor")), DontEnum);
    vm.method(proto, "decode", decode);
    vm.method(proto, "toString", toString);
    vm.method(proto, "onData", onData);
    vm.method(proto, "load", failedLoad);
    vm.method(proto, "sendAndLoad", failedLoad);
    vm.method(proto, "send", [](Call&) { return Value(false); });
    vm.method(proto, "getBytesLoaded", [](Call&) { return Value(); });
    vm.method(proto, "getBytesTotal", [](Call&) { return Value(); });
    vm.method(proto, "addRequestHeader", [](Call&) { return Value(); });
    const QString cType = QStringLiteral("contentType");
    proto->put(vm.key(cType), cType, "application/x-www-form-urlencoded", DontEnum);
}

} // namespace swf::avm1
