#include "Blend.h"

#include <algorithm>

namespace swf {

namespace {

// x / 255 rounded, for 0 <= x <= 255 * 255 * 3.
inline int div255(int x) {
    return (x + 127) / 255;
}

// The separable modes' term Sa Da B(s, d) in 255 * 255 units (as s * d is), from premultiplied
// s and d and their alphas.
inline int separable(BlendMode mode, int s, int sa, int d, int da) {
    switch (mode) {
    case BlendMode::Multiply:
        return s * d;
    case BlendMode::Screen:
        return s * da + d * sa - s * d;
    case BlendMode::Lighten:
        return std::max(s * da, d * sa);
    case BlendMode::Darken:
        return std::min(s * da, d * sa);
    case BlendMode::Difference:
        return std::abs(s * da - d * sa);
    case BlendMode::Overlay:
        return 2 * d <= da ? 2 * s * d : sa * da - 2 * (da - d) * (sa - s);
    case BlendMode::HardLight:
        return 2 * s <= sa ? 2 * s * d : sa * da - 2 * (da - d) * (sa - s);
    default:
        return s * da; // not reached: B = s, as normal
    }
}

} // namespace

QRgb blendPixel(QRgb source, QRgb backdrop, BlendMode mode) {
    const int sa = qAlpha(source), da = qAlpha(backdrop);
    const int s[3] = {qRed(source), qGreen(source), qBlue(source)};
    const int d[3] = {qRed(backdrop), qGreen(backdrop), qBlue(backdrop)};
    int r[3];
    int ra = sa + da - div255(sa * da);
    switch (mode) {
    case BlendMode::Multiply:
    case BlendMode::Screen:
    case BlendMode::Lighten:
    case BlendMode::Darken:
    case BlendMode::Difference:
    case BlendMode::Overlay:
    case BlendMode::HardLight:
        for (int k = 0; k < 3; ++k) {
            r[k] =
                div255(s[k] * (255 - da) + d[k] * (255 - sa) + separable(mode, s[k], sa, d[k], da));
        }
        break;
    case BlendMode::Add:
        for (int k = 0; k < 3; ++k) {
            r[k] = std::min(s[k] + d[k], 255);
        }
        ra = std::min(sa + da, 255);
        break;
    case BlendMode::Subtract:
        for (int k = 0; k < 3; ++k) {
            r[k] = std::max(d[k] - s[k], 0);
        }
        break;
    case BlendMode::Invert:
        for (int k = 0; k < 3; ++k) {
            r[k] = sa + d[k] - 2 * div255(sa * d[k]);
        }
        break;
    case BlendMode::Alpha:
        for (int k = 0; k < 3; ++k) {
            r[k] = div255(d[k] * sa);
        }
        ra = div255(da * sa);
        break;
    case BlendMode::Erase:
        for (int k = 0; k < 3; ++k) {
            r[k] = div255(d[k] * (255 - sa));
        }
        ra = div255(da * (255 - sa));
        break;
    default: // normal, layer and unknown numbers
        for (int k = 0; k < 3; ++k) {
            r[k] = std::min(s[k] + div255(d[k] * (255 - sa)), 255);
        }
        ra = std::min(sa + div255(da * (255 - sa)), 255);
        break;
    }
    // Rounding may leave a channel a level above its alpha; premultiplied it may not be.
    ra = std::clamp(ra, 0, 255);
    return qRgba(std::clamp(r[0], 0, ra), std::clamp(r[1], 0, ra), std::clamp(r[2], 0, ra), ra);
}

void blendInto(QImage& backdrop, QPoint at, const QImage& layer, BlendMode mode) {
    Q_ASSERT_X(backdrop.format() == QImage::Format_ARGB32_Premultiplied, "blendInto",
               "the backdrop must be premultiplied ARGB32");
    const QImage source = layer.format() == QImage::Format_ARGB32_Premultiplied
                              ? layer
                              : layer.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRect inside = backdrop.rect() & QRect(at, source.size());
    if (mode == BlendMode::Alpha) {
        for (int y = 0; y < backdrop.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(backdrop.scanLine(y));
            for (int x = 0; x < backdrop.width(); ++x) {
                if (!inside.contains(x, y)) {
                    row[x] = 0;
                }
            }
        }
    }
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(backdrop.scanLine(y));
        const auto* src = reinterpret_cast<const QRgb*>(source.constScanLine(y - at.y()));
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb s = src[x - at.x()];
            // A transparent source leaves the backdrop as it is in every mode but alpha.
            if (s == 0 && mode != BlendMode::Alpha) {
                continue;
            }
            row[x] = blendPixel(s, row[x], mode);
        }
    }
}

} // namespace swf
