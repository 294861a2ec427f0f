#include "Renderer.h"

#include "Bitmaps.h"
#include "Filters.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QRadialGradient>

#include <cmath>

namespace swf {

namespace {

// Display lists, buttons and sprites may refer to one another in circles; drawing stops this
// many levels down.
constexpr int kMaxNesting = 32;

// How far up and left an aliased drawing moves so that pixel centres on edges fall on Flash's
// side (see render()); far less than a twip.
constexpr double kLowQualityShift = 1.0 / 64;

double deviceScale(const QTransform& t) {
    return std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21()));
}

double toLinear(double c) {
    c /= 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

int fromLinear(double c) {
    c = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    return std::clamp(qRound(c * 255.0), 0, 255);
}

// The gradient as Flash Player builds it: a table of 256 colors filled segment by segment in
// stop order. Each segment from ratio a to ratio b fills the entries from a (or after the last
// one filled) up to but not including b, interpolating over its own a..b. A segment whose two
// stops share a ratio still takes one entry, its first stop's color, so several stops at one
// ratio show as bands one entry wide; a ratio below its predecessor's fills nothing. The entries
// past the last filled take the last stop's color. The color transform applies to the stops
// before they are interpolated, in linear RGB where the fill asks.
QGradientStops gradientStops(const FillStyle& fill, const ColorTransform& cx) {
    QGradientStops out;
    if (fill.stops.empty()) {
        out.append({0.0, QColor(Qt::black)});
        return out;
    }
    std::vector<QColor> colors;
    for (const GradientStop& s : fill.stops) {
        colors.push_back(cx.apply(s.color));
    }
    const bool linear = fill.interpolation == Interpolation::LinearRgb;
    QColor table[256];
    int filled = -1; // invariant: table[0..filled] are set
    for (int i = 0; i < fill.stops.front().ratio; ++i) {
        table[++filled] = colors.front();
    }
    for (std::size_t k = 0; k + 1 < fill.stops.size(); ++k) {
        const int a = fill.stops[k].ratio, b = fill.stops[k + 1].ratio;
        const int last = std::min(b == a ? std::max(a, filled + 1) : b - 1, 255);
        for (int i = std::max(a, filled + 1); i <= last; ++i) {
            const double t = b > a ? double(i - a) / double(b - a) : 0.0;
            const QColor& x = colors[k];
            const QColor& y = colors[k + 1];
            auto mix = [&](int p, int q) {
                if (linear) {
                    return fromLinear(toLinear(p) + (toLinear(q) - toLinear(p)) * t);
                }
                return qRound(p + (q - p) * t);
            };
            table[i] =
                QColor(mix(x.red(), y.red()), mix(x.green(), y.green()), mix(x.blue(), y.blue()),
                       qRound(x.alpha() + (y.alpha() - x.alpha()) * t));
            filled = i;
        }
    }
    while (filled < 255) {
        table[++filled] = colors.back();
    }
    // Flash looks the table up without blending neighbours: entry i covers i/256..(i+1)/256.
    // Where neighbours are close, one stop at the entry's centre draws the same within a few
    // levels; where they jump, the entry's ends are stops too, so the step stays sharp. (Every
    // stop costs time each time the gradient is drawn.)
    auto far = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) > 16 || std::abs(a.green() - b.green()) > 16 ||
               std::abs(a.blue() - b.blue()) > 16 || std::abs(a.alpha() - b.alpha()) > 16;
    };
    for (int i = 0; i < 256; ++i) {
        const bool stepBefore = i > 0 && far(table[i - 1], table[i]);
        const bool stepAfter = i < 255 && far(table[i], table[i + 1]);
        if (stepBefore) {
            out.append({i / 256.0, table[i]});
        }
        if (!stepBefore && !stepAfter) {
            out.append({(i + 0.5) / 256.0, table[i]});
        }
        if (stepAfter) {
            out.append({(i + 1) / 256.0 - 1.0 / 4096, table[i]});
        }
    }
    return out;
}

QString stripHtml(const QString& html) {
    QString out;
    out.reserve(html.size());
    for (qsizetype i = 0; i < html.size(); ++i) {
        const QChar c = html[i];
        if (c == u'<') {
            const qsizetype end = html.indexOf(u'>', i);
            if (end < 0) {
                break;
            }
            const QString tag = html.mid(i + 1, end - i - 1).trimmed().toLower();
            if ((tag.startsWith(u"br") || tag == u"/p" || tag.startsWith(u"/li")) &&
                !out.endsWith(u'\n')) {
                out += u'\n';
            }
            i = end;
        } else if (c == u'&') {
            const qsizetype end = html.indexOf(u';', i);
            const QString entity = end > i ? html.mid(i + 1, end - i - 1) : QString();
            QString replacement;
            if (entity == u"amp") {
                replacement = u"&"_qs;
            } else if (entity == u"lt") {
                replacement = u"<"_qs;
            } else if (entity == u"gt") {
                replacement = u">"_qs;
            } else if (entity == u"quot") {
                replacement = u"\""_qs;
            } else if (entity == u"apos") {
                replacement = u"'"_qs;
            } else if (entity == u"nbsp") {
                replacement = u" "_qs;
            }
            if (!replacement.isEmpty()) {
                out += replacement;
                i = end;
            } else {
                out += c;
            }
        } else {
            out += c;
        }
    }
    while (out.endsWith(u'\n')) {
        out.chop(1);
    }
    return out;
}

