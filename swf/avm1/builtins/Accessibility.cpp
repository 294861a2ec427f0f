// Accessibility: no screen reader is ever active here.
//   Accessibility.isActive() -> false; sendEvent and updateProperties do nothing
// The object is made as `new Object()` makes one and made constant; its methods, added after,
// are permanent and read-only but listed, and came with Flash 6.
#include "Builtins.h"

#include "../Vm.h"

namespace swf::avm1 {

void registerAccessibility(Vm& vm, Object* global) {
    Object* a = vm.newObject();
    vm.constant(global, "Accessibility", a, DontEnum);
    makeConstant(a);
    constexpr std::uint16_t kFlags = DontDelete | ReadOnly | Version6Up;
    vm.method(
        a, "isActive", [](Call&) { return Value(false); }, kFlags);
    vm.method(
        a, "sendEvent", [](Call&) { return Value(); }, kFlags);
    vm.method(
        a, "updateProperties", [](Call&) { return Value(); }, kFlags);
}

} // namespace swf::avm1
