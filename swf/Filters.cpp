#include "Filters.h"

#include <algorithm>
#include <cmath>

namespace swf {

namespace {

// A box `width` pixels wide centred on each pixel: the pixels within `full` of it count whole,
// the two just beyond count `edge` each (a width of 2 weighs 1/4, 1/2, 1/4).
struct Box {
    int full = 0;
    float edge = 0;
    float width = 1;
    int reach() const { return edge > 0 ? full + 1 : full; }
};

// Box blur of one plane, horizontally then vertically, each `passes` times; beyond the plane's
// edges every value is `outside`.
// Invariant of each run: sum holds the plane's values in the window [i - full, i + full].
void boxBlur(std::vector<float>& plane, int w, int h, Box bx, Box by, int passes,
             float outside = 0) {
    std::vector<float> line;
    auto run = [&line, outside](int n, Box b, auto&& at) {
        line.resize(n);
        auto value = [&](int i) { return i >= 0 && i < n ? at(i) : outside; };
        float sum = 0;
        for (int i = -b.full; i <= b.full; ++i) {
            sum += value(i);
        }
        for (int i = 0; i < n; ++i) {
            const float edges =
                b.edge > 0 ? b.edge * (value(i - b.full - 1) + value(i + b.full + 1)) : 0.0f;
            line[i] = (sum + edges) / b.width;
            sum += value(i + b.full + 1) - value(i - b.full);
        }
        for (int i = 0; i < n; ++i) {
            at(i) = line[i];
        }
    };
    for (int pass = 0; pass < passes; ++pass) {
        if (bx.reach() > 0) {
            for (int y = 0; y < h; ++y) {
                float* row = plane.data() + std::size_t(y) * w;
                run(w, bx, [row](int i) -> float& { return row[i]; });
            }
        }
        if (by.reach() > 0) {
            for (int x = 0; x < w; ++x) {
                run(h, by,
                    [&plane, x, w](int i) -> float& { return plane[std::size_t(i) * w + x]; });
            }
        }
    }
}

// Flash's blur of B pixels averages a box B pixels wide, the pixels it half covers at its two
// ends weighed by how much of them it covers. B runs from 0 to 255 (a blur of 1 or less copies
// the picture as it is); scaled, it is capped so a forged value stays cheap.
Box box(double blur, double scale) {
    const double width = std::clamp(std::clamp(blur, 0.0, 255.0) * scale, 0.0, 513.0);
    if (width <= 1) {
        return {};
    }
    const double half = width / 2 - 0.5; // reach of the whole pixels' centres
    const int full = int(std::floor(half));
    return {full, float(half - full), float(width)};
}

void blurImage(QImage& image, const Filter& f, double scale) {
    const int w = image.width(), h = image.height();
    std::vector<float> planes[4];
    for (auto& p : planes) {
        p.resize(std::size_t(w) * h);
    }
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(y) * w + x;
            planes[0][i] = qRed(row[x]);
            planes[1][i] = qGreen(row[x]);
            planes[2][i] = qBlue(row[x]);
            planes[3][i] = qAlpha(row[x]);
        }
    }
    for (auto& p : planes) {
        boxBlur(p, w, h, box(f.blurX, scale), box(f.blurY, scale), f.passes);
    }
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(y) * w + x;
            const int a = std::clamp(int(planes[3][i] + 0.5f), 0, 255);
            auto c = [&](int k) { return std::clamp(int(planes[k][i] + 0.5f), 0, a); };
            row[x] = qRgba(c(0), c(1), c(2), a);
        }
    }
}

