// Writes the program's own preview movie: the greeting 希望您用的開心 fading in over a moving
// glow, a shape that morphs between a circle and a square, and the hub's four tools sliding in
// one after another. 689 x 264 pixels at 12 frames a second, 60 frames, looping; the lively
// part stays in the strip between the start screen's two panels (x = 169 to 519).
//
// Usage: make-preview-movie OUTPUT.swf

#include "SwfWriter.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRawFont>

#include <cmath>
#include <cstdio>

using namespace swfwriter;

namespace {

constexpr int twips = 20;
constexpr int stripLeft = 169 * twips;
constexpr int stripRight = 519 * twips;
constexpr int stripCentre = (stripLeft + stripRight) / 2;
constexpr int frameCount = 60;

QPoint rounded(QPointF p) {
    return {static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y()))};
}

// A cubic Bézier as two quadratic ones, split at its middle: close enough at glyph sizes.
void addCubic(Path& path, QPointF p0, QPointF c1, QPointF c2, QPointF p3) {
    const QPointF a = (p0 + c1) / 2, b = (c1 + c2) / 2, c = (c2 + p3) / 2;
    const QPointF d = (a + b) / 2, e = (b + c) / 2, m = (d + e) / 2;
    const auto quad = [&path](QPointF q0, QPointF q1, QPointF q2, QPointF q3) {
        path.quadTo(rounded((3 * (q1 + q2) - q0 - q3) / 4), rounded(q3));
    };
    quad(p0, a, d, m);
    quad(m, e, c, p3);
}

// A glyph outline from Qt (cubics in EM units) as moves, lines and quadratic curves, every
// contour closed.
Path outlineOf(const QPainterPath& source) {
    Path path;
    QPointF start, last;
    const auto close = [&] {
        if (!path.segments.isEmpty() && rounded(last) != rounded(start)) {
            path.lineTo(rounded(start));
        }
    };
    for (int i = 0; i < source.elementCount(); ++i) {
        const QPainterPath::Element e = source.elementAt(i);
        const QPointF p(e.x, e.y);
        if (e.isMoveTo()) {
            close();
            path.moveTo(rounded(p));
            start = last = p;
        } else if (e.isLineTo()) {
            path.lineTo(rounded(p));
            last = p;
        } else if (e.isCurveTo()) {
            const QPointF c2(source.elementAt(i + 1).x, source.elementAt(i + 1).y);
            const QPointF p3(source.elementAt(i + 2).x, source.elementAt(i + 2).y);
            addCubic(path, last, p, c2, p3);
            last = p3;
            i += 2;
        }
    }
    close();
    return path;
}

QList<Glyph> glyphsFor(const QString& characters) {
    QFont font(QStringLiteral("AR PL UKai TW"));
    font.setPixelSize(1024);
    const QRawFont raw = QRawFont::fromFont(font);
    QList<Glyph> glyphs;
    for (const QChar c : characters) {
        if (std::any_of(glyphs.begin(), glyphs.end(),
                        [c](const Glyph& g) { return g.code == c.unicode(); })) {
            continue;
        }
        const QList<quint32> index = raw.glyphIndexesForString(QString(c));
        Glyph g;
        g.code = c.unicode();
        g.outline = outlineOf(raw.pathForGlyph(index.value(0)));
        g.advance = static_cast<int>(std::lround(raw.advancesForGlyphIndexes(index).value(0).x()));
        glyphs.append(g);
    }
    return glyphs;
}

Path rectangle(QRect r) {
    Path p;
    p.moveTo(r.topLeft());
    p.lineTo(QPoint(r.left() + r.width(), r.top()));
    p.lineTo(QPoint(r.left() + r.width(), r.top() + r.height()));
    p.lineTo(QPoint(r.left(), r.top() + r.height()));
    p.lineTo(r.topLeft());
    return p;
}

// A circle of eight quadratic arcs around the origin.
Path circle(int radius) {
    Path p;
    const double step = M_PI / 4;
    const double reach = radius / std::cos(step / 2);
    p.moveTo(QPoint(radius, 0));
    for (int k = 0; k < 8; ++k) {
        const double mid = step * (k + 0.5), end = step * (k + 1);
        p.quadTo(rounded(QPointF(reach * std::cos(mid), reach * std::sin(mid))),
                 rounded(QPointF(radius * std::cos(end), radius * std::sin(end))));
    }
    return p;
}

// A square with the same eight edges as the circle, corners on the diagonals.
Path square(int half) {
    Path p;
    p.moveTo(QPoint(half, 0));
    const QPoint corners[] = {{half, half},   {0, half},  {-half, half}, {-half, 0},
                              {-half, -half}, {0, -half}, {half, -half}, {half, 0}};
    for (const QPoint c : corners) {
        p.lineTo(c);
    }
    return p;
}

Fill linear(QRect over, QList<QPair<int, QColor>> stops, bool vertical) {
    Fill f;
    f.gradient.kind = Gradient::Linear;
    const QPointF centre = QRectF(over).center();
    QTransform m;
    m.translate(centre.x(), centre.y());
    if (vertical) {
        m.rotate(90);
        m.scale(over.height() / 32768.0, over.width() / 32768.0);
    } else {
        m.scale(over.width() / 32768.0, over.height() / 32768.0);
    }
    f.gradient.matrix = m;
    f.gradient.stops = std::move(stops);
    return f;
}

Fill radial(int radius, QList<QPair<int, QColor>> stops) {
    Fill f;
    f.gradient.kind = Gradient::Radial;
    f.gradient.matrix = QTransform::fromScale(radius / 16384.0, radius / 16384.0);
    f.gradient.stops = std::move(stops);
    return f;
}

