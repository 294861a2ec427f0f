#include "Filters.h"

#include <QPainter>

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

// Box blur of one plane, horizontally then vertically, each `passes` times.
// Invariant of each run: sum holds the plane's values in the window [i - full, i + full].
void boxBlur(std::vector<float>& plane, int w, int h, Box bx, Box by, int passes) {
    std::vector<float> line;
    auto run = [&line](int n, Box b, auto&& at) {
        line.resize(n);
        auto value = [&](int i) { return i >= 0 && i < n ? at(i) : 0.0f; };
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
// ends weighed by how much of them it covers. Capped so a forged value stays cheap.
Box box(double blur, double scale) {
    const double width = std::clamp(blur * scale, 0.0, 513.0);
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
        boxBlur(p, w, h, box(f.blurX, scale), box(f.blurY, scale), std::max(1, f.passes));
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

void shadow(QImage& image, const Filter& f, double scale) {
    const int w = image.width(), h = image.height();
    std::vector<float> alpha(std::size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = qAlpha(row[x]);
            alpha[std::size_t(y) * w + x] = float(f.inner ? 255 - a : a);
        }
    }
    boxBlur(alpha, w, h, box(f.blurX, scale), box(f.blurY, scale), std::max(1, f.passes));
    QImage shade(w, h, QImage::Format_ARGB32_Premultiplied);
    const QColor c = f.color;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(shade.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float v =
                std::clamp(alpha[std::size_t(y) * w + x] * float(f.strength), 0.0f, 255.0f) *
                c.alpha() / 255.0f;
            const int a = int(v + 0.5f);
            row[x] = qRgba(c.red() * a / 255, c.green() * a / 255, c.blue() * a / 255, a);
        }
    }
    const double dx = std::cos(f.angle) * f.distance * scale;
    const double dy = std::sin(f.angle) * f.distance * scale;
    const bool hideSource = f.knockout || !f.compositeSource;
    QImage result(w, h, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter p(&result);
    if (f.inner) {
        // Inside the object only: the shade atop the object.
        p.drawImage(0, 0, image);
        p.setCompositionMode(hideSource ? QPainter::CompositionMode_SourceIn
                                        : QPainter::CompositionMode_SourceAtop);
        p.drawImage(QPointF(dx, dy), shade);
    } else {
        p.drawImage(QPointF(dx, dy), shade);
        p.setCompositionMode(hideSource ? QPainter::CompositionMode_DestinationOut
                                        : QPainter::CompositionMode_SourceOver);
        p.drawImage(0, 0, image);
    }
    p.end();
    image = result;
}

// Bevel: the blurred alpha sampled a distance towards the light and away from it; where the
// difference is positive the highlight shows, where negative the shadow. An inner bevel shows
// inside the object, an outer one outside it, a full one on both sides.
void bevel(QImage& image, const Filter& f, double scale, bool onTop) {
    const int w = image.width(), h = image.height();
    std::vector<float> alpha(std::size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            alpha[std::size_t(y) * w + x] = float(qAlpha(row[x]));
        }
    }
    const std::vector<float> original = alpha;
    boxBlur(alpha, w, h, box(f.blurX, scale), box(f.blurY, scale), std::max(1, f.passes));
    const int dx = int(std::lround(std::cos(f.angle) * f.distance * scale));
    const int dy = int(std::lround(std::sin(f.angle) * f.distance * scale));
    auto sample = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h ? alpha[std::size_t(y) * w + x] : 0.0f;
    };
    QImage shade(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(shade.scanLine(y));
        for (int x = 0; x < w; ++x) {
            float v = (sample(x - dx, y - dy) - sample(x + dx, y + dy)) * float(f.strength);
            const float inside = original[std::size_t(y) * w + x] / 255.0f;
            const float mask = onTop ? 1.0f : f.inner ? inside : 1.0f - inside;
            v *= mask;
            const QColor& c = v > 0 ? f.highlight : f.color;
            // The strength saturates at full cover; the color's alpha then scales it.
            const int a = int(std::min(std::abs(v), 255.0f) * c.alpha() / 255.0f + 0.5f);
            row[x] = qRgba(c.red() * a / 255, c.green() * a / 255, c.blue() * a / 255, a);
        }
    }
    QImage result(w, h, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter p(&result);
    if (!f.knockout) {
        p.drawImage(0, 0, image);
    }
    p.drawImage(0, 0, shade);
    p.end();
    image = result;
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
            const long long cost = static_cast<long long>(layer.width()) * layer.height() *
                                   (f.type == FilterType::ColorMatrix ? 1 : std::max(1, f.passes));
            if (cost > *budget) {
                return;
            }
            *budget -= cost;
        }
        switch (f.type) {
        case FilterType::DropShadow:
        case FilterType::Glow:
            shadow(layer, f, scale);
            break;
        case FilterType::Blur:
            blurImage(layer, f, scale);
            break;
        case FilterType::Bevel:
            bevel(layer, f, scale, f.onTop);
            break;
        case FilterType::ColorMatrix:
            colorMatrix(layer, f.matrix);
            break;
        default:
            break;
        }
    }
}

} // namespace swf
