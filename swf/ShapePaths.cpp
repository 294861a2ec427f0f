#include "ShapePaths.h"

#include <map>

namespace swf {

namespace {

struct Segment {
    QPointF from, control, to;
    bool curve;
};

using PointKey = std::pair<double, double>;

PointKey key(QPointF p) {
    return {p.x(), p.y()};
}

void append(QPainterPath& path, const Segment& s) {
    if (s.curve) {
        path.quadTo(s.control, s.to);
    } else {
        path.lineTo(s.to);
    }
}

QPainterPath joinContours(std::vector<Segment>& segs, bool nonZero) {
    QPainterPath path;
    path.setFillRule(nonZero ? Qt::WindingFill : Qt::OddEvenFill);
    std::multimap<PointKey, std::size_t> byStart;
    for (std::size_t i = 0; i < segs.size(); ++i) {
        byStart.emplace(key(segs[i].from), i);
    }
    std::vector<bool> used(segs.size(), false);
    // Invariant: every segment is used once; a contour follows unused segments from its end
    // point until it returns to its start or finds no continuation (then it is closed anyway).
    for (std::size_t first = 0; first < segs.size(); ++first) {
        if (used[first]) {
            continue;
        }
        used[first] = true;
        const QPointF start = segs[first].from;
        path.moveTo(start);
        append(path, segs[first]);
        QPointF at = segs[first].to;
        while (at != start) {
            auto range = byStart.equal_range(key(at));
            std::size_t next = segs.size();
            for (auto it = range.first; it != range.second; ++it) {
                if (!used[it->second]) {
                    next = it->second;
                    break;
                }
            }
            if (next == segs.size()) {
                break;
            }
            used[next] = true;
            append(path, segs[next]);
            at = segs[next].to;
        }
        path.closeSubpath();
    }
    return path;
}

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

QPointF lerp(QPointF a, QPointF b, double t) {
    return a + (b - a) * t;
}

QColor lerp(const QColor& a, const QColor& b, double t) {
    return QColor(qRound(lerp(a.red(), b.red(), t)), qRound(lerp(a.green(), b.green(), t)),
                  qRound(lerp(a.blue(), b.blue(), t)), qRound(lerp(a.alpha(), b.alpha(), t)));
}

QTransform lerp(const QTransform& a, const QTransform& b, double t) {
    return QTransform(lerp(a.m11(), b.m11(), t), lerp(a.m12(), b.m12(), t),
                      lerp(a.m21(), b.m21(), t), lerp(a.m22(), b.m22(), t), lerp(a.dx(), b.dx(), t),
                      lerp(a.dy(), b.dy(), t));
}

FillStyle lerp(const FillStyle& a, const FillStyle& b, double t) {
    FillStyle f = a;
    f.color = lerp(a.color, b.color, t);
    f.matrix = lerp(a.matrix, b.matrix, t);
    f.focal = lerp(a.focal, b.focal, t);
    for (std::size_t i = 0; i < f.stops.size() && i < b.stops.size(); ++i) {
        f.stops[i].ratio = qRound(lerp(a.stops[i].ratio, b.stops[i].ratio, t));
        f.stops[i].color = lerp(a.stops[i].color, b.stops[i].color, t);
    }
    return f;
}

} // namespace

LayerPaths buildLayerPaths(const ShapeLayer& layer, bool nonZero) {
    LayerPaths out;
    const int fillCount = static_cast<int>(layer.fills.size());
    std::vector<std::vector<Segment>> perFill(fillCount + 1);
    for (const Edge& e : layer.edges) {
        if (e.fill1 > 0 && e.fill1 <= fillCount) {
            perFill[e.fill1].push_back({e.from, e.control, e.to, e.curve});
        }
        if (e.fill0 > 0 && e.fill0 <= fillCount) {
            perFill[e.fill0].push_back({e.to, e.control, e.from, e.curve});
        }
    }
    for (int f = 1; f <= fillCount; ++f) {
        if (!perFill[f].empty()) {
            out.fills.emplace_back(f, joinContours(perFill[f], nonZero));
        }
    }
    const int lineCount = static_cast<int>(layer.lines.size());
    std::vector<QPainterPath> perLine(lineCount + 1);
    std::vector<QPointF> last(lineCount + 1);
    std::vector<bool> started(lineCount + 1, false);
    for (const Edge& e : layer.edges) {
        if (e.line <= 0 || e.line > lineCount) {
            continue;
        }
        QPainterPath& p = perLine[e.line];
        if (!started[e.line] || last[e.line] != e.from) {
            p.moveTo(e.from);
            started[e.line] = true;
        }
        append(p, {e.from, e.control, e.to, e.curve});
        last[e.line] = e.to;
    }
    for (int l = 1; l <= lineCount; ++l) {
        if (started[l]) {
            out.lines.emplace_back(l, perLine[l]);
        }
    }
    return out;
}

std::vector<LayerPaths> buildPaths(const std::vector<ShapeLayer>& layers, bool nonZero) {
    std::vector<LayerPaths> out;
    out.reserve(layers.size());
    for (const ShapeLayer& layer : layers) {
        out.push_back(buildLayerPaths(layer, nonZero));
    }
    return out;
}

ShapeLayer morphLayer(const MorphShape& morph, double t) {
    ShapeLayer layer;
    for (const MorphFillStyle& f : morph.fills) {
        layer.fills.push_back(lerp(f.start, f.end, t));
    }
    for (const MorphLineStyle& l : morph.lines) {
        LineStyle s = l.start;
        s.width = qRound(lerp(l.start.width, l.end.width, t));
        s.color = lerp(l.start.color, l.end.color, t);
        layer.lines.push_back(s);
    }
    layer.edges.reserve(morph.startEdges.size());
    for (std::size_t i = 0; i < morph.startEdges.size(); ++i) {
        const Edge& a = morph.startEdges[i];
        const Edge& b = i < morph.endEdges.size() ? morph.endEdges[i] : a;
        Edge e = a;
        e.from = lerp(a.from, b.from, t);
        e.to = lerp(a.to, b.to, t);
        e.control = lerp(a.control, b.control, t);
        e.curve = a.curve || b.curve;
        layer.edges.push_back(e);
    }
    return layer;
}

} // namespace swf
