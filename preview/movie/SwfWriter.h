#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QTransform>

#include <cstdint>

// Writes SWF movies: the few tags the program's own preview movie is made of. Coordinates are
// in twips (1/20 pixel) throughout, y pointing down.
namespace swfwriter {

// A path in twips: moves, straight edges and quadratic curves.
struct Path {
    struct Segment {
        enum Kind { Move, Line, Quad } kind;
        QPoint control; // Quad only
        QPoint to;
    };
    QList<Segment> segments;

    void moveTo(QPoint p) { segments.append({Segment::Move, {}, p}); }
    void lineTo(QPoint p) { segments.append({Segment::Line, {}, p}); }
    void quadTo(QPoint c, QPoint p) { segments.append({Segment::Quad, c, p}); }
    QRect bounds() const;
};

struct Gradient {
    enum Kind { Linear = 0x10, Radial = 0x12 } kind = Linear;
    // Maps the gradient square (-16384 .. 16384 twips on both axes) onto the shape.
    QTransform matrix;
    QList<QPair<int, QColor>> stops; // ratio 0..255, color
};

struct Fill {
    QColor color; // a solid fill when gradient has no stops
    Gradient gradient;
};

// One filled (and optionally outlined) area of a shape; fill and line are 1-based style
// indexes, 0 for none.
struct Area {
    Path path;
    int fill = 0;
    int line = 0;
};

struct LineStyle {
    int width = 20;
    QColor color;
};

struct Shape {
    QList<Fill> fills;
    QList<LineStyle> lines;
    QList<Area> areas;
};

// A glyph of an embedded font: its outline in EM units (1024 to the EM, baseline at 0), its
// character code and its advance in EM units.
struct Glyph {
    char16_t code = 0;
    Path outline;
    int advance = 0;
};

// A color transform as PlaceObject2 writes it: c * multiply / 256 + add.
struct Cxform {
    int multiply[4] = {256, 256, 256, 256}; // r, g, b, a in 8.8
    int add[4] = {0, 0, 0, 0};
};

class MovieWriter {
public:
    MovieWriter(QSize stageTwips, int framesPerSecond, QColor background);

    std::uint16_t defineShape(const Shape& shape);
    // Start and end must have the same areas with the same segment counts.
    std::uint16_t defineMorphShape(const Shape& start, const Shape& end);
    std::uint16_t defineFont(const QString& name, const QList<Glyph>& glyphs);
    // One line of text in a font defined here, at `height` twips, its left end of the baseline
    // at the origin.
    std::uint16_t defineText(std::uint16_t font, const QList<Glyph>& glyphs, const QString& text,
                             int height, QColor color);

    struct Placement {
        std::uint16_t character = 0; // 0 moves what stands at the depth
        QTransform matrix;
        Cxform color;
        int ratio = -1; // morph ratio 0..65535, -1 for none
    };
    void place(int depth, const Placement& placement, bool replace = false);
    void remove(int depth);
    void showFrame();

    // The finished file: "FWS", version, length, stage, rate, frame count, the tags, End.
    QByteArray finish();

private:
    void tag(int code, const QByteArray& body);

    QSize stage_;
    int rate_;
    QByteArray tags_;
    int frames_ = 0;
    std::uint16_t nextId_ = 1;
};

} // namespace swfwriter
