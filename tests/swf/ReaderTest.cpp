// The reader on hand-written bytes: the bounded readers, the three containers, the header, the
// tag loop and its damage, and the shapes, places and timelines the renderer relies on.
#include "ByteReader.h"
#include "Container.h"
#include "MovieReader.h"
#include "SwfBuilder.h"

#include <gtest/gtest.h>

#include <lzma.h>
#include <zlib.h>

namespace {

using namespace swftest;

bool anyWarningContains(const swf::Movie& m, const std::string& text) {
    for (const std::string& w : m.warnings) {
        if (w.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(SwfByteReader, AFailedReadChangesNothing) {
    const QByteArray data = bytes({0x01, 0x02, 0x03});
    swf::ByteReader r(data);
    EXPECT_EQ(r.u16LE(), 0x0201);
    // One of the three bytes is left when the u16, the u32, skip(2) and sub(2) are tried. Each has
    // to check its whole length before it moves; had one consumed anything, the u8 further down
    // would not find 0x03.
    EXPECT_THROW(r.u16LE(), swf::ReadError);
    EXPECT_EQ(r.position(), 2u);
    EXPECT_THROW(r.u32LE(), swf::ReadError);
    EXPECT_THROW(r.skip(2), swf::ReadError);
    EXPECT_THROW(r.sub(2), swf::ReadError);
    EXPECT_EQ(r.position(), 2u);
    EXPECT_EQ(r.u8(), 0x03);
    EXPECT_TRUE(r.atEnd());
    EXPECT_THROW(r.u8(), swf::ReadError);
}

TEST(SwfByteReader, StringsNeedTheirTerminator) {
    // The length of 5 has to be given: without it the QByteArray would end at the NUL after "ab".
    // The first string moves the reader past its terminator to position 3; "cd" has none, so the
    // second read throws and stays at 3.
    const QByteArray data = QByteArray("ab\0cd", 5);
    swf::ByteReader r(data);
    EXPECT_EQ(r.cString(), QByteArray("ab"));
    EXPECT_THROW(r.cString(), swf::ReadError);
    EXPECT_EQ(r.position(), 3u);
}

TEST(SwfByteReader, SubReaderIsCutToItsLength) {
    const QByteArray data = bytes({1, 2, 3, 4});
    swf::ByteReader r(data);
    // sub() moves the parent past the two bytes at once, so r goes on at the third byte however
    // much of s has been read.
    swf::ByteReader s = r.sub(2);
    EXPECT_EQ(s.u16LE(), 0x0201);
    EXPECT_THROW(s.u8(), swf::ReadError);
    EXPECT_EQ(r.u16LE(), 0x0403);
}

struct BitCase {
    const char* name;
    QByteArray data;
    unsigned bits;
    bool isSigned;
    std::int64_t value;
};

class SwfBitReaderFields : public testing::TestWithParam<BitCase> {};

TEST_P(SwfBitReaderFields, ReadsMostSignificantBitFirst) {
    const BitCase& c = GetParam();
    swf::ByteReader bytesReader(c.data);
    swf::BitReader b(bytesReader);
    const std::int64_t v = c.isSigned ? std::int64_t(b.sb(c.bits)) : std::int64_t(b.ub(c.bits));
    EXPECT_EQ(v, c.value);
}

// 0xA0 starts with the bits 101, which is 5 unsigned and 5 - 8 = -3 signed. Twelve bits from 0x12
// 0x34 are 0x123, the second byte giving only its high half.
INSTANTIATE_TEST_SUITE_P(
    Cases, SwfBitReaderFields,
    testing::Values(BitCase{"ub3_of_0xA0_is_5", bytes({0xA0}), 3, false, 5},
                    BitCase{"sb3_of_0xA0_is_minus3", bytes({0xA0}), 3, true, -3},
                    BitCase{"sb1_of_0x80_is_minus1", bytes({0x80}), 1, true, -1},
                    BitCase{"sb0_is_0", bytes({0xFF}), 0, true, 0},
                    BitCase{"ub12_across_bytes", bytes({0x12, 0x34}), 12, false, 0x123},
                    BitCase{"sb32_of_0x80000000", bytes({0x80, 0, 0, 0}), 32, true, INT32_MIN},
                    BitCase{"ub32_all_ones", bytes({0xFF, 0xFF, 0xFF, 0xFF}), 32, false,
                            0xFFFFFFFFll}),
    [](const testing::TestParamInfo<BitCase>& i) { return std::string(i.param.name); });

TEST(SwfBitReader, RealignsWhenItEndsAndFailsWithoutMoving) {
    const QByteArray data = bytes({0xF0, 0x55});
    swf::ByteReader r(data);
    {
        swf::BitReader b(r);
        // After 3 of the 16 bits are read, 13 remain, so ub(14) fails and must leave the position
        // alone: the next single bit is the fourth 1 of 0xF0. The bit reader's scope then closes
        // four bits into the first byte, and the byte reader goes on at the second, 0x55.
        EXPECT_EQ(b.ub(3), 7u);
        EXPECT_THROW(b.ub(14), swf::ReadError);
        EXPECT_EQ(b.ub(1), 1u);
        EXPECT_THROW(b.ub(33), swf::ReadError);
    }
    EXPECT_EQ(r.position(), 1u);
    EXPECT_EQ(r.u8(), 0x55);
}

QByteArray zlibCompress(const QByteArray& data) {
    // compressBound() gives the worst case as room; compress() then sets size to the bytes really
    // written, and the buffer is cut to that.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<qsizetype>(size), '\0');
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(data.constData()),
                       static_cast<uLong>(data.size())),
              Z_OK);
    out.resize(static_cast<qsizetype>(size));
    return out;
}

// An SWF LZMA body: compressed length, the 5 property bytes, raw LZMA data (the .lzma header's
// 8-byte size left out).
QByteArray swfLzma(const QByteArray& data) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 1);
    lzma_stream s = LZMA_STREAM_INIT;
    EXPECT_EQ(lzma_alone_encoder(&s, &options), LZMA_OK);
    // One lzma_code() call encodes the whole stream and returns LZMA_STREAM_END only if the output
    // fits; the 1024 extra bytes leave room for the header and for small data that does not
    // shrink.
    QByteArray out(data.size() + 1024, '\0');
    s.next_in = reinterpret_cast<const uint8_t*>(data.constData());
    s.avail_in = static_cast<size_t>(data.size());
    s.next_out = reinterpret_cast<uint8_t*>(out.data());
    s.avail_out = static_cast<size_t>(out.size());
    EXPECT_EQ(lzma_code(&s, LZMA_FINISH), LZMA_STREAM_END);
    out.resize(static_cast<qsizetype>(out.size() - s.avail_out));
    lzma_end(&s);
    // The .lzma header is 13 bytes: 5 of properties and 8 of size. The length written in front
    // counts the raw data only, without the properties.
    const QByteArray raw = out.mid(13);
    return u32(static_cast<std::uint32_t>(raw.size())) + out.left(5) + raw;
}

