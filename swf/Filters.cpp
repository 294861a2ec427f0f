#include "Filters.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace swf {

namespace {

// Box blur of one plane, horizontally then vertically, each `passes` times.
// Invariant of each run: sum holds the plane's values in the window of 2r+1 around i.
void boxBlur(std::vector<float>& plane, int w, int h, int rx, int ry, int passes) {
    std::vector<float> line;
    for (int pass = 0; pass < passes; ++pass) {
        if (rx > 0) {
            line.resize(w);
            for (int y = 0; y < h; ++y) {
                float* row = plane.data() + std::size_t(y) * w;
                float sum = 0;
                for (int i = -rx; i <= rx; ++i) {
                    sum += (i >= 0 && i < w) ? row[i] : 0;
                }
                for (int x = 0; x < w; ++x) {
                    line[x] = sum / float(2 * rx + 1);
                    const int out = x - rx, in = x + rx + 1;
                    sum += (in < w ? row[in] : 0) - (out >= 0 ? row[out] : 0);
                }
                std::copy(line.begin(), line.end(), row);
            }
        }
        if (ry > 0) {
            line.resize(h);
            for (int x = 0; x < w; ++x) {
                auto at = [&](int y) -> float& { return plane[std::size_t(y) * w + x]; };
                float sum = 0;
                for (int i = -ry; i <= ry; ++i) {
                    sum += (i >= 0 && i < h) ? at(i) : 0;
                }
                for (int y = 0; y < h; ++y) {
                    line[y] = sum / float(2 * ry + 1);
                    const int out = y - ry, in = y + ry + 1;
                    sum += (in < h ? at(in) : 0) - (out >= 0 ? at(out) : 0);
                }
                for (int y = 0; y < h; ++y) {
                    at(y) = line[y];
                }
            }
        }
    }
}

int radius(double blur, double scale) {
    // Flash's blur of B pixels is a box B pixels wide; capped so a forged value stays cheap.
    return std::clamp(int(std::lround(blur * scale / 2)), 0, 256);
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
        boxBlur(p, w, h, radius(f.blurX, scale), radius(f.blurY, scale), std::max(1, f.passes));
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
                out[k] = std::clamp(
                    int(r[0] * in[0] + r[1] * in[1] + r[2] * in[2] + r[3] * in[3] + r[4] + 0.5f), 0,
                    255);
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
    boxBlur(alpha, w, h, radius(f.blurX, scale), radius(f.blurY, scale), std::max(1, f.passes));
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
    boxBlur(alpha, w, h, radius(f.blurX, scale), radius(f.blurY, scale), std::max(1, f.passes));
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
            const int a = std::clamp(int(std::abs(v) * c.alpha() / 255.0f + 0.5f), 0, 255);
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

void applyFilters(QImage& layer, const std::vector<Filter>& filters, double scale) {
    for (const Filter& f : filters) {
        switch (f.type) {
        case 0:
        case 2:
            shadow(layer, f, scale);
            break;
        case 1:
            blurImage(layer, f, scale);
            break;
        case 3:
            bevel(layer, f, scale, f.onTop);
            break;
        case 6:
            colorMatrix(layer, f.matrix);
            break;
        default:
            break;
        }
    }
}

} // namespace swf