// A transform that only scales alpha: drawn with the painter's opacity, the bitmap untouched.
bool alphaOnly(const ColorTransform& cx) {
    return cx.mul[0] == 256 && cx.mul[1] == 256 && cx.mul[2] == 256 && cx.add[0] == 0 &&
           cx.add[1] == 0 && cx.add[2] == 0 && cx.add[3] == 0 && cx.mul[3] >= 0;
}

QImage applyToImage(const QImage& source, const ColorTransform& cx) {
    QImage out = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb px = row[x];
            const int a = qAlpha(px);
            // Unpremultiplied channels, transformed and clamped, premultiplied again.
            int c[4] = {0, 0, 0, a};
            if (a > 0) {
                c[0] = qRed(px) * 255 / a;
                c[1] = qGreen(px) * 255 / a;
                c[2] = qBlue(px) * 255 / a;
            }
            for (int i = 0; i < 4; ++i) {
                c[i] = std::clamp(c[i] * cx.mul[i] / 256 + cx.add[i], 0, 255);
            }
            row[x] = qRgba(c[0] * c[3] / 255, c[1] * c[3] / 255, c[2] * c[3] / 255, c[3]);
        }
    }
    return out;
}

// Invert: white where the object covers, so difference inverts what is behind.
void whiten(QImage& layer) {
    for (int y = 0; y < layer.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(layer.scanLine(y));
        for (int x = 0; x < layer.width(); ++x) {
            const int a = qAlpha(row[x]);
            row[x] = qRgba(a, a, a, a);
        }
    }
}

// The QPainter mode for a PlaceObject3 blend mode, drawn through a layer of its own. Layer
// groups the object's children; alpha and erase act on the enclosing layer only. Normal,
// subtract and unknown modes draw straight, without a layer.
QPainter::CompositionMode compositionFor(BlendMode blend, bool inLayer, bool* layered) {
    *layered = true;
    switch (blend) {
    case BlendMode::Layer:
        return QPainter::CompositionMode_SourceOver;
    case BlendMode::Invert:
        return QPainter::CompositionMode_Difference; // with the layer made white
    case BlendMode::Alpha:
        if (inLayer) {
            return QPainter::CompositionMode_DestinationIn;
        }
        break;
    case BlendMode::Erase:
        if (inLayer) {
            return QPainter::CompositionMode_DestinationOut;
        }
        break;
    case BlendMode::Multiply:
        return QPainter::CompositionMode_Multiply;
    case BlendMode::Screen:
        return QPainter::CompositionMode_Screen;
    case BlendMode::Lighten:
        return QPainter::CompositionMode_Lighten;
    case BlendMode::Darken:
        return QPainter::CompositionMode_Darken;
    case BlendMode::Difference:
        return QPainter::CompositionMode_Difference;
    case BlendMode::Add:
        return QPainter::CompositionMode_Plus;
    case BlendMode::Overlay:
        return QPainter::CompositionMode_Overlay;
    case BlendMode::HardLight:
        return QPainter::CompositionMode_HardLight;
    default:
        break;
    }
    *layered = false;
    return QPainter::CompositionMode_SourceOver;
}

// The extent of a shape's paths and how far its lines reach past them.
void measure(const std::vector<ShapeLayer>& layers, const std::vector<LayerPaths>& paths,
             QRectF* extent, double* noScaleLine) {
    QRectF r;
    double reach = 0;
    for (std::size_t i = 0; i < paths.size() && i < layers.size(); ++i) {
        for (const auto& [style, path] : paths[i].fills) {
            r = r.united(path.controlPointRect());
        }
        for (const auto& [style, path] : paths[i].lines) {
            r = r.united(path.controlPointRect());
            const LineStyle& line = layers[i].lines[style - 1];
            // Square caps reach sqrt(2) half widths out; miter joins their limit's worth.
            const double factor =
                line.join == LineJoin::Miter ? std::max(1.5, line.miterLimit) : 1.5;
            if (line.noHScale || line.noVScale) {
                *noScaleLine = std::max(*noScaleLine, line.width * factor);
            }
            reach = std::max(reach, line.width * factor / 2);
        }
    }
    *extent = r.adjusted(-reach, -reach, reach, reach);
}

} // namespace

Renderer::Renderer(std::shared_ptr<const Movie> movie) : movie_(std::move(movie)) {}

Renderer::~Renderer() = default;

const Renderer::CachedShape* Renderer::shape(std::uint16_t id) {
    auto it = shapes_.find(id);
    if (it != shapes_.end()) {
        return &it->second;
    }
    auto def = movie_->shapes.find(id);
    if (def == movie_->shapes.end()) {
        return nullptr;
    }
    CachedShape& c = shapes_[id];
    c.layers = &def->second->layers;
    c.nonZero = def->second->nonZero;
    c.paths = buildPaths(def->second->layers, c.nonZero);
    measure(*c.layers, c.paths, &c.extent, &c.noScaleLine);
    ++shapesConverted_;
    return &c;
}

