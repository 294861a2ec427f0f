#pragma once

// Writes small movies field by field for the tests: a bit writer for the packed records and
// helpers for the tag header and the file header.

#include <QByteArray>

#include <cstdint>
#include <initializer_list>

namespace swftest {

class Bits {
public:
    // Appends `bits` bits of `value`, most significant first (two's complement when negative).
    Bits& put(std::int64_t value, unsigned bits) {
        for (unsigned i = bits; i > 0; --i) {
            const int bit = static_cast<int>((static_cast<std::uint64_t>(value) >> (i - 1)) & 1);
            if (used_ % 8 == 0) {
                bytes_.append('\0');
            }
            if (bit) {
                bytes_[bytes_.size() - 1] =
                    static_cast<char>(bytes_.back() | (0x80 >> (used_ % 8)));
            }
            ++used_;
        }
        return *this;
    }
    // Ends the bit field: what follows starts on a byte.
    QByteArray bytes() const { return bytes_; }

private:
    QByteArray bytes_;
    std::size_t used_ = 0;
};

inline QByteArray u8(int v) {
    return QByteArray(1, static_cast<char>(v));
}
inline QByteArray u16(int v) {
    return u8(v & 0xFF) + u8((v >> 8) & 0xFF);
}
inline QByteArray u32(std::uint32_t v) {
    return u16(v & 0xFFFF) + u16(v >> 16);
}
inline QByteArray bytes(std::initializer_list<int> list) {
    QByteArray out;
    for (int v : list) {
        out.append(static_cast<char>(v));
    }
    return out;
}

// RECT with 15-bit fields.
inline QByteArray rect(int xmin, int xmax, int ymin, int ymax) {
    return Bits().put(15, 5).put(xmin, 15).put(xmax, 15).put(ymin, 15).put(ymax, 15).bytes();
}

// MATRIX with a translation only.
inline QByteArray translate(int tx, int ty) {
    return Bits().put(0, 1).put(0, 1).put(16, 5).put(tx, 16).put(ty, 16).bytes();
}

// MATRIX with a scale and a translation.
inline QByteArray scaleTranslate(double sx, double sy, int tx, int ty) {
    return Bits()
        .put(1, 1)
        .put(24, 5)
        .put(static_cast<std::int64_t>(sx * 65536), 24)
        .put(static_cast<std::int64_t>(sy * 65536), 24)
        .put(0, 1)
        .put(16, 5)
        .put(tx, 16)
        .put(ty, 16)
        .bytes();
}

// A tag: short header when the body is under 63 bytes, unless `longForm`.
inline QByteArray tag(int code, const QByteArray& body, bool longForm = false) {
    if (!longForm && body.size() < 63) {
        return u16((code << 6) | static_cast<int>(body.size())) + body;
    }
    return u16((code << 6) | 0x3F) + u32(static_cast<std::uint32_t>(body.size())) + body;
}

// An uncompressed movie: stage 0..width x 0..height twips, 12 fps, `frames` in the header.
inline QByteArray movie(const QByteArray& tags, int version = 8, int width = 2000,
                        int height = 2000, int frames = 1) {
    const QByteArray body = rect(0, width, 0, height) + u16(12 << 8) + u16(frames) + tags;
    return QByteArray("FWS") + u8(version) + u32(static_cast<std::uint32_t>(body.size() + 8)) +
           body;
}

// A straight edge record with 16-bit deltas (num bits - 2 = 14), vertical or horizontal.
inline void straightEdge(Bits& b, int dx, int dy) {
    b.put(1, 1).put(1, 1).put(14, 4).put(0, 1);
    if (dx != 0) {
        b.put(0, 1).put(dx, 16);
    } else {
        b.put(1, 1).put(dy, 16);
    }
}

// DefineShape (version 1) with one solid fill and an optional line style, drawn as the
// axis-aligned rectangle (x0, y0)-(x1, y1) with fill 1 on its inside (clockwise on screen).
// `fillStyle` is the whole FILLSTYLE record; `code` 2 (DefineShape) or 32 (DefineShape3, RGBA).
inline QByteArray rectangleShapeFilled(int id, int x0, int y0, int x1, int y1,
                                       const QByteArray& fillStyle, int code, int lineWidth = -1) {
    QByteArray body = u16(id) + rect(x0, x1, y0, y1);
    body += u8(1) + fillStyle;
    if (lineWidth >= 0) {
        body += u8(1) + u16(lineWidth) + (code == 2 ? bytes({0, 0, 0}) : bytes({0, 0, 0, 255}));
    } else {
        body += u8(0);
    }
    Bits b;
    b.put(1, 4).put(lineWidth >= 0 ? 1 : 0, 4); // fill bits, line bits
    // Style change: move to (x0, y0), fill1 = 1, line = 1 when there is one.
    b.put(0, 1).put(lineWidth >= 0 ? 0x0D : 0x05, 5).put(16, 5).put(x0, 16).put(y0, 16);
    b.put(1, 1);
    if (lineWidth >= 0) {
        b.put(1, 1);
    }
    auto line = [&](int dx, int dy) { straightEdge(b, dx, dy); };
    line(x1 - x0, 0);
    line(0, y1 - y0);
    line(x0 - x1, 0);
    line(0, y0 - y1);
    b.put(0, 1).put(0, 5); // end of shape
    body += b.bytes();
    return tag(code, body);
}

inline QByteArray rectangleShape(int id, int x0, int y0, int x1, int y1, const QByteArray& rgb,
                                 int lineWidth = -1) {
    return rectangleShapeFilled(id, x0, y0, x1, y1, u8(0x00) + rgb, 2, lineWidth);
}

// PlaceObject2 placing `id` at `depth` with a translation.
inline QByteArray place(int id, int depth, int tx = 0, int ty = 0) {
    return tag(26, u8(0x06) + u16(depth) + u16(id) + translate(tx, ty));
}

// PlaceObject3 placing `id` at `depth` with a translation and a list of FILTER records.
inline QByteArray placeFiltered(int id, int depth, int tx, int ty, const QByteArray& filters,
                                int count) {
    return tag(70, u8(0x06) + u8(0x01) + u16(depth) + u16(id) + translate(tx, ty) + u8(count) +
                       filters);
}

// A BLURFILTER record: blur sizes in whole pixels, one pass.
inline QByteArray blurFilter(int blurX, int blurY) {
    return u8(1) + u32(std::uint32_t(blurX) << 16) + u32(std::uint32_t(blurY) << 16) + u8(1 << 3);
}

inline QByteArray showFrame() {
    return tag(1, {});
}
inline QByteArray end() {
    return tag(0, {});
}

} // namespace swftest
