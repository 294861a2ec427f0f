// Selection: the keyboard focus and the text selection. Scripts move the focus; the preview
// player types nothing into it, so no text is ever selected.
//   setFocus(target): a clip (or its path) whose focusEnabled is true, other than a root, or a
//     text field or a button takes the focus, and the call answers false all the same; null or
//     undefined clears the focus and answers true; no argument answers false and changes nothing.
//   getFocus(): the path of what has the focus, while it is still on the stage, else null.
//   getBeginIndex, getEndIndex, getCaretIndex: -1 (nothing selected); setSelection does nothing.
// Listeners (Selection.addListener) are kept for onSetFocus.
#include "Builtins.h"

#include "../Button.h"
#include "../Clip.h"
#include "../TextField.h"
#include "../Vm.h"

namespace swf::avm1 {

namespace {

// The path of `o` while it is on the stage; empty when it is gone.
QString focusPath(Object* o) {
    if (Clip* clip = asClip(o)) {
        return clip->removed() ? QString() : clip->dotPath();
    }
    if (TextFieldObject* f = asTextField(o); f && f->owner && !f->removed) {
        return f->owner->dotPath() + u'.' + f->name;
    }
    if (ButtonObject* b = asButton(o); b && !b->removed()) {
        return b->dotPath();
    }
    return {};
}

// A button losing the focus is told by onKillFocus(the new focus), one taking it by
// onSetFocus(the old focus).
void moveFocus(Vm& vm, Object* to) {
    Object* from = vm.focus;
    vm.focus = to;
    if (from == to) {
        return;
    }
    const auto tell = [&](Object* o, const char* method, Object* other) {
        if (ButtonObject* b = asButton(o); b && !b->removed()) {
            const Value fn = vm.get(b, QString::fromLatin1(method));
            if (fn.object() && fn.object()->isFunction()) {
                const Value args[] = {other ? Value(other) : Value::null()};
                vm.call(fn, Value(b), args);
            }
        }
    };
    tell(from, "onKillFocus", to);
    tell(to, "onSetFocus", from);
}

Value getFocus(Call& c) {
    const QString path = focusPath(c.vm.focus);
    return path.isEmpty() ? Value::null() : Value(path);
}

Value setFocus(Call& c) {
    if (c.args.empty()) {
        return false;
    }
    const Value target = c.arg(0);
    if (target.isNullish()) {
        moveFocus(c.vm, nullptr);
        return true;
    }
    Object* o = target.isString() ? clipAtPath(c.vm, target.string()) : target.object();
    if (Clip* clip = asClip(o)) {
        if (clip->parentClip() && c.vm.toBoolean(c.vm.get(clip, QStringLiteral("focusEnabled")))) {
            moveFocus(c.vm, clip);
        }
    } else if (asTextField(o)) {
        moveFocus(c.vm, o);
    } else if (ButtonObject* b = asButton(o); b && !b->removed()) {
        moveFocus(c.vm, b); // a button takes the focus as a text field does
    }
    return false;
}

} // namespace

void registerSelection(Vm& vm, Object* global) {
    Object* s = vm.newObject();
    vm.constant(global, "Selection", s, DontEnum);
    vm.method(s, "getFocus", getFocus, kConstant);
    vm.method(s, "setFocus", setFocus, kConstant);
    vm.method(
        s, "getBeginIndex", [](Call&) { return Value(-1); }, kConstant);
    vm.method(
        s, "getEndIndex", [](Call&) { return Value(-1); }, kConstant);
    vm.method(
        s, "getCaretIndex", [](Call&) { return Value(-1); }, kConstant);
    vm.method(
        s, "setSelection", [](Call&) { return Value(); }, kConstant);
    initializeBroadcaster(vm, s);
    makeConstant(s);
}

} // namespace swf::avm1