const Renderer::CachedShape* Renderer::morph(std::uint16_t id, int ratio) {
    const auto k = std::make_pair(id, ratio);
    auto it = morphs_.find(k);
    if (it != morphs_.end()) {
        return &it->second;
    }
    auto def = movie_->morphs.find(id);
    if (def == movie_->morphs.end()) {
        return nullptr;
    }
    // A tween visits each ratio once or twice; a bounded cache keeps a long movie from growing.
    if (morphs_.size() > 4096) {
        morphs_.clear();
    }
    CachedShape& c = morphs_[k];
    c.ownLayers.push_back(morphLayer(*def->second, ratio / 65535.0));
    c.layers = &c.ownLayers;
    c.paths = buildPaths(c.ownLayers, false);
    measure(*c.layers, c.paths, &c.extent, &c.noScaleLine);
    ++shapesConverted_;
    return &c;
}

const QPainterPath& Renderer::glyph(std::uint16_t fontId, int index) {
    const auto k = std::make_pair(fontId, index);
    auto it = glyphs_.find(k);
    if (it != glyphs_.end()) {
        return it->second;
    }
    QPainterPath path;
    auto font = movie_->fonts.find(fontId);
    if (font != movie_->fonts.end() && index >= 0 &&
        index < static_cast<int>(font->second->glyphs.size())) {
        for (const LayerPaths& layer :
             buildPaths(font->second->glyphs[index].shape.layers, false)) {
            for (const auto& [style, p] : layer.fills) {
                path.addPath(p);
            }
        }
        path.setFillRule(Qt::OddEvenFill);
    }
    return glyphs_[k] = path;
}

const QImage* Renderer::bitmap(std::uint16_t id) {
    auto it = bitmaps_.find(id);
    if (it != bitmaps_.end()) {
        return it->second.isNull() ? nullptr : &it->second;
    }
    auto def = movie_->bitmaps.find(id);
    if (def == movie_->bitmaps.end()) {
        return nullptr;
    }
    std::string error;
    QImage& image = bitmaps_[id] = decodeBitmap(*def->second, movie_->jpegTables, &error);
    return image.isNull() ? nullptr : &image;
}

QBrush Renderer::makeBrush(const FillStyle& fill, const ColorTransform& cx,
                           const QTransform& world) {
    switch (fill.kind) {
    case FillKind::Solid:
        return QBrush(cx.apply(fill.color));
    case FillKind::LinearGradient:
    case FillKind::RadialGradient:
    case FillKind::FocalGradient: {
        // Gradients live on a square from -16384 to 16384 twips mapped by their matrix.
        QGradient g;
        if (fill.kind == FillKind::LinearGradient) {
            g = QLinearGradient(-16384, 0, 16384, 0);
        } else {
            g = QRadialGradient(QPointF(0, 0), 16384, QPointF(fill.focal * 16384, 0));
        }
        // An unknown spread pads.
        g.setSpread(fill.spread == Spread::Reflect  ? QGradient::ReflectSpread
                    : fill.spread == Spread::Repeat ? QGradient::RepeatSpread
                                                    : QGradient::PadSpread);
        g.setStops(gradientStops(fill, cx));
        QBrush b(g);
        b.setTransform(fill.matrix * world);
        return b;
    }
    case FillKind::Bitmap: {
        const QImage* image = bitmap(fill.bitmapId);
        if (!image) {
            // Flash draws a missing bitmap's fill as nothing at all.
            return QBrush(Qt::NoBrush);
        }
        QBrush b(cx.isIdentity() || alphaOnly(cx) ? *image
                                                  : transformedBitmap(fill.bitmapId, *image, cx));
        b.setTransform(fill.matrix * world);
        return b;
    }
    }
    return QBrush(Qt::NoBrush);
}

const QImage& Renderer::transformedBitmap(std::uint16_t id, const QImage& image,
                                          const ColorTransform& cx) {
    std::vector<int> key{id};
    key.insert(key.end(), std::begin(cx.mul), std::end(cx.mul));
    key.insert(key.end(), std::begin(cx.add), std::end(cx.add));
    auto it = transformedBitmaps_.find(key);
    if (it != transformedBitmaps_.end()) {
        return it->second;
    }
    // A fade visits a few dozen transforms of one bitmap; the cache is bounded for long movies.
    if (transformedBitmaps_.size() > 64) {
        transformedBitmaps_.clear();
    }
    return transformedBitmaps_[key] = applyToImage(image, cx);
}

