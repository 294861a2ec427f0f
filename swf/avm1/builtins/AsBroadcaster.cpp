// AsBroadcaster: the listener list that Key, Mouse, Stage and script objects share.
//   AsBroadcaster.initialize(o) -> o._listeners = [], o.addListener, o.removeListener and
//   o.broadcastMessage (all hidden from for..in and not deletable)
//   o.addListener(l) -> true (l moves to the end when it was already listening)
//   o.removeListener(l) -> true when l was listening, false otherwise
//   o.broadcastMessage("onX", a) -> calls l.onX(a) on each listener, on a copy of the list so
//   that a listener may remove itself; true when a listener was an object (or a value that
//   converts to one), undefined when none was: null and undefined entries do not count.
// The methods find the list through this._listeners, so a script may replace it. initialize
// copies AsBroadcaster's addListener and removeListener as they are now, and takes
// broadcastMessage from _global.ASnative(101, 12) as it is now: a movie that replaced ASnative
// gets what its replacement answers.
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
    bool any = false;
    for (const Value& l : elementsOf(c.vm, a)) {
        if (l.isUndefined() || l.isNull()) {
            continue;
        }
        any = true;
        c.vm.callMethod(l, name, rest);
    }
    return any ? Value(true) : Value();
}

// initialize(o): the methods are those AsBroadcaster holds now (a script may have replaced
// them). The player's own broadcasters get the native broadcastMessage at once; a script's
// object gets what ASnative(101, 12) answers when it is initialized.
void install(Vm& vm, Object* o, bool byScript) {
    Object* source = vm.get(vm.global(), QStringLiteral("AsBroadcaster")).object();
    auto copy = [&](const char* name, NativeFn fallback) {
        const QString n = QString::fromLatin1(name);
        Value fn = source ? vm.get(source, n) : Value();
        // A SWF 5 movie does not see the members, yet its broadcasters share them.
        if (Property* p = source && fn.isUndefined() ? source->own(vm.key(n)) : nullptr) {
            fn = p->value;
        }
        if (fn.isUndefined()) {
            fn = vm.newNative(fallback);
        }
        o->put(vm.key(n), n, fn, kHidden);
    };
    const QString b = QStringLiteral("broadcastMessage");
    Value broadcaster;
    if (byScript) {
        const Value id[] = {101, 12};
        broadcaster = vm.call(vm.get(vm.global(), QStringLiteral("ASnative")), Value(), id);
    } else {
        broadcaster = vm.newNative(broadcastMessage);
    }
    o->put(vm.key(b), b, broadcaster, kHidden);
    copy("addListener", addListener);
    copy("removeListener", removeListener);
    const QString l = QStringLiteral("_listeners");
    o->put(vm.key(l), l, vm.newArray(), kHidden);
}

Value initialize(Call& c) {
    if (Object* o = c.arg(0).object()) {
        install(c.vm, o, true);
    }
    return {};
}

} // namespace

void initializeBroadcaster(Vm& vm, Object* o) {
    install(vm, o, false);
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
    // The player writes initialize and the listener methods as script functions: each has a
    // prototype of its own, as every script function has. broadcastMessage is a plain native.
    using Entry = std::pair<const char*, NativeFn>;
    for (const auto& [name, fn] :
         {Entry{"initialize", initialize}, Entry{"addListener", addListener},
          Entry{"removeListener", removeListener}}) {
        FunctionObject* f = vm.method(ctor, name, fn, kHidden);
        Object* own = vm.newObject();
        own->put(vm.key(QStringLiteral("constructor")), QStringLiteral("constructor"), f,
                 DontEnum | DontDelete);
        f->put(vm.key(QStringLiteral("prototype")), QStringLiteral("prototype"), own,
               DontEnum | DontDelete);
    }
    vm.method(ctor, "broadcastMessage", broadcastMessage, kHidden);
}

} // namespace swf::avm1
