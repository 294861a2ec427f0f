// Selection: the keyboard focus and the text selection. The preview player takes no keyboard
// focus, so nothing is ever focused: getFocus() is null; setFocus(null) or setFocus(undefined)
// clears the focus and answers true, setFocus of anything else answers false, the positions are -1
// (no field selected) and setSelection does nothing. Listeners (Selection.addListener) are kept for
// onSetFocus.
#include "Builtins.h"

#include "../Vm.h"

namespace swf::avm1 {

void registerSelection(Vm& vm, Object* global) {
    Object* s = vm.newObject();
    vm.constant(global, "Selection", s, DontEnum);
    vm.method(
        s, "getFocus", [](Call&) { return Value::null(); }, kConstant);
    vm.method(
        s, "setFocus", [](Call& c) { return Value(c.arg(0).isNullish()); }, kConstant);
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
