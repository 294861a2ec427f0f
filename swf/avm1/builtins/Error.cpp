// Error: the object scripts throw.
//   new Error()       -> message and name "Error", both from the prototype; toString() "Error"
//   new Error("bad")  -> an own message "bad"; toString() "bad"
//   new Error(null)   -> an own message null; toString() "null"
// The prototype's message, name and toString are ordinary, enumerable properties, so a script
// may replace them for its own error classes.
#include "Builtins.h"

#include "../Vm.h"

namespace swf::avm1 {

namespace {

Value construct(Call& c) {
    // Undefined leaves the prototype's message; any other value, null included, is the
    // object's own.
    Object* self = c.self.object();
    if (self && !c.arg(0).isUndefined()) {
        c.vm.set(self, QStringLiteral("message"), c.arg(0));
    }
    return {};
}

Value toString(Call& c) {
    return c.vm.toString(c.vm.getMember(c.self, QStringLiteral("message")));
}

} // namespace

void registerError(Vm& vm, Object* global) {
    Object* prototype = vm.newObject();
    vm.defineClass(global, "Error", construct, prototype);
    vm.constant(prototype, "message", QStringLiteral("Error"), 0);
    vm.constant(prototype, "name", QStringLiteral("Error"), 0);
    // Its toString is made as a script function is, with a prototype object of its own.
    FunctionObject* fn = vm.method(prototype, "toString", toString, 0);
    Object* fnPrototype = vm.newObject();
    vm.constant(fnPrototype, "constructor", fn, DontEnum | DontDelete);
    vm.constant(fn, "prototype", fnPrototype, DontEnum | DontDelete);
}

} // namespace swf::avm1
