#pragma once

namespace swf::avm1 {

class Vm;
class Object;

// Fills the global object with the built-in functions and classes (Builtins.cpp).
void registerBuiltins(Vm& vm, Object* global);

// One function per class, each in its own file, called in this order by registerBuiltins.
void registerObject(Vm& vm, Object* global);
void registerFunction(Vm& vm, Object* global);
void registerGlobals(Vm& vm, Object* global);
void registerArray(Vm& vm, Object* global);
void registerString(Vm& vm, Object* global);
void registerNumber(Vm& vm, Object* global);
void registerBoolean(Vm& vm, Object* global);
void registerMath(Vm& vm, Object* global);
void registerDate(Vm& vm, Object* global);
void registerMovieClip(Vm& vm, Object* global);
void registerXml(Vm& vm, Object* global);
void registerLoadVars(Vm& vm, Object* global);
void registerTextFormat(Vm& vm, Object* global);
void registerKey(Vm& vm, Object* global);
void registerMouse(Vm& vm, Object* global);
void registerStage(Vm& vm, Object* global);
void registerColor(Vm& vm, Object* global);
void registerAsBroadcaster(Vm& vm, Object* global);
void registerSystem(Vm& vm, Object* global);
void registerSelection(Vm& vm, Object* global);

} // namespace swf::avm1
