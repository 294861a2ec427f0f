// AsBroadcaster: the listener list that Key, Mouse, Stage and script objects share.
//   AsBroadcaster.initialize(o) -> o._listeners = [], o.addListener, o.removeListener and
//   o.broadcastMessage (all hidden from for..in and not deletable)
//   o.addListener(l) -> true (l moves to the end when it was already listening)
//   o.removeListener(l) -> true when l was listening, false otherwise
//   o.broadcastMessage("onX", a) -> calls l.onX(a) on each listener, on a copy of the list so
//   that a listener may remove itself; true when there were listeners, undefined when none.
// The methods find the list through this._listeners, so a script may replace it.
#include "Builtins.h"

#include "../Vm.h"

namespace swf::avm1 {

namespace {

// The class came with Flash Player 6: its members are not there for a SWF 5 movie, nor are the
// listener methods it gives Key, Mouse and the others.
constexpr std::uint16_t kHidden = DontEnum | DontDelete | Version6Up;

ArrayObject* listeners(Call& c) {
    Object* o = c.self.object();
    return o ? dynamic_cast<ArrayObject*>(c.vm.get(o, QStringLiteral("_listeners")).object())
             : nullptr;
}

std::vector<Value> elementsOf(Vm& vm, ArrayObject* a) {
    std::vector<Value> out;
    for (std::uint32_t i = 0; i < a->length; ++i) {
        out.push_back(a->at(vm, i));
    }
    return out;
}

void refill(Vm& vm, ArrayObject* a, const std::vector<Value>& values) {
    a->setLength(vm, 0);
    for (const Value& v : values) {
        a->push(vm, v);
    }
}

// Removes the first entry that is `l` itself; false when there is none.
bool removeFrom(Vm& vm, ArrayObject* a, const Value& l) {
    std::vector<Value> all = elementsOf(vm, a);
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (vm.strictEquals(all[i], l)) {
            all.erase(all.begin() + static_cast<std::ptrdiff_t>(i));
            refill(vm, a, all);
            return true;
        }
    }
    return false;
}

Value addListener(Call& c) {
    ArrayObject* a = listeners(c);
    if (!a) {
        return true;
    }
    removeFrom(c.vm, a, c.arg(0));
    a->push(c.vm, c.arg(0));
    return true;
}

Value removeListener(Call& c) {
    ArrayObject* a = listeners(c);
    return a ? removeFrom(c.vm, a, c.arg(0)) : false;
}

Value broadcastMessage(Call& c) {
    ArrayObject* a = listeners(c);
    if (!a || a->length == 0) {
        return {};
    }
    const QString name = c.vm.toString(c.arg(0));
    const std::span<const Value> rest = c.args.empty() ? c.args : c.args.subspan(1);
    for (const Value& l : elementsOf(c.vm, a)) {
        c.vm.callMethod(l, name, rest);
    }
    return true;
}

// initialize(o): the methods are those AsBroadcaster holds now (a script may have replaced
// them); broadcastMessage is a fresh function for each object.
Value initialize(Call& c) {
    Object* o = c.arg(0).object();
    if (!o) {
        return {};
    }
    Object* source = c.vm.get(c.vm.global(), QStringLiteral("AsBroadcaster")).object();
    auto copy = [&](const char* name, NativeFn fallback) {
        const QString n = QString::fromLatin1(name);
        Value fn = source ? c.vm.get(source, n) : Value();
        if (fn.isUndefined()) {
            fn = c.vm.newNative(fallback);
        }
        o->put(c.vm.key(n), n, fn, kHidden);
    };
    const QString b = QStringLiteral("broadcastMessage");
    o->put(c.vm.key(b), b, c.vm.newNative(broadcastMessage), kHidden);
    copy("addListener", addListener);
    copy("removeListener", removeListener);
    const QString l = QStringLiteral("_listeners");
    o->put(c.vm.key(l), l, c.vm.newArray(), kHidden);
    return {};
}

} // namespace

void initializeBroadcaster(Vm& vm, Object* o) {
    const Value arg = o;
    Call c{vm, Value(), std::span<const Value>(&arg, 1), nullptr, false};
    initialize(c);
}

void broadcast(Vm& vm, Object* o, const QString& message, std::span<const Value> args) {
    std::vector<Value> all{Value(message)};
    all.insert(all.end(), args.begin(), args.end());
    vm.callMethod(o, QStringLiteral("broadcastMessage"), all);
}

void registerAsBroadcaster(Vm& vm, Object* global) {
    Object* proto = vm.newObject();
    FunctionObject* ctor = vm.defineClass(
        global, "AsBroadcaster", [](Call&) { return Value(); }, proto);
    vm.method(ctor, "initialize", initialize, kHidden);
    vm.method(ctor, "addListener", addListener, kHidden);
    vm.method(ctor, "removeListener", removeListener, kHidden);
    vm.method(ctor, "broadcastMessage", broadcastMessage, kHidden);
}

} // namespace swf::avm1
