// String: the constructor and the conversions; the text methods come with the class's own work.
//   String(5) -> "5"; new String("a") -> an object whose valueOf() is "a"
#include "Builtins.h"

#include "../Vm.h"

namespace swf::avm1 {

namespace {

Value construct(Call& c) {
    const QString s = c.args.empty() ? QString() : c.vm.toString(c.args[0]);
    if (!c.constructing) {
        return s;
    }
    return c.vm.make<WrapperObject>(c.vm.stringProto, s);
}

Value valueOf(Call& c) {
    if (c.self.isString()) {
        return c.self;
    }
    const Object* o = c.self.object();
    const Value* p = o ? o->primitive() : nullptr;
    return p && p->isString() ? *p : Value(c.vm.toString(c.self));
}

} // namespace

void registerString(Vm& vm, Object* global) {
    vm.stringProto = vm.newObject();
    FunctionObject* ctor = vm.defineClass(global, "String", construct, vm.stringProto);
    ctor->makesOwnObject = true;
    vm.method(vm.stringProto, "valueOf", valueOf);
    vm.method(vm.stringProto, "toString", valueOf);
}

} // namespace swf::avm1