void colorMatrix(QImage& image, const float* m) {
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(row[x]);
            float in[4] = {0, 0, 0, float(a)};
            if (a > 0) {
                in[0] = qRed(row[x]) * 255.0f / a;
                in[1] = qGreen(row[x]) * 255.0f / a;
                in[2] = qBlue(row[x]) * 255.0f / a;
            }
            int out[4];
            for (int k = 0; k < 4; ++k) {
                const float* r = m + 5 * k;
                // The matrix comes from the file as it stands: any float, infinities and NaN
                // included. Clamped while still a float (NaN to 0), so the conversion is defined.
                const float v = r[0] * in[0] + r[1] * in[1] + r[2] * in[2] + r[3] * in[3] + r[4];
                out[k] = v > 0 ? (v < 255 ? int(v + 0.5f) : 255) : 0;
            }
            row[x] =
                qRgba(out[0] * out[3] / 255, out[1] * out[3] / 255, out[2] * out[3] / 255, out[3]);
        }
    }
}

// The filter's shade, pixel by pixel, and how it meets the object (see Filters.h).
enum class Placement { Inner, Outer, Full };

Placement placementOf(const Filter& f) {
    const bool bevelLike = f.type == FilterType::Bevel || f.type == FilterType::GradientBevel ||
                           f.type == FilterType::GradientGlow;
    if (bevelLike && f.onTop) {
        return Placement::Full;
    }
    return f.inner ? Placement::Inner : Placement::Outer;
}

// The gradient of a gradient filter as 256 premultiplied entries: each entry between two stops
// interpolated in unpremultiplied RGBA, the first stop's color before it, the last's after it.
std::vector<QRgb> gradientTable(const std::vector<GradientStop>& stops) {
    std::vector<QRgb> table(256, 0);
    if (stops.empty()) {
        return table;
    }
    for (int i = 0; i < 256; ++i) {
        std::size_t k = 0; // the last stop at or before i
        while (k + 1 < stops.size() && stops[k + 1].ratio <= i) {
            ++k;
        }
        const GradientStop& a = stops[k];
        QColor c = a.color;
        if (i >= a.ratio && k + 1 < stops.size() && stops[k + 1].ratio > a.ratio) {
            const GradientStop& b = stops[k + 1];
            const double t = double(i - a.ratio) / (b.ratio - a.ratio);
            auto mix = [t](int p, int q) { return int(std::lround(p + (q - p) * t)); };
            c = QColor(mix(a.color.red(), b.color.red()), mix(a.color.green(), b.color.green()),
                       mix(a.color.blue(), b.color.blue()), mix(a.color.alpha(), b.color.alpha()));
        }
        table[i] = qPremultiply(c.rgba());
    }
    return table;
}

// A color at its alpha times `cover` (0..1), premultiplied.
QRgb covered(const QColor& c, float cover) {
    const int a = int(std::clamp(cover, 0.0f, 1.0f) * c.alpha() + 0.5f);
    return qRgba(c.red() * a / 255, c.green() * a / 255, c.blue() * a / 255, a);
}

// The object's alpha, 0..1, blurred as the filter asks; its complement when `inverted` (then
// the world beyond the layer counts as outside the object, so as 1).
std::vector<float> blurredAlpha(const QImage& image, const Filter& f, double scale, bool inverted) {
    const int w = image.width(), h = image.height();
    std::vector<float> alpha(std::size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const float a = qAlpha(row[x]) / 255.0f;
            alpha[std::size_t(y) * w + x] = inverted ? 1 - a : a;
        }
    }
    boxBlur(alpha, w, h, box(f.blurX, scale), box(f.blurY, scale), f.passes,
            inverted ? 1.0f : 0.0f);
    return alpha;
}

// The offset along the filter's angle in whole layer pixels.
QPoint offsetOf(const Filter& f, double scale) {
    return {int(std::lround(std::cos(f.angle) * f.distance * scale)),
            int(std::lround(std::sin(f.angle) * f.distance * scale))};
}

