/*
 * Turns a bitmap character into a premultiplied ARGB image. decodeBitmap picks the route by kind:
 * lossless pixels are inflated and unpacked row by row, while the JPEG kinds go through Qt's image
 * readers, with shared tables or an alpha plane merged in where present. A failure comes back as a
 * null image with the reason in *error, and a ReadError thrown on the way ends the same way. No
 * state is kept between calls.
 */
#include "Bitmaps.h"

#include "ByteReader.h"
#include "Container.h"

namespace swf {

namespace {

// Some encoders put an empty JPEG (end-of-image, start-of-image) before the real data; Flash
// accepts it and so do we, by dropping every FFD9 FFD8 pair.
QByteArray cleanJpeg(QByteArray data) {
    if (data.startsWith("\xFF\xD9\xFF\xD8")) {
        data.remove(0, 4);
    }
    const qsizetype at = data.indexOf("\xFF\xD9\xFF\xD8", 2);
    if (at > 0) {
        data.remove(at, 4);
    }
    return data;
}

// The data is first tried untouched with the format detected from its content, so it need not be a
// JPEG. Only when that fails is it cleaned and read strictly as one.
QImage decodeEmbedded(const QByteArray& data) {
    QImage image;
    image.loadFromData(data);
    if (image.isNull()) {
        image.loadFromData(cleanJpeg(data), "JPEG");
    }
    return image;
}

QImage decodeLossless(const Bitmap& b, std::string* error) {
    // Multiplied in 64 bits so that large dimensions cannot overflow before the limit is checked.
    const std::int64_t pixels = std::int64_t(b.width) * b.height;
    if (pixels == 0 || pixels > kMaxBitmapPixels) {
        *error = "bitmap size " + std::to_string(b.width) + "x" + std::to_string(b.height) +
                 " out of range";
        return {};
    }
    const bool alpha = b.kind == Bitmap::Kind::Lossless2;
    std::size_t expected;
    std::size_t tableBytes = 0;
    std::size_t stride;
    if (b.format == LosslessFormat::ColorMapped) {
        tableBytes = std::size_t(b.colorTableSize) * (alpha ? 4 : 3);
        // Rows are padded to a multiple of 4 bytes: a width of 5 gives (5 + 3) & ~3 = 8.
        stride = (std::size_t(b.width) + 3) & ~std::size_t(3);
    } else if (b.format == LosslessFormat::Rgb15) {
        stride = (std::size_t(b.width) * 2 + 3) & ~std::size_t(3);
    } else {
        stride = std::size_t(b.width) * 4;
    }
    // The color table comes first, then the rows. A 5 x 2 color-mapped image with 3 opaque colors
    // needs 9 + 8 * 2 = 25 bytes.
    expected = tableBytes + stride * b.height;
    const QByteArray raw = inflateZlib(b.data, expected);
    // The loops below read up to `expected` bytes without further checks, so shorter data has to
    // be refused here.
    if (static_cast<std::size_t>(raw.size()) < expected) {
        *error = "bitmap data truncated: " + std::to_string(raw.size()) + " of " +
                 std::to_string(expected) + " bytes";
        return {};
    }
    const auto* p = reinterpret_cast<const std::uint8_t*>(raw.constData());
    QImage image(b.width, b.height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        *error = "out of memory for a bitmap";
        return {};
    }
    std::vector<QRgb> table;
    if (b.format == LosslessFormat::ColorMapped) {
        for (int i = 0; i < b.colorTableSize; ++i) {
            const std::uint8_t* c = p + i * (alpha ? 4 : 3);
            // Lossless2 color tables are premultiplied already.
            table.push_back(alpha ? qRgba(c[0], c[1], c[2], c[3]) : qRgb(c[0], c[1], c[2]));
        }
    }
    for (int y = 0; y < b.height; ++y) {
        const std::uint8_t* row = p + tableBytes + stride * y;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < b.width; ++x) {
            if (b.format == LosslessFormat::ColorMapped) {
                const int index = row[x];
                // An index past the end of the table gives a transparent pixel instead of a read
                // out of range.
                out[x] = index < int(table.size()) ? table[index] : qRgba(0, 0, 0, 0);
            } else if (b.format == LosslessFormat::Rgb15) {
                // The high byte comes first and the top bit is ignored. Bytes 7C 00 give r5 = 31,
                // g5 = b5 = 0, hence red 255; a channel of 16 becomes 16 * 255 / 31 = 131.
                const int v = (row[2 * x] << 8) | row[2 * x + 1];
                const int r5 = (v >> 10) & 31, g5 = (v >> 5) & 31, b5 = v & 31;
                out[x] = qRgb(r5 * 255 / 31, g5 * 255 / 31, b5 * 255 / 31);
            } else {
                // The first of the four bytes is the alpha, and it is skipped when the kind
                // carries none.
                const std::uint8_t* c = row + 4 * x;
                if (alpha) {
                    // Premultiplied ARGB; a color above its alpha is clamped to stay valid.
                    const int a = c[0];
                    out[x] = qRgba(std::min<int>(c[1], a), std::min<int>(c[2], a),
                                   std::min<int>(c[3], a), a);
                } else {
                    out[x] = qRgb(c[1], c[2], c[3]);
                }
            }
        }
    }
    return image;
}

} // namespace

