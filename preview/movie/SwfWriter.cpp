/*
 * Builds an uncompressed SWF movie in memory. Each define, place, remove or showFrame call appends
 * one tag to tags_, so the order of calls is the order in the file: a character has to be defined
 * before it is placed, and a frame's placements come before its showFrame(). Define calls hand out
 * identifiers from nextId_ for place() and defineText() to refer to. Byte-sized fields go straight
 * into a QByteArray, while packed records are built in a BitWriter and appended once padded to
 * whole bytes. finish() puts the header before the collected tags.
 */
#include "SwfWriter.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace swfwriter {

namespace {

// Bits are written most significant first; align() pads the last byte with zeros.
class BitWriter {
public:
    // Writes the low `bits` bits of the value and drops higher ones, so the caller must choose a
    // wide enough field: ub(5, 3) writes 101.
    void ub(std::uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            current_ = static_cast<std::uint8_t>((current_ << 1) | ((value >> i) & 1));
            if (++used_ == 8) {
                out_.append(static_cast<char>(current_));
                current_ = 0;
                used_ = 0;
            }
        }
    }
    // The cast keeps the two's complement pattern, so the low bits carry the sign: sb(-2, 3)
    // writes 110.
    void sb(std::int32_t value, int bits) { ub(static_cast<std::uint32_t>(value), bits); }
    void align() {
        if (used_ > 0) {
            ub(0, 8 - used_);
        }
    }
    // Pads before handing out the buffer, so its size counts whole bytes and anything written
    // afterwards starts on a new byte. The reference lasts as long as the writer.
    QByteArray& bytes() {
        align();
        return out_;
    }

private:
    QByteArray out_;
    std::uint8_t current_ = 0;
    // Bits already held in current_; between calls it stays from 0 to 7.
    int used_ = 0;
};

// Bits a signed field needs for the value, sign bit included.
int signedBits(std::int32_t v) {
    // One bit holds -1 and 0; 1 needs two bits, and 256 needs ten, because nine signed bits end at
    // 255.
    int bits = 1;
    while (v < -(1 << (bits - 1)) || v >= (1 << (bits - 1))) {
        ++bits;
    }
    return bits;
}

// Gives 0 for 0, so an empty style list gets fields of no width; 1 needs one bit and 16 needs
// five.
int unsignedBits(std::uint32_t v) {
    int bits = 0;
    while (v >> bits) {
        ++bits;
    }
    return bits;
}

void u8(QByteArray& out, int v) {
    out.append(static_cast<char>(v & 0xFF));
}

void u16(QByteArray& out, int v) {
    u8(out, v);
    u8(out, v >> 8);
}

void u32(QByteArray& out, std::uint32_t v) {
    u16(out, static_cast<int>(v & 0xFFFF));
    u16(out, static_cast<int>(v >> 16));
}

void rgba(QByteArray& out, const QColor& c) {
    u8(out, c.red());
    u8(out, c.green());
    u8(out, c.blue());
    u8(out, c.alpha());
}

void rect(QByteArray& out, const QRect& r) {
    // The far edges are left + width and top + height, because QRect::right() and bottom() lie one
    // less. A stage of 13780 x 5280 needs 15 bits a value, so 5 + 4 * 15 = 65 bits, padded to 9
    // bytes.
    const std::int32_t values[] = {r.left(), r.left() + r.width(), r.top(), r.top() + r.height()};
    int bits = 1;
    for (const auto v : values) {
        bits = std::max(bits, signedBits(v));
    }
    BitWriter w;
    w.ub(static_cast<std::uint32_t>(bits), 5);
    for (const auto v : values) {
        w.sb(v, bits);
    }
    out.append(w.bytes());
}

// 16.16 fixed point: 1.0 becomes 65536 and 0.5 becomes 32768.
std::int32_t fixed16(double v) {
    return static_cast<std::int32_t>(std::lround(v * 65536.0));
}