// The shade of a drop shadow, glow or gradient glow.
QImage glowShade(const QImage& image, const Filter& f, double scale) {
    const int w = image.width(), h = image.height();
    const bool inner = f.inner;
    const std::vector<float> alpha = blurredAlpha(image, f, scale, inner);
    const QPoint d = f.type == FilterType::Glow ? QPoint() : offsetOf(f, scale);
    const bool gradient = f.type == FilterType::GradientGlow;
    const std::vector<QRgb> table = gradient ? gradientTable(f.gradient) : std::vector<QRgb>();
    const float strength = float(f.strength);
    QImage shade(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(shade.scanLine(y));
        const int sy = y - d.y();
        for (int x = 0; x < w; ++x) {
            const int sx = x - d.x();
            const float a = sx >= 0 && sy >= 0 && sx < w && sy < h ? alpha[std::size_t(sy) * w + sx]
                                                                   : (inner ? 1.0f : 0.0f);
            const float m = std::clamp(a * strength, 0.0f, 1.0f);
            row[x] = gradient ? table[int(m * 255 + 0.5f)] : covered(f.color, m);
        }
    }
    return shade;
}

// The shade of a bevel or gradient bevel.
QImage bevelShade(const QImage& image, const Filter& f, double scale) {
    const int w = image.width(), h = image.height();
    const std::vector<float> alpha = blurredAlpha(image, f, scale, false);
    const QPoint d = offsetOf(f, scale);
    auto sample = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h ? alpha[std::size_t(y) * w + x] : 0.0f;
    };
    const bool gradient = f.type == FilterType::GradientBevel;
    const std::vector<QRgb> table = gradient ? gradientTable(f.gradient) : std::vector<QRgb>();
    const float strength = float(f.strength);
    QImage shade(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(shade.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float u =
                std::clamp((sample(x + d.x(), y + d.y()) - sample(x - d.x(), y - d.y())) * strength,
                           -1.0f, 1.0f);
            if (gradient) {
                row[x] = table[int(127.5f + 127.5f * u + 0.5f)];
            } else {
                row[x] = u > 0 ? covered(f.color, u) : covered(f.highlight, -u);
            }
        }
    }
    return shade;
}

// The shade and the object combined (see Filters.h), into `image`.
void combine(QImage& image, const QImage& shade, const Filter& f) {
    const Placement place = placementOf(f);
    const bool hide = !f.compositeSource && !f.knockout &&
                      (f.type == FilterType::DropShadow || f.type == FilterType::Glow);
    auto scaled = [](QRgb c, int k) { // c times k / 255
        return qRgba(qRed(c) * k / 255, qGreen(c) * k / 255, qBlue(c) * k / 255,
                     qAlpha(c) * k / 255);
    };
    auto add = [](QRgb a, QRgb b) {
        return qRgba(std::min(qRed(a) + qRed(b), 255), std::min(qGreen(a) + qGreen(b), 255),
                     std::min(qBlue(a) + qBlue(b), 255), std::min(qAlpha(a) + qAlpha(b), 255));
    };
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const auto* sh = reinterpret_cast<const QRgb*>(shade.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb o = row[x], s = sh[x];
            const int oa = qAlpha(o), sa = qAlpha(s);
            QRgb r;
            if (f.knockout) {
                r = place == Placement::Inner   ? scaled(s, oa)
                    : place == Placement::Outer ? scaled(s, 255 - oa)
                                                : s;
            } else if (hide) {
                r = place == Placement::Inner ? scaled(s, oa) : s;
            } else if (place == Placement::Inner) {
                r = add(scaled(s, oa), scaled(o, 255 - sa));
            } else if (place == Placement::Outer) {
                r = add(o, scaled(s, 255 - oa));
            } else {
                r = add(s, scaled(o, 255 - sa));
            }
            row[x] = r;
        }
    }
}

