// Array: the constructor and the methods that printing and building arrays need.
//   new Array(3) -> three undefined elements; new Array(1, 2) -> [1, 2]
//   [1, [2, 3]].toString() -> "1,2,3"; [undefined, null].join() -> ",null" before SWF 7
#include "Builtins.h"

#include "../Vm.h"

#include <cmath>

namespace swf::avm1 {

namespace {

Value construct(Call& c) {
    ArrayObject* a = c.vm.newArray();
    if (c.args.size() == 1 && c.args[0].isNumber()) {
        const double n = c.args[0].number();
        if (n >= 0 && n <= c.vm.limits().maxArrayLength && n == std::floor(n)) {
            a->setLength(c.vm, static_cast<std::uint32_t>(n));
        }
        return a;
    }
    for (const Value& v : c.args) {
        a->push(c.vm, v);
    }
    return a;
}

Value join(Call& c) {
    auto* a = dynamic_cast<ArrayObject*>(c.self.object());
    if (!a) {
        return {};
    }
    const QString separator =
        c.arg(0).isUndefined() ? QStringLiteral(",") : c.vm.toString(c.arg(0));
    QString out;
    for (std::uint32_t i = 0; i < a->length; ++i) {
        if (i > 0) {
            out += separator;
        }
        out += c.vm.toString(a->at(c.vm, i));
        c.vm.checkString(out);
    }
    return out;
}

Value toString(Call& c) {
    Call comma{c.vm, c.self, {}, c.callee, false};
    return join(comma);
}

Value push(Call& c) {
    auto* a = dynamic_cast<ArrayObject*>(c.self.object());
    if (!a) {
        return {};
    }
    for (const Value& v : c.args) {
        a->push(c.vm, v);
    }
    return static_cast<double>(a->length);
}

} // namespace

void registerArray(Vm& vm, Object* global) {
    vm.arrayProto = vm.make<ArrayObject>(vm.objectProto);
    FunctionObject* ctor = vm.defineClass(global, "Array", construct, vm.arrayProto);
    ctor->makesOwnObject = true;
    vm.method(vm.arrayProto, "join", join);
    vm.method(vm.arrayProto, "toString", toString);
    vm.method(vm.arrayProto, "push", push);
}

} // namespace swf::avm1