void matrix(QByteArray& out, const QTransform& m) {
    BitWriter w;
    // A part left out reads as its identity value, so scale and rotation are written only when
    // they differ from it. The identity matrix shrinks to 1 + 1 + 5 zero bits, a single byte.
    const bool scale = m.m11() != 1.0 || m.m22() != 1.0;
    w.ub(scale, 1);
    if (scale) {
        const std::int32_t sx = fixed16(m.m11()), sy = fixed16(m.m22());
        const int bits = std::max(signedBits(sx), signedBits(sy));
        w.ub(static_cast<std::uint32_t>(bits), 5);
        w.sb(sx, bits);
        w.sb(sy, bits);
    }
    const bool rotate = m.m12() != 0.0 || m.m21() != 0.0;
    w.ub(rotate, 1);
    if (rotate) {
        // RotateSkew0 multiplies x into y' (m12 in Qt's row-vector form), RotateSkew1 y into x'.
        const std::int32_t r0 = fixed16(m.m12()), r1 = fixed16(m.m21());
        const int bits = std::max(signedBits(r0), signedBits(r1));
        w.ub(static_cast<std::uint32_t>(bits), 5);
        w.sb(r0, bits);
        w.sb(r1, bits);
    }
    const std::int32_t tx = static_cast<std::int32_t>(std::lround(m.dx()));
    const std::int32_t ty = static_cast<std::int32_t>(std::lround(m.dy()));
    const int bits = (tx == 0 && ty == 0) ? 0 : std::max(signedBits(tx), signedBits(ty));
    w.ub(static_cast<std::uint32_t>(bits), 5);
    if (bits > 0) {
        w.sb(tx, bits);
        w.sb(ty, bits);
    }
    out.append(w.bytes());
}

void colorTransform(QByteArray& out, const Cxform& c) {
    const bool add = std::any_of(std::begin(c.add), std::end(c.add), [](int v) { return v != 0; });
    const bool mult =
        std::any_of(std::begin(c.multiply), std::end(c.multiply), [](int v) { return v != 256; });
    // One width serves both groups and has to fit a four-bit field, so values must stay within 15
    // signed bits. A multiplier of 256 means 1.0; fading alpha to 128 still takes 10 bits because
    // of the other three multipliers.
    int bits = 1;
    for (int i = 0; i < 4; ++i) {
        if (mult) {
            bits = std::max(bits, signedBits(c.multiply[i]));
        }
        if (add) {
            bits = std::max(bits, signedBits(c.add[i]));
        }
    }
    BitWriter w;
    w.ub(add, 1);
    w.ub(mult, 1);
    w.ub(static_cast<std::uint32_t>(bits), 4);
    // The multipliers come first although the flag for the additions was written first; the format
    // fixes both orders.
    if (mult) {
        for (const int v : c.multiply) {
            w.sb(v, bits);
        }
    }
    if (add) {
        for (const int v : c.add) {
            w.sb(v, bits);
        }
    }
    out.append(w.bytes());
}

// Edge records of the areas, each opened by a style change that moves to its start. With
// `styled` false the style changes carry only the moves (a morph shape's end edges).
void shapeRecords(BitWriter& w, const QList<Area>& areas, int fillBits, int lineBits, bool styled) {
    // Edges are stored as differences from the pen, so it must follow each segment. Styles go out
    // with a Move, so an area's path has to open with one.
    QPoint pen;
    bool first = true;
    for (const Area& area : areas) {
        for (const Path::Segment& s : area.path.segments) {
            if (s.kind == Path::Segment::Move) {
                const bool setStyles = styled;
                w.ub(0, 1);                  // style change record
                w.ub(0, 1);                  // no new styles
                w.ub(setStyles, 1);          // line style
                w.ub(setStyles, 1);          // fill style 1
                w.ub(setStyles && first, 1); // fill style 0 (cleared once)
                w.ub(1, 1);                  // move to
                // A move is given from the shape's origin, not from the pen.
                const int bits = std::max(signedBits(s.to.x()), signedBits(s.to.y()));
                w.ub(static_cast<std::uint32_t>(bits), 5);
                w.sb(s.to.x(), bits);
                w.sb(s.to.y(), bits);
                // The values follow in the reverse order of their flags: move, fill 0, fill 1,
                // line. Fill 0 needs clearing just once, as a style stays in force until changed.
                if (setStyles && first) {
                    w.ub(0, fillBits);
                }
                if (setStyles) {
                    w.ub(static_cast<std::uint32_t>(area.fill), fillBits);
                    w.ub(static_cast<std::uint32_t>(area.line), lineBits);
                }
                first = false;
                pen = s.to;
                continue;
            }
            w.ub(1, 1); // edge record
            if (s.kind == Path::Segment::Line) {
                const QPoint d = s.to - pen;
                // The four-bit field holds the width less 2, hence the minimum of 2 and a limit of
                // 17 bits. A step of (5, -3) takes 4 bits and stores 2.
                const int bits = std::max({2, signedBits(d.x()), signedBits(d.y())});
                w.ub(1, 1); // straight
                w.ub(static_cast<std::uint32_t>(bits - 2), 4);
                w.ub(1, 1); // general line: both deltas
                w.sb(d.x(), bits);
                w.sb(d.y(), bits);
            } else {
                // The control point is relative to the pen and the end point to the control point:
                // from (0, 0) through (10, 0) to (10, 10) gives (10, 0) and (0, 10).
                const QPoint c = s.control - pen;
                const QPoint a = s.to - s.control;
                const int bits = std::max({2, signedBits(c.x()), signedBits(c.y()),
                                           signedBits(a.x()), signedBits(a.y())});
                w.ub(0, 1); // curved
                w.ub(static_cast<std::uint32_t>(bits - 2), 4);
                w.sb(c.x(), bits);
                w.sb(c.y(), bits);
                w.sb(a.x(), bits);
                w.sb(a.y(), bits);
            }
            pen = s.to;
        }
    }
    // A style change record with no flag set is what marks the end.
    w.ub(0, 6); // end of shape
}

