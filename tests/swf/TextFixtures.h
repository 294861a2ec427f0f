#pragma once

// Fonts and edit fields for the text tests, on top of SwfBuilder.h: a DefineFont3 whose glyphs
// are rectangles, so that where a character lands can be read off the pixels.

#include "SwfBuilder.h"

#include <QByteArray>

#include <vector>

namespace swftest {

// A glyph: the rectangle x0..x1, y0..y1 in font units (20480 an em, y down from the baseline),
// and its advance. An empty rectangle draws nothing.
struct BoxGlyph {
    char16_t code;
    int x0, y0, x1, y1;
    int advance;
};

inline QByteArray boxGlyphShape(const BoxGlyph& g) {
    Bits b;
    b.put(1, 4).put(0, 4); // one fill bit, no line bits
    if (g.x1 > g.x0 && g.y1 > g.y0) {
        // Move to (x0, y0) with fill style 0 = 1, then four straight edges.
        b.put(0, 1).put(0x03, 5).put(16, 5).put(g.x0, 16).put(g.y0, 16).put(1, 1);
        auto line = [&](int dx, int dy) { straightEdge(b, dx, dy); };
        line(g.x1 - g.x0, 0);
        line(0, g.y1 - g.y0);
        line(g.x0 - g.x1, 0);
        line(0, g.y0 - g.y1);
    }
    b.put(0, 1).put(0, 5); // end of shape
    return b.bytes();
}

struct KerningPair {
    char16_t left, right;
    int adjustment; // font units
};

// DefineFont3 with layout: wide codes, 16-bit offsets, ascent and descent in font units.
inline QByteArray boxFont(int id, const QByteArray& name, const std::vector<BoxGlyph>& glyphs,
                          bool bold = false, bool italic = false,
                          const std::vector<KerningPair>& kerning = {}) {
    const int ascent = 16384, descent = 4096;
    QByteArray body = u16(id);
    body += u8(0x80 | 0x04 | (italic ? 0x02 : 0) | (bold ? 0x01 : 0));
    body += u8(0) + u8(static_cast<int>(name.size())) + name;
    body += u16(static_cast<int>(glyphs.size()));
    std::vector<QByteArray> shapes;
    for (const BoxGlyph& g : glyphs) {
        shapes.push_back(boxGlyphShape(g));
    }
    // Offsets from the start of the offset table: one per glyph and the code table's.
    int offset = 2 * (static_cast<int>(glyphs.size()) + 1);
    QByteArray offsets, table;
    for (const QByteArray& s : shapes) {
        offsets += u16(offset);
        table += s;
        offset += static_cast<int>(s.size());
    }
    offsets += u16(offset);
    body += offsets + table;
    for (const BoxGlyph& g : glyphs) {
        body += u16(g.code);
    }
    body += u16(ascent) + u16(descent) + u16(0);
    for (const BoxGlyph& g : glyphs) {
        body += u16(g.advance);
    }
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        body += rect(0, 0, 0, 0);
    }
    body += u16(static_cast<int>(kerning.size()));
    for (const KerningPair& k : kerning) {
        body += u16(k.left) + u16(k.right) + u16(k.adjustment & 0xFFFF);
    }
    return tag(75, body, true);
}

// A name-only DefineFont3 (no glyphs): what a field drawn with a device font refers to.
inline QByteArray deviceFont(int id, const QByteArray& name) {
    return tag(75,
               u16(id) + u8(0x80) + u8(0) + u8(static_cast<int>(name.size())) + name + u16(0) +
                   u16(0) + u16(0) + u16(0) + u16(0) + u16(0),
               true);
}

struct Field {
    int x0 = 0, y0 = 0, x1 = 2000, y1 = 2000; // bounds, twips
    int fontId = 1;
    int height = 400;
    bool wordWrap = false, multiline = true, html = false, border = false, useOutlines = true;
    bool autoSize = false, password = false;
    bool layout = false;
    int align = 0, leftMargin = 0, rightMargin = 0, indent = 0, leading = 0;
    QByteArray text;
    QByteArray variable; // the variable the field shows, none when empty
};

inline QByteArray editText(int id, const Field& f) {
    QByteArray body = u16(id) + rect(f.x0, f.x1, f.y0, f.y1);
    const int f1 = 0x80 | (f.wordWrap ? 0x40 : 0) | (f.multiline ? 0x20 : 0) |
                   (f.password ? 0x10 : 0) | 0x04 | 0x01;
    const int f2 = (f.autoSize ? 0x40 : 0) | (f.layout ? 0x20 : 0) | (f.border ? 0x08 : 0) |
                   (f.html ? 0x02 : 0) | (f.useOutlines ? 0x01 : 0);
    body += u8(f1) + u8(f2) + u16(f.fontId) + u16(f.height) + bytes({0, 0, 0, 255});
    if (f.layout) {
        body += u8(f.align) + u16(f.leftMargin) + u16(f.rightMargin) + u16(f.indent) +
                u16(f.leading & 0xFFFF);
    }
    body += f.variable + u8(0) + f.text + u8(0);
    return tag(37, body, true);
}

} // namespace swftest
