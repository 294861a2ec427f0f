// Stage: the movie's stage as scripts see it.
//   Stage.width, Stage.height -> the movie's size in pixels (read only)
//   Stage.scaleMode -> "showAll"; it takes "exactFit", "noBorder", "noScale" or "showAll" in any
//   letter case and keeps its value for anything else
//   Stage.align = "br" -> "RB": the letters L, T, R and B found anywhere in the text, in that
//   order, each once; other letters are ignored
//   Stage.showMenu -> true, takes any value as a boolean
//   Stage.displayState -> "normal"; it takes "fullScreen" or "normal" in any letter case. The
//   preview's window does not change: the stage only says it is full screen, where a noScale
//   stage is the screen's size (kScreenWidth x kScreenHeight)
// Listeners (Stage.addListener) receive onResize when the stage's size changes, then
// onFullScreen(true or false) when the display state does.
#include "Builtins.h"

#include "../Vm.h"

namespace swf::avm1 {

namespace {

class StageObject : public Object {
public:
    using Object::Object;
    QString align;
    QString scaleMode = QStringLiteral("showAll");
    bool showMenu = true;
    bool fullScreen = false;
    bool screenSized() const { return fullScreen && scaleMode == QLatin1String("noScale"); }
};

StageObject* stage(Call& c) {
    return dynamic_cast<StageObject*>(c.self.object());
}

Value width(Call& c) {
    StageObject* s = stage(c);
    return s && s->screenSized() ? kScreenWidth : c.vm.stageWidth;
}

Value height(Call& c) {
    StageObject* s = stage(c);
    return s && s->screenSized() ? kScreenHeight : c.vm.stageHeight;
}

// Changes the stage by `change`, then tells the listeners what changed.
template <class F> void changeStage(Vm& vm, StageObject* s, F change) {
    const bool sized = s->screenSized();
    const bool full = s->fullScreen;
    change();
    if (sized != s->screenSized()) {
        broadcast(vm, s, QStringLiteral("onResize"), {});
    }
    if (full != s->fullScreen) {
        const Value state = s->fullScreen;
        broadcast(vm, s, QStringLiteral("onFullScreen"), std::span<const Value>(&state, 1));
    }
}

Value getAlign(Call& c) {
    StageObject* s = stage(c);
    return s ? Value(s->align) : Value();
}

Value setAlign(Call& c) {
    if (StageObject* s = stage(c)) {
        const QString v = c.vm.toString(c.arg(0)).toUpper();
        s->align.clear();
        for (QChar letter : {u'L', u'T', u'R', u'B'}) {
            if (v.contains(letter)) {
                s->align += letter;
            }
        }
    }
    return {};
}

Value getScaleMode(Call& c) {
    StageObject* s = stage(c);
    return s ? Value(s->scaleMode) : Value();
}

Value setScaleMode(Call& c) {
    if (StageObject* s = stage(c)) {
        const QString v = c.vm.toString(c.arg(0));
        for (const char* mode : {"exactFit", "noBorder", "noScale", "showAll"}) {
            if (v.compare(QLatin1String(mode), Qt::CaseInsensitive) == 0) {
                changeStage(c.vm, s, [&] { s->scaleMode = QString::fromLatin1(mode); });
            }
        }
    }
    return {};
}

Value getShowMenu(Call& c) {
    StageObject* s = stage(c);
    return s ? Value(s->showMenu) : Value();
}

Value setShowMenu(Call& c) {
    if (StageObject* s = stage(c)) {
        s->showMenu = c.vm.toBoolean(c.arg(0));
    }
    return {};
}

Value displayState(Call& c) {
    StageObject* s = stage(c);
    return s ? Value(s->fullScreen ? QStringLiteral("fullScreen") : QStringLiteral("normal"))
             : Value();
}

Value setDisplayState(Call& c) {
    StageObject* s = stage(c);
    const QString v = c.vm.toString(c.arg(0));
    for (const bool full : {true, false}) {
        if (s &&
            v.compare(QLatin1String(full ? "fullScreen" : "normal"), Qt::CaseInsensitive) == 0) {
            changeStage(c.vm, s, [&] { s->fullScreen = full; });
        }
    }
    return {};
}

// ASnative(666, 1) and (666, 2), scaleMode's getter and setter as bare functions: they act on
// the Stage the global object holds, whatever `this` is.
template <NativeFn fn> Value onPlayerStage(Call& c) {
    Call onStage{c.vm, c.vm.get(c.vm.global(), QStringLiteral("Stage")), c.args, c.callee,
                 c.constructing};
    return fn(onStage);
}

} // namespace

void registerStage(Vm& vm, Object* global) {
    Object* s = vm.make<StageObject>(vm.objectProto);
    vm.constant(global, "Stage", s, DontEnum);
    nativeProperty(vm, s, "align", getAlign, setAlign);
    nativeProperty(vm, s, "height", height, nullptr);
    nativeProperty(vm, s, "scaleMode", getScaleMode, setScaleMode);
    nativeProperty(vm, s, "showMenu", getShowMenu, setShowMenu);
    nativeProperty(vm, s, "width", width, nullptr);
    nativeProperty(vm, s, "displayState", displayState, setDisplayState,
                   DontEnum | DontDelete | Version7Up);
    initializeBroadcaster(vm, s);
    vm.natives[{666, 1}] = onPlayerStage<getScaleMode>;
    vm.natives[{666, 2}] = onPlayerStage<setScaleMode>;
}

} // namespace swf::avm1