void Renderer::drawShape(QPainter& p, const CachedShape& shape, const QTransform& world,
                         const ColorTransform& cx) {
    if (p.device()) {
        // A shape wholly off the target or outside the clip is not drawn at all.
        const double grow = 2 + shape.noScaleLine * stageScale_ / 40;
        const QRectF bounds = world.mapRect(shape.extent).adjusted(-grow, -grow, grow, grow);
        if (!bounds.intersects(QRectF(0, 0, p.device()->width(), p.device()->height())) ||
            (p.hasClipping() && !bounds.intersects(p.clipBoundingRect()))) {
            return;
        }
    }
    const double scale = deviceScale(world);
    for (std::size_t i = 0; i < shape.paths.size(); ++i) {
        const ShapeLayer& layer = (*shape.layers)[i];
        const LayerPaths& paths = shape.paths[i];
        for (const auto& [style, path] : paths.fills) {
            const FillStyle& fill = layer.fills[style - 1];
            QBrush brush = makeBrush(fill, cx, world);
            if (brush.style() == Qt::NoBrush) {
                continue;
            }
            p.setRenderHint(QPainter::SmoothPixmapTransform,
                            quality_ == Quality::High &&
                                (fill.kind != FillKind::Bitmap || fill.smooth));
            if (fill.kind == FillKind::Bitmap && !cx.isIdentity() && alphaOnly(cx)) {
                const double opacity = p.opacity();
                p.setOpacity(opacity * std::min(1.0, cx.mul[3] / 256.0));
                p.fillPath(world.map(path), brush);
                p.setOpacity(opacity);
                continue;
            }
            p.fillPath(world.map(path), brush);
        }
        for (const auto& [style, path] : paths.lines) {
            const LineStyle& line = layer.lines[style - 1];
            // The pen is drawn in device space, so a non-uniform scale does not distort it;
            // no line is thinner than one device pixel.
            // The no-scale flags of LineStyle2 keep the width from following the object's
            // horizontal or vertical scale, or both (then only the stage's scale applies).
            double lineScale = scale;
            if (line.noHScale && line.noVScale) {
                lineScale = stageScale_ / 20;
            } else if (line.noHScale) {
                lineScale = std::hypot(world.m21(), world.m22());
            } else if (line.noVScale) {
                lineScale = std::hypot(world.m11(), world.m12());
            }
            const double width = std::max(1.0, line.width * lineScale);
            QBrush brush =
                line.hasFill ? makeBrush(line.fill, cx, world) : QBrush(cx.apply(line.color));
            QPen pen(brush, width);
            // Unknown caps and joins are round.
            pen.setCapStyle(line.startCap == LineCap::None     ? Qt::FlatCap
                            : line.startCap == LineCap::Square ? Qt::SquareCap
                                                               : Qt::RoundCap);
            pen.setJoinStyle(line.join == LineJoin::Bevel   ? Qt::BevelJoin
                             : line.join == LineJoin::Miter ? Qt::MiterJoin
                                                            : Qt::RoundJoin);
            if (line.join == LineJoin::Miter) {
                pen.setMiterLimit(line.miterLimit);
            }
            p.strokePath(world.map(path), pen);
        }
    }
}

template <class F> void Renderer::forEachGlyph(const Text& text, const QTransform& world, F&& f) {
    const QTransform base = text.matrix * world;
    std::uint16_t fontId = 0;
    int height = 0;
    QColor color = Qt::black;
    double x = 0, y = 0;
    for (const TextRecord& r : text.records) {
        if (r.hasFont) {
            fontId = r.fontId;
            height = r.height;
        }
        if (r.hasColor) {
            color = r.color;
        }
        x = r.x.value_or(x);
        y = r.y.value_or(y);
        auto font = movie_->fonts.find(fontId);
        const double units = font != movie_->fonts.end() ? font->second->unitsPerEm : 1024;
        const double scale = height / units;
        for (const TextGlyph& g : r.glyphs) {
            f(glyph(fontId, g.index), QTransform(scale, 0, 0, scale, x, y) * base, color);
            x += g.advance;
        }
    }
}

void Renderer::drawText(QPainter& p, const Text& text, const QTransform& world,
                        const ColorTransform& cx) {
    auto drawGlyphs = [&](QPainter& painter, const QTransform& base, const ColorTransform& c) {
        forEachGlyph(text, base,
                     [&](const QPainterPath& path, const QTransform& t, const QColor& color) {
                         if (!path.isEmpty()) {
                             painter.fillPath(t.map(path), c.apply(color));
                         }
                     });
    };
    auto bounds = [&](const QTransform& device) {
        QRectF area;
        forEachGlyph(text, device,
                     [&](const QPainterPath& path, const QTransform& t, const QColor&) {
                         if (!path.isEmpty()) {
                             area |= t.mapRect(path.controlPointRect());
                         }
                     });
        return area;
    };
    textImages_.draw(p, text, world, cx, drawGlyphs, bounds);
}