QImage decodeBitmap(const Bitmap& b, const QByteArray& jpegTables, std::string* error) {
    try {
        switch (b.kind) {
        case Bitmap::Kind::Lossless:
        case Bitmap::Kind::Lossless2:
            return decodeLossless(b, error);
        case Bitmap::Kind::JpegWithTables: {
            QByteArray data = b.data;
            if (!jpegTables.isEmpty()) {
                QByteArray tables = jpegTables;
                // Tables and image are each a JPEG stream of their own. Dropping the end marker of
                // the first and the start marker of the second joins them into one stream.
                if (tables.endsWith("\xFF\xD9")) {
                    tables.chop(2);
                }
                QByteArray body = data;
                if (body.startsWith("\xFF\xD8")) {
                    body.remove(0, 2);
                }
                data = tables + body;
            }
            QImage image = decodeEmbedded(data);
            // When the joined stream cannot be read, the bitmap's own data is tried without the
            // shared tables.
            if (image.isNull()) {
                image = decodeEmbedded(b.data);
            }
            if (image.isNull()) {
                *error = "JPEG data not readable";
            }
            // Converting a null image yields a null image, so the failure above needs no return of
            // its own.
            return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
        case Bitmap::Kind::Jpeg:
        case Bitmap::Kind::Jpeg3: {
            QImage image = decodeEmbedded(b.data);
            if (image.isNull()) {
                *error = "image data not readable";
                return {};
            }
            if (std::int64_t(image.width()) * image.height() > kMaxBitmapPixels) {
                *error = "bitmap too large";
                return {};
            }
            if (b.kind == Bitmap::Kind::Jpeg3 && !b.alpha.isEmpty()) {
                // The alpha plane holds one byte per pixel with no row padding: at width 10, pixel
                // (3, 2) is byte 2 * 10 + 3 = 23.
                const std::size_t n = std::size_t(image.width()) * image.height();
                const QByteArray alpha = inflateZlib(b.alpha, n);
                image = image.convertToFormat(QImage::Format_RGB32);
                // The JPEG holds colors premultiplied by the alpha plane, as Flash Player
                // composites them; a channel above its alpha is clamped to stay valid.
                QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
                // A plane of any other length is not used at all: every pixel then gets alpha 255
                // and the picture is kept as opaque.
                const bool complete = static_cast<std::size_t>(alpha.size()) == n;
                for (int y = 0; y < image.height(); ++y) {
                    const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
                    for (int x = 0; x < image.width(); ++x) {
                        const int a =
                            complete
                                ? static_cast<std::uint8_t>(alpha[qsizetype(y) * image.width() + x])
                                : 255;
                        row[x] = qRgba(std::min(qRed(in[x]), a), std::min(qGreen(in[x]), a),
                                       std::min(qBlue(in[x]), a), a);
                    }
                }
                return out;
            }
            return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
        }
    } catch (const ReadError& e) {
        *error = e.what();
    }
    return {};
}

} // namespace swf
