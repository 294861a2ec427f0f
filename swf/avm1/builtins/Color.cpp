// Color: the colour transform of a clip, as multipliers in percent (ra, ga, ba, aa) and
// offsets (rb, gb, bb, ab). Multipliers are held as the player holds them, in 256ths, so a
// value reads back truncated to that step: 10 -> 9.765625. Offsets are whole numbers.
//   new Color(clip) or new Color("path"): the target is found again at each call; with no clip
//   there, the methods answer undefined
//   setRGB(0x14283C) -> ra = ga = ba = 0 and rb, gb, bb = 0x14, 0x28, 0x3C (alpha kept)
//   getRGB() -> (rb << 16) | (gb << 8) | bb, as a signed 32-bit number (rb -1 -> -65536)
//   setTransform({ra: 50}) changes only the fields the object has; getTransform() answers a
//   fresh object with all eight
// The transform is the clip's own, the one it is drawn with: every Color object on one clip
// sees the same, and so does the clip's Transform. The alpha multiplier is the clip's _alpha.
#include "Builtins.h"

#include "../Clip.h"
#include "../Vm.h"

#include <cmath>

namespace swf::avm1 {

namespace {

class ColorObject : public Object {
public:
    using Object::Object;
    Value target;
    void mark(Marker& marker) override {
        Object::mark(marker);
        marker.mark(target);
    }
};

// The clip a Color object colours, with its placement read; null clip when there is none.
struct Target {
    Clip* clip = nullptr;
    Clip::Placement placement;
    void commit() { clip->setPlacement(placement); }
};

Target target(Call& c) {
    Target t;
    auto* color = dynamic_cast<ColorObject*>(c.self.object());
    if (!color) {
        return t;
    }
    const Value& v = color->target;
    Clip* clip = nullptr;
    if (v.object() && v.object()->isClip) {
        clip = static_cast<Clip*>(v.object())->live();
    } else if (!v.isNullish()) {
        clip = clipAtPath(c.vm, c.vm.toString(v));
    }
    if (clip && !clip->removed() && clip->placement(t.placement)) {
        t.clip = clip;
    }
    return t;
}

int multiplier(Vm& vm, const Value& percent) {
    return toInt32(vm.toNumber(percent) * 256 / 100);
}

Value construct(Call& c) {
    auto* color = c.vm.make<ColorObject>(c.vm.get(c.callee, QStringLiteral("prototype")).object());
    markConstructed(c.vm, color, c.callee);
    color->target = c.arg(0);
    return color;
}

Value setRgb(Call& c) {
    Target t = target(c);
    if (!t.clip) {
        return {};
    }
    const std::int32_t rgb = c.vm.toInt32(c.arg(0));
    for (int i = 0; i < 3; ++i) {
        t.placement.mul[i] = 0;
        t.placement.add[i] = (rgb >> (16 - 8 * i)) & 0xFF;
    }
    t.commit();
    return {};
}

Value getRgb(Call& c) {
    Target t = target(c);
    if (!t.clip) {
        return {};
    }
    const auto* a = t.placement.add;
    return static_cast<double>(static_cast<std::int32_t>((static_cast<std::uint32_t>(a[0]) << 16) |
                                                         (static_cast<std::uint32_t>(a[1]) << 8) |
                                                         static_cast<std::uint32_t>(a[2])));
}

constexpr const char* kMul[] = {"ra", "ga", "ba", "aa"};
constexpr const char* kAdd[] = {"rb", "gb", "bb", "ab"};

Value setTransform(Call& c) {
    Target t = target(c);
    Object* in = c.arg(0).object();
    if (!t.clip || !in) {
        return {};
    }
    for (int i = 0; i < 4; ++i) {
        const QString m = QString::fromLatin1(kMul[i]);
        if (c.vm.has(in, m)) {
            const Value v = c.vm.get(in, m);
            if (i < 3) {
                t.placement.mul[i] = multiplier(c.vm, v);
            } else {
                t.commit();
                t.clip->setProperty(c.vm, ClipProperty::Alpha, c.vm.toNumber(v));
                t.clip->placement(t.placement);
            }
        }
        const QString a = QString::fromLatin1(kAdd[i]);
        if (c.vm.has(in, a)) {
            t.placement.add[i] = c.vm.toInt32(c.vm.get(in, a));
        }
    }
    t.commit();
    return {};
}

Value getTransform(Call& c) {
    Target t = target(c);
    if (!t.clip) {
        return {};
    }
    Object* out = c.vm.newObject();
    for (int i = 0; i < 4; ++i) {
        const double percent = i < 3 ? t.placement.mul[i] * 100.0 / 256
                                     : c.vm.toNumber(t.clip->property(c.vm, ClipProperty::Alpha));
        c.vm.set(out, QString::fromLatin1(kMul[i]), percent);
        c.vm.set(out, QString::fromLatin1(kAdd[i]), t.placement.add[i]);
    }
    return out;
}

} // namespace

void registerColor(Vm& vm, Object* global) {
    Object* proto = vm.newObject();
    FunctionObject* ctor = vm.defineClass(global, "Color", construct, proto);
    ctor->makesOwnObject = true;
    vm.method(proto, "setRGB", setRgb);
    vm.method(proto, "getRGB", getRgb);
    vm.method(proto, "setTransform", setTransform);
    vm.method(proto, "getTransform", getTransform);
}

} // namespace swf::avm1