namespace {

// A white field with a one-pixel black border.
void drawEditTextBorder(QPainter& p, const EditText& e, const QTransform& world,
                        const ColorTransform& cx) {
    QPainterPath r;
    r.addRect(e.bounds);
    p.fillPath(world.map(r), cx.apply(Qt::white));
    // Flash draws the border one pixel wide through the pixel centres just inside the
    // field's left and top edges and just outside its right and bottom ones.
    QPen pen(cx.apply(Qt::black), 1);
    pen.setJoinStyle(Qt::MiterJoin);
    p.strokePath((world * QTransform::fromTranslate(0.5, 0.5)).map(r), pen);
}

// What an edit text is drawn with: the movie's glyphs of its font, or a device font when the
// movie has none for it.
struct TextFace {
    const Font* font = nullptr; // the movie's font, when it has glyphs and codes
    double scale = 1;           // font units -> twips
    QFont deviceFont;
    std::unique_ptr<QFontMetricsF> metrics; // of the device font
    double ascent = 0, lineHeight = 0;      // twips
};

TextFace faceFor(const EditText& e, const Movie& movie, bool aliased) {
    TextFace face;
    const double height = e.height;
    if (e.hasFont) {
        auto it = movie.fonts.find(e.fontId);
        if (it != movie.fonts.end() && !it->second->glyphs.empty() && !it->second->codes.empty()) {
            face.font = it->second.get();
        }
    }
    if (const Font* font = face.font) {
        face.scale = height / font->unitsPerEm;
        face.ascent =
            font->hasLayout && font->ascent > 0 ? font->ascent * face.scale : height * 0.8;
        const double descent =
            font->hasLayout && font->descent > 0 ? font->descent * face.scale : height * 0.2;
        face.lineHeight = face.ascent + descent + e.leading;
        return face;
    }
    // Flash Player on Windows draws _sans, _serif and _typewriter with Arial, Times New
    // Roman and Courier New; fontconfig maps those names to metric-compatible faces.
    QString family = QStringLiteral("Arial");
    if (e.hasFont) {
        auto it = movie.fonts.find(e.fontId);
        if (it != movie.fonts.end()) {
            const QString name = it->second->name;
            if (name == u"_serif") {
                family = QStringLiteral("Times New Roman");
            } else if (name == u"_typewriter") {
                family = QStringLiteral("Courier New");
            } else if (!name.startsWith(u'_') && !name.isEmpty()) {
                family = name;
            }
            face.deviceFont.setBold(it->second->bold);
            face.deviceFont.setItalic(it->second->italic);
        }
    }
    face.deviceFont.setFamily(family);
    face.deviceFont.setPixelSize(std::max(1, qRound(height)));
    if (aliased) {
        // Low quality leaves device text aliased too.
        face.deviceFont.setStyleStrategy(QFont::NoAntialias);
    }
    face.metrics = std::make_unique<QFontMetricsF>(face.deviceFont);
    face.ascent = face.metrics->ascent();
    face.lineHeight = face.metrics->ascent() + face.metrics->descent() + e.leading;
    return face;
}

// One character of an edit text and the glyph that draws it (-1: none, or the device font's).
struct TextItem {
    int glyph;
    QChar ch;
    double advance;
};

// An edit text's lines, each with its width (the sum of its advances).
struct TextLayout {
    std::vector<std::vector<TextItem>> lines{1};
    std::vector<double> widths{0};
};

// `glyphRight(index)` is the right edge of a glyph's outline, in font units.
template <class GlyphRight>
TextItem itemFor(QChar ch, const TextFace& face, double height, GlyphRight glyphRight) {
    TextItem item{-1, ch, 0};
    const Font* font = face.font;
    if (!font) {
        item.advance = face.metrics->horizontalAdvance(ch);
        return item;
    }
    for (std::size_t g = 0; g < font->codes.size(); ++g) {
        if (font->codes[g] == ch.unicode()) {
            item.glyph = static_cast<int>(g);
            break;
        }
    }
    if (item.glyph >= 0 && font->hasLayout) {
        item.advance = font->glyphs[item.glyph].advance * face.scale;
    } else if (item.glyph >= 0) {
        item.advance = glyphRight(item.glyph) * face.scale + height * 0.1;
    } else {
        item.advance = height * 0.3;
    }
    return item;
}

// Breaks an edit text into lines at its line breaks (in multiline or wrapping fields) and, in
// wrapping ones, where a line would pass `available` twips.
template <class GlyphRight>
TextLayout layOut(const QString& text, const EditText& e, const TextFace& face, double available,
                  GlyphRight glyphRight) {
    TextLayout layout;
    auto& lines = layout.lines;
    auto& widths = layout.widths;
    double lineWidth = 0;
    for (const QChar ch : text) {
        if (ch == u'\n') {
            if (!e.multiline && !e.wordWrap) {
                // A single-line field shows its line breaks as nothing.
                continue;
            }
            widths.back() = lineWidth;
            lines.emplace_back();
            widths.push_back(0);
            lineWidth = 0;
            continue;
        }
        const TextItem item = itemFor(ch, face, e.height, glyphRight);
        // A line breaks when a glyph's ink, not its advance, would pass the right edge.
        const double ink =
            face.font && item.glyph >= 0 ? glyphRight(item.glyph) * face.scale : item.advance;
        if (e.wordWrap && lineWidth + ink > available && !lines.back().empty()) {
            // Break after the last space of the line, or before this character.
            auto& current = lines.back();
            std::size_t cut = current.size();
            for (std::size_t k = current.size(); k > 0; --k) {
                if (current[k - 1].ch == u' ') {
                    cut = k;
                    break;
                }
            }
            std::vector<TextItem> carried(current.begin() + cut, current.end());
            current.resize(cut);
            double w = 0;
            for (const TextItem& it : current) {
                w += it.advance;
            }
            widths.back() = w;
            lines.push_back(std::move(carried));
            lineWidth = 0;
            for (const TextItem& it : lines.back()) {
                lineWidth += it.advance;
            }
            widths.push_back(0);
        }
        lines.back().push_back(item);
        lineWidth += item.advance;
    }
    widths.back() = lineWidth;
    return layout;
}

} // namespace

