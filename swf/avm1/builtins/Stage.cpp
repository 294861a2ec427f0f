// Stage: the movie's stage as scripts see it.
//   Stage.width, Stage.height -> the movie's size in pixels (read only)
//   Stage.scaleMode -> "showAll"; it takes "exactFit", "noBorder", "noScale" or "showAll" in any
//   letter case and keeps its value for anything else
//   Stage.align = "br" -> "RB": the letters L, T, R and B found anywhere in the text, in that
//   order, each once; other letters are ignored
//   Stage.showMenu -> true, takes any value as a boolean; Stage.displayState -> "normal" (the
//   preview never goes full screen, so "fullScreen" is refused)
// Listeners (Stage.addListener) receive onResize.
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
};

StageObject* stage(Call& c) {
    return dynamic_cast<StageObject*>(c.self.object());
}

Value width(Call& c) {
    return c.vm.stageWidth;
}

Value height(Call& c) {
    return c.vm.stageHeight;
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
                s->scaleMode = QString::fromLatin1(mode);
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

Value displayState(Call&) {
    return QStringLiteral("normal");
}

Value ignore(Call&) {
    return {};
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
    nativeProperty(vm, s, "displayState", displayState, ignore, DontEnum | DontDelete | Version8Up);
    initializeBroadcaster(vm, s);
}

} // namespace swf::avm1
