// Function: call and apply, on every function.
//   f.call(o, 1, 2) -> f with this = o and arguments 1, 2
//   f.apply(o, [1, 2]) -> the same; f.apply(o) -> no arguments; f.call() -> this = _global
#include "Builtins.h"

#include "../Vm.h"

namespace swf::avm1 {

namespace {

Value construct(Call& c) {
    // `new Function()` makes an object that is no function, as in Flash Player.
    return c.constructing ? c.self : Value(c.vm.newObject());
}

// Given no object (undefined or null), both run the function on the global object.
Value call(Call& c) {
    const Value self = c.args.empty() ? Value() : c.args[0];
    const std::span<const Value> rest = c.args.empty() ? c.args : c.args.subspan(1);
    return c.vm.call(c.self, self.isNullish() ? Value(c.vm.global()) : self, rest);
}

Value apply(Call& c) {
    std::vector<Value> args;
    if (auto* a = dynamic_cast<ArrayObject*>(c.arg(1).object())) {
        const std::uint32_t n = std::min<std::uint32_t>(a->length, c.vm.limits().maxArrayLength);
        for (std::uint32_t i = 0; i < n; ++i) {
            args.push_back(a->at(c.vm, i));
        }
    }
    const Value self = c.arg(0);
    return c.vm.call(c.self, self.isNullish() ? Value(c.vm.global()) : self, args);
}

} // namespace

void registerFunction(Vm& vm, Object* global) {
    Object* proto = vm.functionProto;
    FunctionObject* ctor = vm.defineClass(nullptr, "Function", construct, proto);
    ctor->setProto(proto);
    // SWF 5 has function values but no Function class to name them by.
    vm.constant(global, "Function", ctor, DontEnum | Version6Up);
    vm.method(proto, "call", call, DontEnum | DontDelete | Version6Up);
    vm.method(proto, "apply", apply, DontEnum | DontDelete | Version6Up);
}

} // namespace swf::avm1