void Renderer::drawEditText(QPainter& p, const EditText& e, const QTransform& world,
                            const ColorTransform& cx) {
    if (e.border) {
        drawEditTextBorder(p, e, world, cx);
    }
    QString text = e.html ? stripHtml(e.initialText) : e.initialText;
    text.replace(u'\r', u'\n');
    if (text.isEmpty()) {
        return;
    }
    const QColor color = cx.apply(e.hasColor ? e.color : QColor(Qt::black));
    const TextFace face = faceFor(e, *movie_, quality_ == Quality::Low);
    // Flash keeps a 2-pixel gutter inside the field's bounds.
    constexpr double kGutter = 40;
    const double left = e.bounds.left() + kGutter + e.leftMargin;
    const double right = e.bounds.right() - kGutter - e.rightMargin;
    const TextLayout layout = layOut(text, e, face, right - left, [&](int index) {
        return glyph(e.fontId, index).boundingRect().right();
    });

    p.save();
    QPainterPath clip;
    clip.addRect(e.bounds);
    p.setClipPath(world.map(clip), Qt::IntersectClip);
    double baseline = e.bounds.top() + kGutter + face.ascent;
    for (std::size_t l = 0; l < layout.lines.size(); ++l) {
        double x = left + (l == 0 ? e.indent : 0);
        if (e.align == TextAlign::Right) {
            x = right - layout.widths[l];
        } else if (e.align == TextAlign::Center) {
            x = left + (right - left - layout.widths[l]) / 2;
        }
        if (face.font) {
            for (const TextItem& it : layout.lines[l]) {
                if (it.glyph >= 0) {
                    const QPainterPath& path = glyph(e.fontId, it.glyph);
                    const QTransform t =
                        QTransform(face.scale, 0, 0, face.scale, x, baseline) * world;
                    p.fillPath(t.map(path), color);
                }
                x += it.advance;
            }
        } else {
            QString s;
            for (const TextItem& it : layout.lines[l]) {
                s += it.ch;
            }
            p.save();
            p.setTransform(world);
            p.setFont(face.deviceFont);
            p.setPen(color);
            p.drawText(QPointF(x, baseline), s);
            p.restore();
        }
        baseline += face.lineHeight;
    }
    p.restore();
}

void Renderer::drawButton(QPainter& p, const Button& button, const QTransform& world,
                          const ColorTransform& cx, bool inLayer, ButtonState state) {
    std::vector<const ButtonRecord*> shown;
    for (const ButtonRecord& r : button.records) {
        if (state == ButtonState::Up ? r.up : state == ButtonState::Over ? r.over : r.down) {
            shown.push_back(&r);
        }
    }
    std::stable_sort(shown.begin(), shown.end(), [](const ButtonRecord* a, const ButtonRecord* b) {
        return a->depth < b->depth;
    });
    for (const ButtonRecord* r : shown) {
        drawObject(p, r->characterId, nullptr, 0, r->matrix * world, cx.after(r->cxform), inLayer);
    }
}

QPainterPath Renderer::maskPath(std::uint16_t id, const TimelineState* sprite, int ratio,
                                const QTransform& world, int depthLimit) {
    QPainterPath out;
    out.setFillRule(Qt::WindingFill);
    if (depthLimit > kMaxNesting) {
        return out;
    }
    auto addShape = [&](const CachedShape* s) {
        for (const LayerPaths& layer : s->paths) {
            for (const auto& [style, path] : layer.fills) {
                out = out.united(world.map(path));
            }
        }
    };
    if (sprite) {
        for (const auto& [depth, object] : sprite->displayList) {
            if (object.clipDepth > 0) {
                continue;
            }
            out = out.united(maskPath(object.characterId, object.sprite.get(), object.ratio,
                                      object.matrix * world, depthLimit + 1));
        }
    } else if (const CachedShape* s = shape(id)) {
        addShape(s);
    } else if (movie_->morphs.count(id)) {
        addShape(morph(id, ratio));
    } else if (auto t = movie_->texts.find(id); t != movie_->texts.end()) {
        forEachGlyph(*t->second, world,
                     [&](const QPainterPath& path, const QTransform& gt, const QColor&) {
                         out.addPath(gt.map(path));
                     });
    } else if (auto b = movie_->buttons.find(id); b != movie_->buttons.end()) {
        for (const ButtonRecord& r : b->second->records) {
            if (r.up) {
                out = out.united(
                    maskPath(r.characterId, nullptr, 0, r.matrix * world, depthLimit + 1));
            }
        }
    } else if (auto e = movie_->editTexts.find(id); e != movie_->editTexts.end()) {
        out.addRect(world.mapRect(e->second->bounds));
    }
    return out;
}

