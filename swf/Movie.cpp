#include "Movie.h"

#include <algorithm>
#include <cstdint>

namespace swf {

bool ColorTransform::isIdentity() const {
    for (int i = 0; i < 4; ++i) {
        if (mul[i] != 256 || add[i] != 0) {
            return false;
        }
    }
    return true;
}

QColor ColorTransform::apply(QColor c) const {
    const int in[4] = {c.red(), c.green(), c.blue(), c.alpha()};
    int out[4];
    for (int i = 0; i < 4; ++i) {
        out[i] = std::clamp(((in[i] * mul[i]) >> 8) + add[i], 0, 255);
    }
    return QColor(out[0], out[1], out[2], out[3]);
}

ColorTransform ColorTransform::after(const ColorTransform& inner) const {
    // outer(inner(c)) = (c*mi/256 + ai)*mo/256 + ao, without the clamp between the two. The
    // terms are kept within what 32-bit products of them allow (the file's are 16-bit).
    ColorTransform r;
    for (int i = 0; i < 4; ++i) {
        const std::int64_t m = (std::int64_t(inner.mul[i]) * mul[i]) >> 8;
        const std::int64_t a = ((std::int64_t(inner.add[i]) * mul[i]) >> 8) + add[i];
        r.mul[i] = static_cast<int>(std::clamp<std::int64_t>(m, -65536, 65536));
        r.add[i] = static_cast<int>(std::clamp<std::int64_t>(a, -65536, 65536));
    }
    return r;
}

QColor Movie::backgroundAt(int frame) const {
    const int last = std::min(frame, static_cast<int>(root.frames.size()) - 1);
    for (int f = last; f >= 0; --f) {
        if (root.frames[f].background) {
            return *root.frames[f].background;
        }
    }
    return background;
}

} // namespace swf
