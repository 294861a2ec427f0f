// Key: the key codes and the keyboard state, as the player's key events leave it.
//   Key.isDown(65) -> true while A is held; Key.getCode() -> the last key pressed or released
//   (0 before any), Key.getAscii() -> its character code (0 for keys without one)
//   Key.isToggled(20) -> whether caps lock was pressed an odd number of times (so 144, num lock)
// Listeners (Key.addListener) hear onKeyDown and onKeyUp.
#include "Builtins.h"

#include "../Vm.h"

#include <set>

namespace swf::avm1 {

namespace {

class KeyObject : public Object {
public:
    using Object::Object;
    std::set<int> down, toggled;
    int code = 0, ascii = 0;
};

KeyObject* keyOf(Vm& vm) {
    return dynamic_cast<KeyObject*>(vm.get(vm.global(), QStringLiteral("Key")).object());
}

KeyObject* keySelf(Call& c) {
    return dynamic_cast<KeyObject*>(c.self.object());
}

Value isDown(Call& c) {
    KeyObject* k = keySelf(c);
    return k ? Value(k->down.count(c.vm.toInt32(c.arg(0))) > 0) : Value();
}

Value isToggled(Call& c) {
    KeyObject* k = keySelf(c);
    return k ? Value(k->toggled.count(c.vm.toInt32(c.arg(0))) > 0) : Value();
}

} // namespace

std::vector<int> keysDown(Vm& vm) {
    KeyObject* k = keyOf(vm);
    return k ? std::vector<int>(k->down.begin(), k->down.end()) : std::vector<int>();
}

void setKeyState(Vm& vm, int code, int ascii, bool down) {
    KeyObject* k = keyOf(vm);
    if (!k) {
        return;
    }
    k->code = code;
    k->ascii = ascii;
    if (down) {
        // A held key repeats its press; only the first toggles.
        if (k->down.insert(code).second && !k->toggled.erase(code)) {
            k->toggled.insert(code);
        }
    } else {
        k->down.erase(code);
    }
}

void registerKey(Vm& vm, Object* global) {
    Object* key = vm.make<KeyObject>(vm.objectProto);
    vm.constant(global, "Key", key, DontEnum);
    static const struct {
        const char* name;
        int code;
    } kCodes[] = {
        {"ALT", 18},    {"BACKSPACE", 8}, {"CAPSLOCK", 20}, {"CONTROL", 17}, {"DELETEKEY", 46},
        {"DOWN", 40},   {"END", 35},      {"ENTER", 13},    {"ESCAPE", 27},  {"HOME", 36},
        {"INSERT", 45}, {"LEFT", 37},     {"PGDN", 34},     {"PGUP", 33},    {"RIGHT", 39},
        {"SHIFT", 16},  {"SPACE", 32},    {"TAB", 9},       {"UP", 38},
    };
    for (const auto& k : kCodes) {
        vm.constant(key, k.name, k.code);
    }
    vm.method(key, "isDown", isDown, kConstant);
    vm.method(key, "isToggled", isToggled, kConstant);
    vm.method(
        key, "getCode",
        [](Call& c) {
            KeyObject* k = keySelf(c);
            return k ? Value(k->code) : Value();
        },
        kConstant);
    vm.method(
        key, "getAscii",
        [](Call& c) {
            KeyObject* k = keySelf(c);
            return k ? Value(k->ascii) : Value();
        },
        kConstant);
    vm.method(
        key, "isAccessible", [](Call&) { return Value(false); }, kConstant);
    initializeBroadcaster(vm, key);
    makeConstant(key);
}

} // namespace swf::avm1