std::optional<QRectF> Renderer::deviceBounds(std::uint16_t id, const TimelineState* sprite,
                                             int ratio, const QTransform& world, int depth) {
    // Button chains can double at every level; past the budget the whole target is used.
    if (depth > kMaxNesting || --boundsBudget_ <= 0) {
        return std::nullopt;
    }
    auto fromShape = [&](const CachedShape* s) -> std::optional<QRectF> {
        // Lines are at least one pixel wide and anti-aliased edges spill a pixel.
        const double grow = 2 + s->noScaleLine * stageScale_ / 40;
        return world.mapRect(s->extent).adjusted(-grow, -grow, grow, grow);
    };
    QRectF out;
    if (sprite) {
        for (const auto& [depth2, object] : sprite->displayList) {
            if (object.clipDepth > 0) {
                continue; // a mask only narrows what the others draw
            }
            const auto b = deviceBounds(object.characterId, object.sprite.get(), object.ratio,
                                        object.matrix * world, depth + 1);
            if (!b) {
                return std::nullopt;
            }
            const int reach = filterReach(object.filters, stageScale_);
            if (reach < 0) {
                return std::nullopt;
            }
            out = out.united(b->adjusted(-reach, -reach, reach, reach));
        }
        return out;
    }
    if (movie_->sprites.count(id)) {
        return std::nullopt; // a sprite drawn without a playing state: not known here
    }
    if (const CachedShape* s = shape(id)) {
        return fromShape(s);
    }
    if (movie_->morphs.count(id)) {
        return fromShape(morph(id, ratio));
    }
    if (auto t = movie_->texts.find(id); t != movie_->texts.end()) {
        forEachGlyph(*t->second, world,
                     [&](const QPainterPath& path, const QTransform& gt, const QColor&) {
                         out = out.united(gt.mapRect(path.controlPointRect()));
                     });
        return out.adjusted(-2, -2, 2, 2);
    }
    if (auto e = movie_->editTexts.find(id); e != movie_->editTexts.end()) {
        // The text is clipped to the field; its border runs along the edge.
        return world.mapRect(e->second->bounds).adjusted(-2, -2, 2, 2);
    }
    if (auto b = movie_->buttons.find(id); b != movie_->buttons.end()) {
        // Every state's records: whichever state shows lies inside.
        for (const ButtonRecord& r : b->second->records) {
            const auto rb = deviceBounds(r.characterId, nullptr, 0, r.matrix * world, depth + 1);
            if (!rb) {
                return std::nullopt;
            }
            out = out.united(*rb);
        }
        return out;
    }
    if (const QImage* image = bitmap(id)) {
        return (QTransform::fromScale(20, 20) * world)
            .mapRect(QRectF(0, 0, image->width(), image->height()))
            .adjusted(-1, -1, 1, 1);
    }
    return out;
}

QRect Renderer::layerRect(const QPainter& p, const DisplayObject& object, const QTransform& world) {
    QRect target(0, 0, p.device()->width(), p.device()->height());
    if (p.hasClipping()) {
        target &= p.clipBoundingRect().toAlignedRect();
    }
    const int reach = filterReach(object.filters, stageScale_);
    // Content just outside the target still blurs into it; a little of it is enough.
    const int margin = std::clamp(reach, 0, 128);
    target.adjust(-margin, -margin, margin, margin);
    if (reach < 0) {
        return target;
    }
    boundsBudget_ = 20000;
    const auto bounds =
        deviceBounds(object.characterId, object.sprite.get(), object.ratio, world, 0);
    if (!bounds) {
        return target;
    }
    return target & bounds->adjusted(-reach, -reach, reach, reach).toAlignedRect();
}

void Renderer::drawObject(QPainter& p, std::uint16_t id, const TimelineState* sprite, int ratio,
                          const QTransform& world, const ColorTransform& cx, bool inLayer,
                          ButtonState buttonState) {
    if (nesting_ > kMaxNesting || drawBudget_ <= 0) {
        return;
    }
    ++nesting_;
    --drawBudget_;
    if (sprite) {
        drawList(p, sprite->displayList, world, cx, inLayer);
    } else if (const CachedShape* s = shape(id)) {
        drawShape(p, *s, world, cx);
    } else if (movie_->morphs.count(id)) {
        drawShape(p, *morph(id, ratio), world, cx);
    } else if (auto t = movie_->texts.find(id); t != movie_->texts.end()) {
        drawText(p, *t->second, world, cx);
    } else if (auto e = movie_->editTexts.find(id); e != movie_->editTexts.end()) {
        drawEditText(p, *e->second, world, cx);
    } else if (auto b = movie_->buttons.find(id); b != movie_->buttons.end()) {
        drawButton(p, *b->second, world, cx, inLayer, buttonState);
    } else if (const QImage* image = bitmap(id)) {
        // A bitmap placed directly is drawn at one pixel per 20 twips.
        p.save();
        p.setTransform(QTransform::fromScale(20, 20) * world);
        p.drawImage(QPointF(0, 0), *image);
        p.restore();
    }
    --nesting_;
}

