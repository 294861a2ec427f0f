// Mouse: show and hide the pointer over the movie, and the listeners of its events
// (onMouseDown, onMouseMove, onMouseUp, onMouseWheel). show() and hide() answer whether the
// pointer was shown before the call (1 or 0); the pointer starts shown. The preview has no
// pointer of its own to hide, so the state is the movie's only. The player's pointer events
// reach the listeners through deliverInput (broadcastMessage answers whether any listened).
#include "Builtins.h"

#include "../Vm.h"

namespace swf::avm1 {

namespace {

class MouseObject : public Object {
public:
    using Object::Object;
    bool shown = true;
};

Value setShown(Call& c, bool shown) {
    auto* mouse = dynamic_cast<MouseObject*>(c.self.object());
    if (!mouse) {
        return {};
    }
    const bool was = mouse->shown;
    mouse->shown = shown;
    return was ? 1 : 0;
}

} // namespace

bool deliverInput(Vm& vm, const QString& object, const QString& message) {
    Object* o = vm.get(vm.global(), object).object();
    if (!o) {
        return false;
    }
    const Value fn = vm.get(o, QStringLiteral("broadcastMessage"));
    if (!fn.object() || !fn.object()->isFunction()) {
        return false;
    }
    const Value arg = message;
    return vm.toBoolean(vm.callHandler(fn, o, std::span<const Value>(&arg, 1)));
}

void registerMouse(Vm& vm, Object* global) {
    Object* mouse = vm.make<MouseObject>(vm.objectProto);
    vm.constant(global, "Mouse", mouse, DontEnum);
    vm.method(
        mouse, "show", [](Call& c) { return setShown(c, true); }, kConstant);
    vm.method(
        mouse, "hide", [](Call& c) { return setShown(c, false); }, kConstant);
    initializeBroadcaster(vm, mouse);
    makeConstant(mouse);
}

} // namespace swf::avm1