const QByteArray kRedSquareTags =
    rectangleShape(1, 0, 0, 1000, 1000, bytes({255, 0, 0})) + place(1, 1) + showFrame() + end();

TEST(SwfContainer, TheThreeContainersReadTheSameMovie) {
    const QByteArray plain = movie(kRedSquareTags);
    // The first 8 bytes, signature, version and file length, are not compressed in any of the
    // forms, so the packed files reuse bytes 4 to 7 as they are: the length is that of the
    // unpacked movie in all three.
    const QByteArray body = plain.mid(8);
    const QByteArray zlib = QByteArray("CWS") + u8(8) + plain.mid(4, 4) + zlibCompress(body);
    const QByteArray lzma = QByteArray("ZWS") + u8(13) + plain.mid(4, 4) + swfLzma(body);
    for (const QByteArray& file : {plain, zlib, lzma}) {
        const swf::Movie m = swf::readMovie(file);
        EXPECT_EQ(static_cast<char>(m.compression), file[0]);
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(m.warnings.empty()) << m.warnings.front();
        EXPECT_EQ(m.shapes.size(), 1u);
        ASSERT_EQ(m.root.frames.size(), 1u);
        EXPECT_EQ(m.root.frames[0].commands.size(), 1u);
        EXPECT_EQ(m.frameRect, QRectF(0, 0, 2000, 2000));
    }
}

