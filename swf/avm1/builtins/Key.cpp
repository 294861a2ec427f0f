// Key: the key codes and the keyboard state. The player takes no keyboard input while it plays
// a preview, so no key is ever down: isDown and isToggled answer false, getCode and getAscii
// the 0 of "no key yet". Listeners (Key.addListener) are kept, for onKeyDown and onKeyUp.
#include "Builtins.h"

#include "../Vm.h"

namespace swf::avm1 {

void registerKey(Vm& vm, Object* global) {
    Object* key = vm.newObject();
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
    vm.method(
        key, "isDown", [](Call&) { return Value(false); }, kConstant);
    vm.method(
        key, "isToggled", [](Call&) { return Value(false); }, kConstant);
    vm.method(
        key, "getCode", [](Call&) { return Value(0); }, kConstant);
    vm.method(
        key, "getAscii", [](Call&) { return Value(0); }, kConstant);
    vm.method(
        key, "isAccessible", [](Call&) { return Value(false); }, kConstant);
    initializeBroadcaster(vm, key);
    makeConstant(key);
}

} // namespace swf::avm1