void gradientRecords(QByteArray& out, const Gradient& g) {
    // The count shares its byte with the spread and interpolation modes in the upper four bits, so
    // a gradient can have at most 15 stops here.
    u8(out, static_cast<int>(g.stops.size())); // pad spread, normal RGB interpolation
    for (const auto& [ratio, color] : g.stops) {
        u8(out, ratio);
        rgba(out, color);
    }
}

QRect shapeBounds(const Shape& shape) {
    QRect bounds;
    for (const Area& a : shape.areas) {
        bounds = bounds.united(a.path.bounds());
    }
    return bounds;
}

} // namespace

QRect Path::bounds() const {
    QRect r;
    for (const Segment& s : segments) {
        // united() ignores a null rectangle, so each point counts as one unit square; the result
        // therefore reaches one twip past the rightmost and lowest points. Control points are
        // included because a quadratic curve stays within the triangle of its three points.
        r = r.united(QRect(s.to, QSize(1, 1)));
        if (s.kind == Segment::Quad) {
            r = r.united(QRect(s.control, QSize(1, 1)));
        }
    }
    return r;
}

MovieWriter::MovieWriter(QSize stageTwips, int framesPerSecond, QColor background)
    : stage_(stageTwips), rate_(framesPerSecond) {
    QByteArray attributes;
    u32(attributes, 0);  // no network access, no ActionScript 3
    tag(69, attributes); // FileAttributes, first in a version 8 movie
    QByteArray body;
    u8(body, background.red());
    u8(body, background.green());
    u8(body, background.blue());
    tag(9, body); // SetBackgroundColor
}

void MovieWriter::tag(int code, const QByteArray& body) {
    // The low six bits of the header hold the length, and 0x3F there announces a separate 32-bit
    // length, so a body of 63 bytes already takes the long form. Code 9 with 3 bytes gives 0x0243.
    if (body.size() < 0x3F) {
        u16(tags_, (code << 6) | static_cast<int>(body.size()));
    } else {
        u16(tags_, (code << 6) | 0x3F);
        u32(tags_, static_cast<std::uint32_t>(body.size()));
    }
    tags_.append(body);
}

std::uint16_t MovieWriter::defineShape(const Shape& shape) {
    const std::uint16_t id = nextId_++;
    QByteArray body;
    u16(body, id);
    rect(body, shapeBounds(shape));
    u8(body, static_cast<int>(shape.fills.size()));
    for (const Fill& f : shape.fills) {
        // A fill without gradient stops is a solid colour.
        if (f.gradient.stops.isEmpty()) {
            u8(body, 0x00);
            rgba(body, f.color);
        } else {
            // The kind goes out unchanged as the fill type byte, so its enum values must be the
            // format's own codes.
            u8(body, f.gradient.kind);
            matrix(body, f.gradient.matrix);
            gradientRecords(body, f.gradient);
        }
    }
    u8(body, static_cast<int>(shape.lines.size()));
    for (const LineStyle& l : shape.lines) {
        u16(body, l.width);
        rgba(body, l.color);
    }
    // Style numbers start at 1, with 0 for none, so the field must hold the count itself: three
    // fills need two bits.
    const int fillBits = unsignedBits(static_cast<std::uint32_t>(shape.fills.size()));
    const int lineBits = unsignedBits(static_cast<std::uint32_t>(shape.lines.size()));
    BitWriter w;
    w.ub(static_cast<std::uint32_t>(fillBits), 4);
    w.ub(static_cast<std::uint32_t>(lineBits), 4);
    shapeRecords(w, shape.areas, fillBits, lineBits, true);
    body.append(w.bytes());
    tag(32, body); // DefineShape3
    return id;
}