double eased(double t) {
    return 0.5 - 0.5 * std::cos(M_PI * t);
}

// The width of one line of `text` at `height` twips, each advance rounded as the text tag has it.
int textWidth(const QList<Glyph>& glyphs, const QString& text, int height) {
    int width = 0;
    for (const QChar c : text) {
        const auto g = std::find_if(glyphs.begin(), glyphs.end(),
                                    [c](const Glyph& x) { return x.code == c.unicode(); });
        width += static_cast<int>(std::lround(double(g->advance) * height / 1024));
    }
    return width;
}

// What the frames place: the characters defined and the widths of the texts among them.
struct Cast {
    std::uint16_t sky = 0, glow = 0, morph = 0, greeting = 0;
    int greetingWidth = 0;
    QList<std::uint16_t> tools;
    QList<int> toolWidths;
};

Cast defineCast(MovieWriter& movie, QSize stage, const QString& greeting,
                const QStringList& tools) {
    Cast cast;
    Shape sky;
    sky.fills = {linear(
        QRect(QPoint(0, 0), stage),
        {{0, QColor(18, 52, 96)}, {160, QColor(28, 96, 128)}, {255, QColor(12, 32, 60)}}, true)};
    sky.areas = {{rectangle(QRect(QPoint(0, 0), stage)), 1, 0}};
    cast.sky = movie.defineShape(sky);

    Shape glow;
    glow.fills = {
        radial(60 * twips, {{0, QColor(255, 255, 255, 150)}, {255, QColor(255, 255, 255, 0)}})};
    glow.areas = {{circle(60 * twips), 1, 0}};
    cast.glow = movie.defineShape(glow);

    Shape round, box;
    round.fills = {{QColor(255, 196, 64), {}}};
    round.lines = {{2 * twips, QColor(255, 255, 255)}};
    round.areas = {{circle(26 * twips), 1, 1}};
    box.fills = {{QColor(96, 200, 255), {}}};
    box.lines = {{2 * twips, QColor(255, 255, 255)}};
    box.areas = {{square(22 * twips), 1, 1}};
    cast.morph = movie.defineMorphShape(round, box);

    const QList<Glyph> glyphs = glyphsFor(greeting + tools.join(QString()));
    const auto fontId = movie.defineFont(QStringLiteral("AR PL UKai TW"), glyphs);
    const int greetingHeight = 36 * twips;
    cast.greeting =
        movie.defineText(fontId, glyphs, greeting, greetingHeight, QColor(255, 255, 255));
    cast.greetingWidth = textWidth(glyphs, greeting, greetingHeight);
    for (const QString& tool : tools) {
        cast.tools.append(
            movie.defineText(fontId, glyphs, tool, 26 * twips, QColor(255, 236, 160)));
        cast.toolWidths.append(textWidth(glyphs, tool, 26 * twips));
    }
    return cast;
}

void animate(MovieWriter& movie, const Cast& cast) {
    const int framesPerTool = frameCount / static_cast<int>(cast.tools.size());
    for (int frame = 0; frame < frameCount; ++frame) {
        const double t = double(frame) / frameCount;
        const bool first = frame == 0;

        if (first) {
            movie.place(1, {cast.sky, {}, {}, -1});
        }
        // The glow drifts across the strip and back.
        MovieWriter::Placement drift{first ? cast.glow : std::uint16_t(0), {}, {}, -1};
        drift.matrix.translate(stripLeft + (stripRight - stripLeft) * eased(2 * std::min(t, 1 - t)),
                               150 * twips);
        movie.place(2, drift);

        // The shape turns from a circle into a square and back, wandering a little.
        MovieWriter::Placement morph{first ? cast.morph : std::uint16_t(0), {}, {}, 0};
        morph.ratio = static_cast<int>(std::lround(65535 * eased(2 * std::min(t, 1 - t))));
        morph.matrix.translate(stripRight - 48 * twips, 150 * twips);
        morph.matrix.rotate(360.0 * t);
        movie.place(3, morph);

        // The greeting fades in over the first second, then stays.
        MovieWriter::Placement hello{first ? cast.greeting : std::uint16_t(0), {}, {}, -1};
        hello.matrix.translate(stripCentre - cast.greetingWidth / 2, 70 * twips);
        hello.color.multiply[3] = static_cast<int>(std::lround(256 * std::min(1.0, frame / 12.0)));
        movie.place(4, hello);

        // The tools take turns: each slides in from the right and fades as it leaves.
        const int tool = frame / framesPerTool;
        const int step = frame % framesPerTool;
        MovieWriter::Placement name{step == 0 ? cast.tools[tool] : std::uint16_t(0), {}, {}, -1};
        const double slide = eased(std::min(1.0, step / 6.0));
        name.matrix.translate(stripCentre - cast.toolWidths[tool] / 2 + (1 - slide) * 120 * twips,
                              230 * twips);
        const double fade = step < framesPerTool - 4 ? slide : (framesPerTool - step) / 4.0;
        name.color.multiply[3] = static_cast<int>(std::lround(256 * fade));
        movie.place(5, name, step == 0 && tool > 0);

        movie.showFrame();
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-preview-movie OUTPUT.swf\n");
        return 2;
    }
    const QString greeting = QStringLiteral("希望您用的開心");
    const QStringList tools = {QStringLiteral("四則運算"), QStringLiteral("字串相加"),
                               QStringLiteral("簡易計算機"), QStringLiteral("判斷大小")};
    const QSize stage(689 * twips, 264 * twips);
    MovieWriter movie(stage, 12, QColor(16, 40, 72));
    animate(movie, defineCast(movie, stage, greeting, tools));

    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly) || out.write(movie.finish()) < 0) {
        std::fprintf(stderr, "make-preview-movie: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