struct BadFile {
    const char* name;
    QByteArray file;
    const char* message;
};

class SwfContainerRejects : public testing::TestWithParam<BadFile> {};

TEST_P(SwfContainerRejects, WithAClearError) {
    // The error is caught by hand because EXPECT_THROW would check its type but not its text.
    try {
        swf::readMovie(GetParam().file);
        ADD_FAILURE() << "read without error";
    } catch (const swf::ReadError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
}

// Initialised from kRedSquareTags, so it must stay below it: globals of one file are set up in the
// order they stand.
const QByteArray kBody = movie(kRedSquareTags).mid(8);

// The GIF is 10 bytes long, so its signature is judged and not its length. 0x78 0x9C is a good
// zlib header, and 0xFF opens a block of type 3, which deflate does not have. left(12) of the LZMA
// body keeps the length, the properties and 3 bytes of data. In the last case 0x78 starts with
// 01111, a rectangle of 15-bit fields: 5 + 4 * 15 = 65 bits, or 9 bytes, of which one is there.
INSTANTIATE_TEST_SUITE_P(
    Cases, SwfContainerRejects,
    testing::Values(
        BadFile{"empty", QByteArray(), "shorter than its 8-byte header"},
        BadFile{"seven_bytes", QByteArray("FWS\x08\0\0\0", 7), "shorter than its 8-byte header"},
        BadFile{"wrong_signature", QByteArray("GIF89a\0\0\0\0", 10), "no FWS, CWS or ZWS"},
        BadFile{"version_0", QByteArray("FWS") + u8(0) + u32(30) + kBody, "version 0"},
        BadFile{"corrupt_zlib", QByteArray("CWS") + u8(8) + u32(30) + bytes({0x78, 0x9C, 0xFF}),
                "zlib"},
        BadFile{"truncated_zlib",
                QByteArray("CWS") + u8(8) + u32(30) + zlibCompress(kBody).left(10), "truncated"},
        BadFile{"lzma_length_over_cap",
                QByteArray("ZWS") + u8(13) + u32(200u << 20) + swfLzma(kBody), "too large"},
        BadFile{"truncated_lzma",
                QByteArray("ZWS") + u8(13) + u32(8 + kBody.size()) + swfLzma(kBody).left(12),
                "lzma"},
        BadFile{"no_header_after_signature", QByteArray("FWS") + u8(8) + u32(9) + u8(0x78),
                "movie header"}),
    [](const testing::TestParamInfo<BadFile>& i) { return std::string(i.param.name); });

TEST(SwfContainer, ZlibOutputIsCappedWithAClearError) {
    // 129 MiB of zeros compresses to about 130 KiB.
    const QByteArray bomb =
        QByteArray("CWS") + u8(8) + u32(100) + zlibCompress(QByteArray(129 << 20, '\0'));
    // The header declares 100 bytes while the body unpacks to 129 MiB, so the limit has to act on
    // the real output and not on the declared length.
    try {
        swf::readMovie(bomb);
        ADD_FAILURE() << "read without error";
    } catch (const swf::ReadError& e) {
        EXPECT_NE(std::string(e.what()).find("larger than"), std::string::npos) << e.what();
    }
}

TEST(SwfContainer, AWrongFileLengthIsToleratedWithAWarning) {
    QByteArray file = movie(kRedSquareTags);
    file.replace(4, 4, u32(5000));
    const swf::Movie m = swf::readMovie(file);
    EXPECT_TRUE(anyWarningContains(m, "header declares 5000 bytes"));
    EXPECT_EQ(m.shapes.size(), 1u);
}

TEST(SwfHeader, RateZeroGetsADefaultAndFramesAreCountedFromShowFrame) {
    QByteArray file =
        movie(place(1, 1) + showFrame() + showFrame() + showFrame() + end(), 8, 2000, 2000, 40);
    // Frame rate at offset 8 + RECT(8 bytes with 15-bit fields... rect is 1+ 60 bits = 9 bytes)
    const int rateAt = 8 + static_cast<int>(rect(0, 2000, 0, 2000).size());
    // The rate is a 16-bit fixed-point number right after the rectangle; both bytes are cleared to
    // make it 0. Its offset is taken from rect() with the movie's own bounds, so it follows the
    // width of the rectangle's fields.
    file[rateAt] = 0;
    file[rateAt + 1] = 0;
    const swf::Movie m = swf::readMovie(file);
    EXPECT_GT(m.frameRate, 0);
    // The header's count is kept as declared, 40, but the length comes from the three ShowFrame
    // tags.
    EXPECT_EQ(m.root.declaredFrameCount, 40);
    EXPECT_EQ(m.root.frames.size(), 3u);
    EXPECT_EQ(m.root.length(), 3);
}

TEST(SwfTags, UnknownTagsAreSkippedAndLongLengthsRead) {
    // mid(2) takes off the shape's 2-byte short tag header so that its body can be wrapped again
    // with a 32-bit length. That works only while the body is under 63 bytes, since a longer one
    // needs the long header from the start.
    const QByteArray tags =
        tag(200, QByteArray(10, 'x')) +
        tag(2, rectangleShape(1, 0, 0, 100, 100, bytes({1, 2, 3})).mid(2), true) + showFrame() +
        end();
    const swf::Movie m = swf::readMovie(movie(tags));
    EXPECT_TRUE(m.warnings.empty()) << m.warnings.front();
    EXPECT_EQ(m.shapes.size(), 1u);
}

// ActionScript 3 blocks are not run; the movie's timeline plays without them, said once however
// many blocks the movie has.
TEST(SwfTags, ActionScript3IsSkippedWithOneWarning) {
    // The five zeros are 4 bytes of flags and an empty name; tag 72 has neither. Two blocks stand
    // in the first frame and one in the second, and the three together give one warning, without
    // costing a shape or a frame.
    const QByteArray abc = tag(82, bytes({0, 0, 0, 0, 0}) + QByteArray(8, 'x'));
    const QByteArray tags = abc + tag(72, QByteArray(8, 'x')) +
                            tag(2, rectangleShape(1, 0, 0, 100, 100, bytes({1, 2, 3})).mid(2)) +
                            showFrame() + abc + showFrame() + end();
    const swf::Movie m = swf::readMovie(movie(tags, 9));
    ASSERT_EQ(m.warnings.size(), 1u);
    EXPECT_TRUE(anyWarningContains(m, "ActionScript 3 is not run")) << m.warnings.front();
    EXPECT_EQ(m.shapes.size(), 1u);
    EXPECT_EQ(m.root.frames.size(), 2u);
}

TEST(SwfTags, ABadTagIsSkippedWithAWarningNamingIt) {
    // DefineShape with fill style type 0x77, which does not exist; the next shape still counts.
    const QByteArray bad = tag(2, u16(1) + rect(0, 10, 0, 10) + u8(1) + u8(0x77));
    const QByteArray tags = bad + rectangleShape(2, 0, 0, 100, 100, bytes({1, 2, 3})) +
                            place(2, 1) + showFrame() + end();
    const swf::Movie m = swf::readMovie(movie(tags));
    // 119 is 0x77 in decimal. The fault stays within its own tag: the length in the tag header
    // tells where the next one starts, so shape 2 is still read.
    EXPECT_TRUE(anyWarningContains(m, "DefineShape skipped: unknown fill style type 119"));
    EXPECT_EQ(m.shapes.count(1), 0u);
    EXPECT_EQ(m.shapes.count(2), 1u);
    EXPECT_EQ(m.root.frames.size(), 1u);
}

TEST(SwfTags, LeftoverBytesAreReportedWithTheTagsName) {
    // The colour takes three bytes of RGB and the tag holds five, so two are left over; the colour
    // still counts.
    const QByteArray tags = tag(9, bytes({1, 2, 3, 4, 5})) + showFrame() + end();
    const swf::Movie m = swf::readMovie(movie(tags));
    EXPECT_TRUE(anyWarningContains(m, "SetBackgroundColor: 2 bytes left over"));
    EXPECT_EQ(m.background, QColor(1, 2, 3));
}

TEST(SwfTags, ATagLongerThanTheRestEndsTheMovieThere) {
    // The tag after the first frame is written by hand: length bits 0x3F announce a 32-bit length,
    // which says 1000 where 20 bytes remain. With no place to look for the next tag, reading ends
    // there and the finished frame is kept.
    const QByteArray tags =
        place(1, 1) + showFrame() + u16((26 << 6) | 0x3F) + u32(1000) + QByteArray(20, '\0');
    const swf::Movie m = swf::readMovie(movie(tags));
    EXPECT_TRUE(anyWarningContains(m, "PlaceObject2: claims 1000 bytes, 20 remain"));
    EXPECT_EQ(m.root.frames.size(), 1u);
}

// Cut anywhere, a movie either fails with an error or reads up to the cut with the damage
// reported; the compressed forms as much as the plain one.
TEST(SwfTags, TruncatedAtEveryOffsetFailsCleanly) {
    const QByteArray full = movie(kRedSquareTags);
    const QByteArray body = full.mid(8);
    const QByteArray zlib = QByteArray("CWS") + u8(8) + full.mid(4, 4) + zlibCompress(body);
    const QByteArray lzma = QByteArray("ZWS") + u8(13) + full.mid(4, 4) + swfLzma(body);
    const std::size_t wholeFrames = swf::readMovie(full).root.frames.size();
    for (const QByteArray& file : {full, zlib, lzma}) {
        int readable = 0;
        // n stops one short of the size, so each file read here has lost at least one byte. An
        // exception other than ReadError would leave the loop and fail the test.
        for (qsizetype n = 0; n < file.size(); ++n) {
            try {
                const swf::Movie m = swf::readMovie(file.left(n));
                // Nothing is lost in silence: without a warning, the movie is whole (an LZMA
                // body can be complete before the last bytes of its stream).
                if (m.warnings.empty()) {
                    EXPECT_EQ(m.root.frames.size(), wholeFrames)
                        << file.left(3).data() << " cut at " << n;
                }
                EXPECT_LE(m.root.frames.size(), wholeFrames);
                ++readable;
            } catch (const swf::ReadError&) {
            }
        }
        // Past the header, a cut movie still reads.
        EXPECT_GT(readable, 0) << file.left(3).data();
    }
}

// A compressed body damaged after its header: the movie holds what came before the damage,
// with a warning that names it.
TEST(SwfContainer, ADamagedCompressedBodyEndsTheMovieWhereTheDamageIs) {
    const QByteArray full = movie(kRedSquareTags);
    // The 4000 bytes after the End tag are padding: they put the damage near the end of the
    // deflated stream behind the tags, so the frame is unpacked before the fault is met.
    QByteArray deflated = zlibCompress(full.mid(8) + QByteArray(4000, '\x01'));
    // Bad bytes past the start of the stream: the stored header and tags come first.
    for (qsizetype i = deflated.size() - 12; i < deflated.size() - 4; ++i) {
        // Eight bytes change, from size - 12 to size - 5; the last four, zlib's Adler-32 checksum,
        // stay as they were.
        deflated[i] = char(0xFF);
    }
    const swf::Movie m = swf::readMovie(QByteArray("CWS") + u8(8) + full.mid(4, 4) + deflated);
    EXPECT_TRUE(anyWarningContains(m, "zlib: ")) << "no damage reported";
    EXPECT_TRUE(anyWarningContains(m, "it ends there"));
    EXPECT_EQ(m.root.frames.size(), swf::readMovie(full).root.frames.size());
}

TEST(SwfShapes, EdgesAreAbsoluteWithTheirStyles) {
    const swf::Movie m = swf::readMovie(
        movie(rectangleShape(7, 100, 200, 1100, 700, bytes({0, 128, 255}), 20) + end()));
    ASSERT_EQ(m.shapes.count(7), 1u);
    const swf::Shape& s = *m.shapes.at(7);
    EXPECT_EQ(s.bounds, QRectF(100, 200, 1000, 500));
    ASSERT_EQ(s.layers.size(), 1u);
    const swf::ShapeLayer& l = s.layers[0];
    ASSERT_EQ(l.fills.size(), 1u);
    EXPECT_EQ(l.fills[0].color, QColor(0, 128, 255));
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_EQ(l.lines[0].width, 20);
    // The file stores an edge as a distance from the last point and the reader adds them up. From
    // (100, 200) the path goes right to (1100, 200), down to (1100, 700), left to (100, 700) and
    // back up to the start.
    ASSERT_EQ(l.edges.size(), 4u);
    EXPECT_EQ(l.edges[0].from, QPointF(100, 200));
    EXPECT_EQ(l.edges[0].to, QPointF(1100, 200));
    EXPECT_EQ(l.edges[2].to, QPointF(100, 700));
    EXPECT_EQ(l.edges[3].to, QPointF(100, 200));
    for (const swf::Edge& e : l.edges) {
        // Styles count from 1 and 0 means none, so fill 1 is fills[0]. The path runs clockwise,
        // which puts the inside on the right of each edge, the side of fill1.
        EXPECT_EQ(e.fill1, 1);
        EXPECT_EQ(e.fill0, 0);
        EXPECT_EQ(e.line, 1);
        EXPECT_FALSE(e.curve);
    }
}

// A morph style holds a start and an end value for each field that changes along the morph, in
// turn; the rest (fill type, gradient spread and stop count, bitmap, line flags) holds for both.
TEST(SwfMorphShapes, StylesReadAsStartAndEndPairs) {
    const QByteArray edges = Bits().put(0, 4).put(0, 4).put(0, 6).bytes(); // no styles, end
    // Two matrices, then the stops as pairs of ratio and RGBA, 5 bytes for the start and 5 for the
    // end: the first stop goes from red at 0 to blue at 10, the second from green at 255 to white
    // at 245.
    const QByteArray gradient = u8(0x10) + translate(100, 0) + translate(200, 0) +
                                u8(0x52) + // reflect, linear RGB, 2 stops
                                bytes({0, 255, 0, 0, 255, 10, 0, 0, 255, 255}) +
                                bytes({255, 0, 255, 0, 255, 245, 255, 255, 255, 255});
    // Type 0x41 is a clipped, smoothed bitmap, hence repeat false and smooth true below.
    const QByteArray bitmap = u8(0x41) + u16(7) + translate(5, 0) + translate(6, 0);
    // Widths 20 -> 60; square start cap, miter join, a fill, no vertical scaling; no end cap;
    // miter limit 2.5; a solid fill from (1,2,3,4) to (5,6,7,8).
    const QByteArray line =
        u16(20) + u16(60) + bytes({0xAA, 0x01, 0x80, 0x02, 0x00, 1, 2, 3, 4, 5, 6, 7, 8});
    const QByteArray styles = u8(2) + gradient + bitmap + u8(1) + line;
    // The start and end bounds come first, then the start and end edge bounds. The 32-bit offset
    // counts from its own end to the end shape's edges, so it covers the styles and the start
    // edges; edges is written twice, once for each shape.
    const QByteArray body = u16(1) + rect(0, 100, 0, 100) + rect(0, 200, 0, 200) +
                            rect(0, 100, 0, 100) + rect(0, 200, 0, 200) + u8(0) +
                            u32(static_cast<std::uint32_t>(styles.size() + edges.size())) + styles +
                            edges + edges;
    const swf::Movie m = swf::readMovie(movie(tag(84, body) + showFrame() + end()));
    ASSERT_TRUE(m.warnings.empty()) << m.warnings.front();
    ASSERT_EQ(m.morphs.count(1), 1u);
    const swf::MorphShape& morph = *m.morphs.at(1);
    ASSERT_EQ(morph.fills.size(), 2u);
    ASSERT_EQ(morph.lines.size(), 1u);

    const swf::MorphFillStyle& g = morph.fills[0];
    for (const swf::FillStyle* f : {&g.start, &g.end}) {
        EXPECT_EQ(f->kind, swf::FillKind::LinearGradient);
        EXPECT_EQ(f->spread, swf::Spread::Reflect);
        EXPECT_EQ(f->interpolation, swf::Interpolation::LinearRgb);
        ASSERT_EQ(f->stops.size(), 2u);
    }
    EXPECT_EQ(g.start.matrix.dx(), 100);
    EXPECT_EQ(g.end.matrix.dx(), 200);
    EXPECT_EQ(g.start.stops[0].ratio, 0);
    EXPECT_EQ(g.start.stops[0].color, QColor(255, 0, 0));
    EXPECT_EQ(g.end.stops[0].ratio, 10);
    EXPECT_EQ(g.end.stops[0].color, QColor(0, 0, 255));
    EXPECT_EQ(g.start.stops[1].ratio, 255);
    EXPECT_EQ(g.start.stops[1].color, QColor(0, 255, 0));
    EXPECT_EQ(g.end.stops[1].ratio, 245);
    EXPECT_EQ(g.end.stops[1].color, QColor(255, 255, 255));

    const swf::MorphFillStyle& b = morph.fills[1];
    for (const swf::FillStyle* f : {&b.start, &b.end}) {
        EXPECT_EQ(f->kind, swf::FillKind::Bitmap);
        EXPECT_EQ(f->bitmapId, 7);
        EXPECT_FALSE(f->repeat);
        EXPECT_TRUE(f->smooth);
    }
    EXPECT_EQ(b.start.matrix.dx(), 5);
    EXPECT_EQ(b.end.matrix.dx(), 6);

    const swf::MorphLineStyle& l = morph.lines[0];
    EXPECT_EQ(l.start.width, 20);
    EXPECT_EQ(l.end.width, 60);
    EXPECT_EQ(l.start.color, QColor(1, 2, 3, 4));
    EXPECT_EQ(l.end.color, QColor(5, 6, 7, 8));
    // 0xAA is 10 10 1 0 1 0 in bits: square start cap, miter join, fill present, horizontal
    // scaling kept, vertical off, no pixel hinting. The low bits 01 of the next byte are the end
    // cap, none. The limit 0x0280 in 8.8 fixed point is 2 + 128 / 256 = 2.5.
    for (const swf::LineStyle* s : {&l.start, &l.end}) {
        EXPECT_EQ(s->startCap, swf::LineCap::Square);
        EXPECT_EQ(s->endCap, swf::LineCap::None);
        EXPECT_EQ(s->join, swf::LineJoin::Miter);
        EXPECT_EQ(s->miterLimit, 2.5);
        EXPECT_FALSE(s->noHScale);
        EXPECT_TRUE(s->noVScale);
        EXPECT_FALSE(s->hasFill); // a filled morph line keeps only its colors
    }
}

TEST(SwfMorphShapes, AMorphLineFillOtherThanSolidSkipsTheTag) {
    const QByteArray edges = Bits().put(0, 4).put(0, 4).put(0, 6).bytes();
    // Of the flags only 0x08, the fill bit, is set, so a fill style follows in place of the two
    // colours; its type 0x10 is a linear gradient. The join is not a miter, so no limit is
    // written.
    const QByteArray line = u16(20) + u16(60) + bytes({0x08, 0x00}) + u8(0x10) + translate(0, 0) +
                            translate(0, 0) + u8(0) + u8(0);
    const QByteArray styles = u8(0) + u8(1) + line;
    const QByteArray body = u16(1) + rect(0, 100, 0, 100) + rect(0, 200, 0, 200) +
                            rect(0, 100, 0, 100) + rect(0, 200, 0, 200) + u8(0) +
                            u32(static_cast<std::uint32_t>(styles.size() + edges.size())) + styles +
                            edges + edges;
    const swf::Movie m = swf::readMovie(movie(tag(84, body) + showFrame() + end()));
    EXPECT_TRUE(m.morphs.empty());
    EXPECT_TRUE(
        anyWarningContains(m, "DefineMorphShape2 skipped: morph line fill other than solid"));
}

TEST(SwfPlace, PlaceObject2FieldsAndRemove) {
    // Flags: move | character | matrix | cxform | ratio | name | clip depth.
    Bits cx;
    // CXFORMWITHALPHA: add and mult, 10 bits; mult 128,256,256,256; add 10,0,0,-5.
    cx.put(1, 1).put(1, 1).put(10, 4);
    // The multipliers come before the additions, though the flags name the additions first; 256
    // stands for 1.0, so 128 halves red. Signed 10-bit fields reach from -512 to 511; 9 bits would
    // end at 255, one short of 256.
    for (int v : {128, 256, 256, 256, 10, 0, 0, -5}) {
        cx.put(v, 10);
    }
    // The fields follow in a fixed order with no marks between them. One read with a wrong length
    // would shift the rest, so the clip depth of 9, the last one, also checks those before it.
    const QByteArray body = u8(0x7F) + u16(5) + u16(3) + translate(40, -60) + cx.bytes() +
                            u16(32768) + QByteArray("clip\0", 5) + u16(9);
    const QByteArray tags = tag(26, body) + showFrame() + tag(28, u16(5)) + showFrame() + end();
    const swf::Movie m = swf::readMovie(movie(tags));
    EXPECT_TRUE(m.warnings.empty()) << m.warnings.front();
    ASSERT_EQ(m.root.frames.size(), 2u);
    const swf::PlaceCommand& c = m.root.frames[0].commands.at(0);
    EXPECT_TRUE(c.move);
    EXPECT_EQ(c.depth, 5);
    EXPECT_EQ(c.characterId, 3);
    EXPECT_EQ(*c.matrix, QTransform::fromTranslate(40, -60));
    EXPECT_EQ(c.cxform->mul[0], 128);
    EXPECT_EQ(c.cxform->add[3], -5);
    EXPECT_EQ(c.ratio, 32768);
    EXPECT_EQ(c.name, QStringLiteral("clip"));
    EXPECT_EQ(c.clipDepth, 9);
    const swf::PlaceCommand& r = m.root.frames[1].commands.at(0);
    EXPECT_EQ(r.kind, swf::PlaceCommand::Kind::Remove);
    EXPECT_EQ(r.depth, 5);
}

TEST(SwfSprites, ASpriteKeepsItsOwnFramesAndTheStopAction) {
    // The DoAction stands after the first ShowFrame, so it belongs to the second frame: a frame
    // collects what comes before its own ShowFrame.
    const QByteArray inner =
        place(1, 1) + showFrame() + tag(12, bytes({0x07, 0x00})) + showFrame() + end();
    const QByteArray tags = tag(39, u16(4) + u16(2) + inner) + place(4, 1) + showFrame() + end();
    const swf::Movie m = swf::readMovie(movie(tags));
    ASSERT_EQ(m.sprites.count(4), 1u);
    const swf::Timeline& t = m.sprites.at(4)->timeline;
    EXPECT_EQ(t.declaredFrameCount, 2);
    ASSERT_EQ(t.frames.size(), 2u);
    EXPECT_TRUE(t.frames[0].actions.empty());
    ASSERT_EQ(t.frames[1].actions.size(), 1u);
    // The block is kept as raw bytes: 0x07 is stop and 0x00 ends the block.
    EXPECT_EQ(t.frames[1].actions[0], bytes({0x07, 0x00}));
}

} // namespace