// The two shapes must match: `end` needs a fill, line and gradient stop for each one in `start`,
// and its edges must pair with the start's in number and order. The start's fill decides whether a
// pair is solid or gradient.
std::uint16_t MovieWriter::defineMorphShape(const Shape& start, const Shape& end) {
    const std::uint16_t id = nextId_++;
    QByteArray body;
    u16(body, id);
    rect(body, shapeBounds(start));
    rect(body, shapeBounds(end));
    QByteArray styles;
    u8(styles, static_cast<int>(start.fills.size()));
    for (qsizetype i = 0; i < start.fills.size(); ++i) {
        const Fill& a = start.fills[i];
        const Fill& b = end.fills[i];
        if (a.gradient.stops.isEmpty()) {
            u8(styles, 0x00);
            rgba(styles, a.color);
            rgba(styles, b.color);
        } else {
            u8(styles, a.gradient.kind);
            matrix(styles, a.gradient.matrix);
            matrix(styles, b.gradient.matrix);
            u8(styles, static_cast<int>(a.gradient.stops.size()));
            for (qsizetype k = 0; k < a.gradient.stops.size(); ++k) {
                u8(styles, a.gradient.stops[k].first);
                rgba(styles, a.gradient.stops[k].second);
                u8(styles, b.gradient.stops[k].first);
                rgba(styles, b.gradient.stops[k].second);
            }
        }
    }
    u8(styles, static_cast<int>(start.lines.size()));
    for (qsizetype i = 0; i < start.lines.size(); ++i) {
        u16(styles, start.lines[i].width);
        u16(styles, end.lines[i].width);
        rgba(styles, start.lines[i].color);
        rgba(styles, end.lines[i].color);
    }
    const int fillBits = unsignedBits(static_cast<std::uint32_t>(start.fills.size()));
    const int lineBits = unsignedBits(static_cast<std::uint32_t>(start.lines.size()));
    BitWriter startEdges;
    startEdges.ub(static_cast<std::uint32_t>(fillBits), 4);
    startEdges.ub(static_cast<std::uint32_t>(lineBits), 4);
    shapeRecords(startEdges, start.areas, fillBits, lineBits, true);
    BitWriter endEdges;
    // The end edges use the start's styles, so their style fields have no width and the records
    // carry just geometry.
    endEdges.ub(0, 4);
    endEdges.ub(0, 4);
    shapeRecords(endEdges, end.areas, 0, 0, false);
    // bytes() pads the start edges to a whole byte, so the size used in the offset is exactly
    // where the end edges begin.
    const QByteArray& first = startEdges.bytes();
    // The offset counts from the end of the offset field to the end edges.
    u32(body, static_cast<std::uint32_t>(styles.size() + first.size()));
    body.append(styles);
    body.append(first);
    body.append(endEdges.bytes());
    tag(46, body); // DefineMorphShape
    return id;
}

std::uint16_t MovieWriter::defineFont(const QString& name, const QList<Glyph>& glyphs) {
    const std::uint16_t id = nextId_++;
    QList<QByteArray> shapes;
    for (const Glyph& g : glyphs) {
        BitWriter w;
        // These widths must agree with the 1 and 0 passed to shapeRecords(). A glyph with no
        // outline is still valid: header and end record make 14 bits, two bytes.
        w.ub(1, 4); // one fill bit
        w.ub(0, 4); // no line bits
        Area area;
        area.path = g.outline;
        area.fill = 1;
        shapeRecords(w, {area}, 1, 0, true);
        shapes.append(w.bytes());
    }
    QByteArray body;
    u16(body, id);
    u8(body, 0x0C); // wide offsets, wide codes
    u8(body, 5);    // Traditional Chinese
    const QByteArray utf8 = name.toUtf8();
    u8(body, static_cast<int>(utf8.size()));
    body.append(utf8);
    u16(body, static_cast<int>(glyphs.size()));
    // Offsets count from the start of the offset table: the table itself, the code table
    // offset, then the shapes.
    std::uint32_t offset = static_cast<std::uint32_t>(4 * glyphs.size() + 4);
    for (const QByteArray& s : shapes) {
        u32(body, offset);
        offset += static_cast<std::uint32_t>(s.size());
    }
    // The last offset points at the code table. Two glyphs of 20 and 30 bytes give 12, 32 and then
    // 62.
    u32(body, offset);
    for (const QByteArray& s : shapes) {
        body.append(s);
    }
    // Codes must follow the order of the shapes. Advances aren't stored in the font; defineText()
    // writes them with each text.
    for (const Glyph& g : glyphs) {
        u16(body, g.code);
    }
    tag(48, body); // DefineFont2
    return id;
}