// Convolution on the premultiplied channels (see Filters.h).
void convolve(QImage& image, const Filter& f) {
    const int w = image.width(), h = image.height();
    const int kx = f.kernelX, ky = f.kernelY;
    if (kx <= 0 || ky <= 0 || std::size_t(kx) * ky != f.kernel.size()) {
        return;
    }
    const QImage source = image.copy();
    const QRgb fallback = qPremultiply(f.color.rgba());
    // The file's floats as they stand: a zero, infinite or NaN divisor counts as 1, and every
    // sum is clamped while still a float (NaN to 0), so the conversion is defined.
    const float divisor = std::isfinite(f.divisor) && f.divisor != 0 ? f.divisor : 1.0f;
    const int cx = kx / 2, cy = ky / 2;
    auto toByte = [](float v, int limit) {
        return v > 0 ? (v < limit ? int(v + 0.5f) : limit) : 0;
    };
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (int j = 0; j < ky; ++j) {
                const int sy = y + j - cy;
                const auto* line =
                    reinterpret_cast<const QRgb*>(source.constScanLine(std::clamp(sy, 0, h - 1)));
                for (int i = 0; i < kx; ++i) {
                    const int sx = x + i - cx;
                    const bool beyond = sy < 0 || sy >= h || sx < 0 || sx >= w;
                    const QRgb c = beyond && !f.clamp ? fallback : line[std::clamp(sx, 0, w - 1)];
                    const float k = f.kernel[std::size_t(j) * kx + i];
                    sum[0] += k * qRed(c);
                    sum[1] += k * qGreen(c);
                    sum[2] += k * qBlue(c);
                    sum[3] += k * qAlpha(c);
                }
            }
            const int a = f.preserveAlpha ? qAlpha(row[x]) : toByte(sum[3] / divisor + f.bias, 255);
            row[x] =
                qRgba(toByte(sum[0] / divisor + f.bias, a), toByte(sum[1] / divisor + f.bias, a),
                      toByte(sum[2] / divisor + f.bias, a), a);
        }
    }
}

} // namespace

int filterReach(const std::vector<Filter>& filters, double scale) {
    int reach = 0;
    for (const Filter& f : filters) {
        if (f.type == FilterType::ColorMatrix) {
            // Transparent pixels come out with the alpha row's constant term.
            if (f.matrix[19] > 0) {
                return -1;
            }
            continue;
        }
        if (f.type == FilterType::Convolution) {
            // Transparent pixels gain alpha from the bias, or from the default color at edges.
            if (!f.preserveAlpha && (f.bias > 0 || (!f.clamp && f.color.alpha() > 0))) {
                return -1;
            }
            reach += std::max(f.kernelX, f.kernelY) / 2 + 1;
            continue;
        }
        const int blur = std::max(box(f.blurX, scale).reach(), box(f.blurY, scale).reach()) *
                         std::max(1, f.passes);
        const int offset =
            f.type == FilterType::Blur ? 0 : int(std::ceil(std::abs(f.distance) * scale));
        reach += blur + offset + 1;
    }
    return reach;
}

void applyFilters(QImage& layer, const std::vector<Filter>& filters, double scale,
                  long long* budget) {
    for (const Filter& f : filters) {
        if (budget) {
            const long long work = f.type == FilterType::ColorMatrix ? 1
                                   : f.type == FilterType::Convolution
                                       ? std::max<long long>(1, f.kernel.size())
                                       : std::max(1, f.passes);
            const long long cost = static_cast<long long>(layer.width()) * layer.height() * work;
            if (cost > *budget) {
                return;
            }
            *budget -= cost;
        }
        switch (f.type) {
        case FilterType::DropShadow:
        case FilterType::Glow:
        case FilterType::GradientGlow:
            combine(layer, glowShade(layer, f, scale), f);
            break;
        case FilterType::Bevel:
        case FilterType::GradientBevel:
            combine(layer, bevelShade(layer, f, scale), f);
            break;
        case FilterType::Blur:
            blurImage(layer, f, scale);
            break;
        case FilterType::ColorMatrix:
            colorMatrix(layer, f.matrix);
            break;
        case FilterType::Convolution:
            convolve(layer, f);
            break;
        }
    }
}

} // namespace swf
