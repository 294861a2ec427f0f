// Lossless bitmaps on hand-written pixels: color-mapped rows padded to 4 bytes, 15-bit RGB,
// 32-bit XRGB and premultiplied ARGB; and the damage a bitmap can carry.
#include "Bitmaps.h"
#include "SwfBuilder.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

using namespace swftest;

// Packs bytes as a zlib stream, header and checksum included, which is what compress() writes;
// both tests below feed the decoder through it.
QByteArray deflate(const QByteArray& data) {
    // compressBound gives the worst-case length, so the buffer can hold even data that grows.
    // compress() then overwrites size with the length really written.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<qsizetype>(size), '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(data.constData()), static_cast<uLong>(data.size()));
    // Cuts the unused tail, which would otherwise follow the stream as stray zero bytes.
    out.resize(static_cast<qsizetype>(size));
    return out;
}

struct LosslessCase {
    const char* name;
    swf::Bitmap::Kind kind;
    swf::LosslessFormat format;
    // tableSize counts the color table's entries themselves, not one less; it is 0 for the formats
    // without a table.
    int width, height, tableSize;
    // A color-mapped case puts its table first, then the index rows.
    QByteArray pixels;          // before compression
    std::vector<QRgb> expected; // premultiplied, row by row
};

class SwfLossless : public testing::TestWithParam<LosslessCase> {};

TEST_P(SwfLossless, DecodesEveryPixel) {
    const LosslessCase& c = GetParam();
    swf::Bitmap b;
    b.kind = c.kind;
    b.format = c.format;
    b.width = c.width;
    b.height = c.height;
    b.colorTableSize = c.tableSize;
    b.data = deflate(c.pixels);
    std::string error;
    const QImage image = swf::decodeBitmap(b, {}, &error);
    // Both assertions stop the test before the loop, which would otherwise read scan lines past
    // the image or index past the expected colors.
    ASSERT_FALSE(image.isNull()) << error;
    ASSERT_EQ(image.size(), QSize(c.width, c.height));
    // One common format lets every case be read as QRgb and compared exactly, whatever format the
    // decoder chose. Opaque pixels get alpha 255 here, as qRgb gives them.
    const QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const QRgb got = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y))[x];
            EXPECT_EQ(got, c.expected[std::size_t(y) * c.width + x]) << "pixel " << x << "," << y;
        }
    }
}

// The padding index 9 lies outside the two-entry table, so it cannot pass for a pixel. In the
// 15-bit case 0x7C00 has all five red bits set, and 31 must widen to a full 255. In the last case
// red 200 over alpha 10 comes out as 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, SwfLossless,
    testing::Values(
        // Two RGB table entries; rows of 3 indices padded to 4 bytes.
        LosslessCase{"color_mapped_rows_padded",
                     swf::Bitmap::Kind::Lossless,
                     swf::LosslessFormat::ColorMapped,
                     3,
                     2,
                     2,
                     bytes({255, 0, 0, 0, 0, 255, /*row 0*/ 0, 1, 0, 9, /*row 1*/ 1, 1, 0, 9}),
                     {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(255, 0, 0), qRgb(0, 0, 255),
                      qRgb(0, 0, 255), qRgb(255, 0, 0)}},
        // RGBA table (premultiplied already) in a Lossless2 bitmap.
        LosslessCase{"color_mapped_alpha",
                     swf::Bitmap::Kind::Lossless2,
                     swf::LosslessFormat::ColorMapped,
                     1,
                     1,
                     1,
                     bytes({64, 0, 0, 128, /*row*/ 0, 0, 0, 0}),
                     {qRgba(64, 0, 0, 128)}},
        // 15-bit: 0RRRRRGG GGGBBBBB, big-endian in each pixel; one pixel, padded to 4 bytes.
        LosslessCase{"pix15_padded",
                     swf::Bitmap::Kind::Lossless,
                     swf::LosslessFormat::Rgb15,
                     1,
                     2,
                     0,
                     bytes({0x7C, 0x00, 0, 0, 0x00, 0x1F, 0, 0}),
                     {qRgb(255, 0, 0), qRgb(0, 0, 255)}},
        // 32-bit: the first byte of XRGB is padding, ignored.
        LosslessCase{"xrgb",
                     swf::Bitmap::Kind::Lossless,
                     swf::LosslessFormat::Rgb32,
                     2,
                     1,
                     0,
                     bytes({0x00, 10, 20, 30, 0xFF, 40, 50, 60}),
                     {qRgb(10, 20, 30), qRgb(40, 50, 60)}},
        // Premultiplied ARGB; a color above its alpha is clamped to it.
        LosslessCase{"argb_premultiplied",
                     swf::Bitmap::Kind::Lossless2,
                     swf::LosslessFormat::Rgb32,
                     2,
                     1,
                     0,
                     bytes({128, 100, 50, 0, 10, 200, 0, 0}),
                     {qRgba(100, 50, 0, 128), qRgba(10, 0, 0, 10)}}),
    [](const testing::TestParamInfo<LosslessCase>& i) { return std::string(i.param.name); });

// One bitmap is damaged in three ways in turn, and each must give a null image and a message
// naming its own cause.
TEST(SwfLossless, ShortOrOversizedDataIsAnError) {
    swf::Bitmap b;
    b.kind = swf::Bitmap::Kind::Lossless;
    b.format = swf::LosslessFormat::Rgb32;
    b.width = 4;
    b.height = 4;
    // 4 x 4 pixels of 4 bytes need 64; these 60 decompress without error, so only the length check
    // can object.
    b.data = deflate(QByteArray(60, '\x7F')); // 64 bytes needed
    std::string error;
    EXPECT_TRUE(swf::decodeBitmap(b, {}, &error).isNull());
    EXPECT_NE(error.find("truncated: 60 of 64 bytes"), std::string::npos) << error;
    // The data is still the short one, so the range message shows that the dimensions are judged
    // before the length.
    b.width = 5000;
    b.height = 5000;
    // Cleared so that a message left from the previous call cannot satisfy the next search.
    error.clear();
    EXPECT_TRUE(swf::decodeBitmap(b, {}, &error).isNull());
    EXPECT_NE(error.find("out of range"), std::string::npos) << error;
    // Back to a size in range, so that the failure comes from the stream.
    b.width = 1;
    b.height = 1;
    // A valid two-byte zlib header, then 0xFF, whose low bits ask for the reserved block type 3,
    // which inflate rejects.
    b.data = QByteArray("\x78\x9C\xFF\xFF", 4);
    error.clear();
    EXPECT_TRUE(swf::decodeBitmap(b, {}, &error).isNull());
    EXPECT_NE(error.find("zlib"), std::string::npos) << error;
}

} // namespace