std::uint16_t MovieWriter::defineText(std::uint16_t font, const QList<Glyph>& glyphs,
                                      const QString& text, int height, QColor color) {
    const std::uint16_t id = nextId_++;
    QList<QPair<int, int>> entries; // glyph index, advance in twips
    int width = 0;
    for (const QChar c : text) {
        // The index found here is written into the text, so `glyphs` must be the list given to
        // defineFont(), in the same order, and hold each character of the text.
        const auto it = std::find_if(glyphs.begin(), glyphs.end(),
                                     [c](const Glyph& g) { return g.code == c.unicode(); });
        Q_ASSERT_X(it != glyphs.end(), "defineText", "every character needs a glyph");
        // Advances are in units of 1024 to the em: 512 at height 720 becomes 360. Each one is
        // rounded by itself, and textWidth() in the movie program must round alike for centring to
        // agree.
        const int advance = static_cast<int>(std::lround(double(it->advance) * height / 1024));
        entries.append({static_cast<int>(it - glyphs.begin()), advance});
        width += advance;
    }
    int glyphBits =
        unsignedBits(static_cast<std::uint32_t>(std::max<qsizetype>(1, glyphs.size() - 1)));
    int advanceBits = 1;
    for (const auto& e : entries) {
        advanceBits = std::max(advanceBits, signedBits(e.second));
    }
    QByteArray body;
    u16(body, id);
    // The baseline is y = 0, with the full height above it and a quarter below: a height of 720
    // spans -720 to 180.
    rect(body, QRect(0, -height, width, height + height / 4));
    matrix(body, QTransform());
    u8(body, glyphBits);
    u8(body, advanceBits);
    u8(body, 0x80 | 0x08 | 0x04); // text record with font and color
    u16(body, font);
    rgba(body, color);
    u16(body, height);
    // The single record's count is one byte, which limits a text to 255 characters.
    u8(body, static_cast<int>(entries.size()));
    BitWriter w;
    for (const auto& [index, advance] : entries) {
        w.ub(static_cast<std::uint32_t>(index), glyphBits);
        w.sb(advance, advanceBits);
    }
    body.append(w.bytes());
    u8(body, 0);   // end of records
    tag(33, body); // DefineText2
    return id;
}

// A non-zero character puts something new at the depth, zero changes what is already there, and
// `replace` swaps the character at an occupied depth. With a matrix alone the flags are 0x06, 0x05
// and 0x07. The optional fields must follow in the order written below.
void MovieWriter::place(int depth, const Placement& p, bool replace) {
    QByteArray body;
    const bool hasColor =
        std::any_of(std::begin(p.color.multiply), std::end(p.color.multiply),
                    [](int v) { return v != 256; }) ||
        std::any_of(std::begin(p.color.add), std::end(p.color.add), [](int v) { return v != 0; });
    int flags = 0x04; // matrix
    if (p.character != 0) {
        flags |= 0x02;
    }
    if (p.character == 0 || replace) {
        flags |= 0x01; // move
    }
    if (hasColor) {
        flags |= 0x08;
    }
    // A negative ratio means none; 0 is a real value, the start of a morph.
    if (p.ratio >= 0) {
        flags |= 0x10;
    }
    u8(body, flags);
    u16(body, depth);
    if (p.character != 0) {
        u16(body, p.character);
    }
    matrix(body, p.matrix);
    if (hasColor) {
        colorTransform(body, p.color);
    }
    if (p.ratio >= 0) {
        u16(body, p.ratio);
    }
    tag(26, body); // PlaceObject2
}

void MovieWriter::remove(int depth) {
    QByteArray body;
    u16(body, depth);
    tag(28, body); // RemoveObject2
}

void MovieWriter::showFrame() {
    tag(1, {});
    // The header's frame count comes from here, so it matches the number of frame tags.
    ++frames_;
}

QByteArray MovieWriter::finish() {
    // The end tag goes into tags_ itself, so call finish() once, after the last showFrame().
    tag(0, {});
    QByteArray file("FWS");
    u8(file, 8);
    u32(file, 0); // length, filled in below
    rect(file, QRect(QPoint(0, 0), stage_));
    // The rate is 8.8 fixed point, low byte first: 12 frames a second is stored as 00 0C.
    u16(file, rate_ << 8);
    u16(file, frames_);
    file.append(tags_);
    // The length covers the whole file, header included, so it can be set only now. It sits at
    // byte 4, after the three signature bytes and the version.
    qToLittleEndian(static_cast<std::uint32_t>(file.size()), file.data() + 4);
    return file;
}

} // namespace swfwriter