// Draws an object through a layer of its own: filtered, then composited with `mode`.
void Renderer::drawLayered(QPainter& p, const DisplayObject& object, const QTransform& objectWorld,
                           const ColorTransform& objectCx, QPainter::CompositionMode mode) {
    // The layer covers only what the object and its filters can reach on the target.
    // Aliased, Flash Player places a filtered object's picture on the half-pixel grid
    // at or above and left of the object's position.
    QTransform placed = objectWorld;
    if (!object.filters.empty() && quality_ == Quality::Low) {
        auto down = [](double v) {
            return std::floor(2 * (v + kLowQualityShift) + 1e-6) / 2 - kLowQualityShift;
        };
        placed.setMatrix(placed.m11(), placed.m12(), 0, placed.m21(), placed.m22(), 0,
                         down(placed.dx()), down(placed.dy()), 1);
    }
    const QRect area = layerRect(p, object, placed);
    if (area.isEmpty()) {
        if (mode == QPainter::CompositionMode_DestinationIn) {
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            p.fillRect(QRect(0, 0, p.device()->width(), p.device()->height()), Qt::transparent);
        }
        return;
    }
    QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHints(p.renderHints());
        // A filtered object is drawn as it is and filtered; its color transform then
        // applies to the picture, the filters' shadows and glows included.
        drawObject(lp, object.characterId, object.sprite.get(), object.ratio,
                   placed * QTransform::fromTranslate(-area.x(), -area.y()),
                   object.filters.empty() ? objectCx : ColorTransform{}, true, object.buttonState);
    }
    if (!object.filters.empty()) {
        applyFilters(layer, object.filters, stageScale_, &filterBudget_);
        if (!objectCx.isIdentity()) {
            layer = applyToImage(layer, objectCx);
        }
    }
    if (object.blendMode == BlendMode::Invert) {
        whiten(layer);
    }
    p.setCompositionMode(mode);
    p.drawImage(area.topLeft(), layer);
    if (mode == QPainter::CompositionMode_DestinationIn) {
        // Alpha keeps what is behind only where the object is: clear the rest.
        p.setClipRegion(QRegion(0, 0, p.device()->width(), p.device()->height()) - QRegion(area),
                        Qt::IntersectClip);
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillRect(QRect(0, 0, p.device()->width(), p.device()->height()), Qt::transparent);
    }
}

void Renderer::drawList(QPainter& p, const std::map<int, DisplayObject>& list,
                        const QTransform& world, const ColorTransform& cx, bool inLayer) {
    struct Mask {
        int until;
        QPainterPath path;
    };
    std::vector<Mask> masks;
    for (const auto& [depth, object] : list) {
        std::erase_if(masks, [d = depth](const Mask& m) { return d > m.until; });
        const QTransform objectWorld = object.matrix * world;
        if (object.clipDepth > 0) {
            // A mask inside another mask's depths is itself clipped by it.
            QPainterPath path =
                maskPath(object.characterId, object.sprite.get(), object.ratio, objectWorld, 0);
            for (const Mask& outer : masks) {
                path = path.intersected(outer.path);
            }
            masks.push_back({object.clipDepth, path});
            continue;
        }
        const ColorTransform objectCx = cx.after(object.cxform);
        if ((object.blendMode == BlendMode::Alpha || object.blendMode == BlendMode::Erase) &&
            !inLayer) {
            // Alpha and erase with no enclosing layer: Flash Player draws nothing for them.
            continue;
        }
        bool layered = false;
        const QPainter::CompositionMode mode = compositionFor(object.blendMode, inLayer, &layered);
        p.save();
        for (const Mask& m : masks) {
            p.setClipPath(m.path, Qt::IntersectClip);
        }
        layered = layered || !object.filters.empty();
        if (layered && p.device()) {
            drawLayered(p, object, objectWorld, objectCx, mode);
        } else {
            drawObject(p, object.characterId, object.sprite.get(), object.ratio, objectWorld,
                       objectCx, inLayer, object.buttonState);
        }
        p.restore();
    }
}

void Renderer::render(QPainter& p, const TimelineState& root, const QTransform& stageToDevice,
                      const QRect& deviceRect) {
    // Buttons may hold two copies of the next button in a chain, and so on: a frame draws at
    // most this many objects, far more than any real frame.
    drawBudget_ = 200000;
    // Filters of one frame blur at most this many layer pixels, counted once per pass: some
    // thirty glows of a 550 x 400 stage at three passes, far beyond any real frame, and still a
    // bounded cost for a movie that asks for hundreds of blurs at the largest size.
    filterBudget_ = 20'000'000;
    nesting_ = 0;
    textImages_.nextFrame();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, quality_ == Quality::High);
    p.fillRect(deviceRect, movie_->background);
    // Filter sizes are in stage pixels (20 twips) and grow with the stage on the device.
    stageScale_ = deviceScale(stageToDevice) * 20;
    // Aliased, Flash Player fills a pixel whose centre lies on a shape's left or top edge and
    // leaves it out on the right or bottom one; QPainter does the opposite. Moving the drawing up
    // and left by far less than a twip puts those pixels on Flash's side.
    const QTransform toDevice =
        quality_ == Quality::Low
            ? stageToDevice * QTransform::fromTranslate(-kLowQualityShift, -kLowQualityShift)
            : stageToDevice;
    drawList(p, root.displayList, toDevice, ColorTransform{}, false);
    p.restore();
}

QTransform Renderer::stageTransform(const QRectF& frameRect, QSize size) {
    const double w = std::max(1.0, frameRect.width());
    const double h = std::max(1.0, frameRect.height());
    const double scale = std::min(size.width() / w, size.height() / h);
    const double offsetX = (size.width() - w * scale) / 2;
    const double offsetY = (size.height() - h * scale) / 2;
    return QTransform::fromTranslate(-frameRect.left(), -frameRect.top()) *
           QTransform(scale, 0, 0, scale, offsetX, offsetY);
}

QImage Renderer::renderImage(const TimelineState& root, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return image;
    }
    QPainter p(&image);
    render(p, root, stageTransform(movie_->frameRect, size), QRect(QPoint(0, 0), size));
    p.end();
    return image;
}

} // namespace swf
