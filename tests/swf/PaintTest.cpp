// How the renderer paints: the stage color, gradients, bitmap fills, color transforms and
// strokes, each on small movies written here, probed pixel by pixel.
#include "Bitmaps.h"
#include "MovieReader.h"
#include "Player.h"
#include "Renderer.h"
#include "SwfBuilder.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace swftest;
using Quality = swf::Renderer::Quality;

struct Rendered {
    std::shared_ptr<swf::Movie> movie;
    QImage image;
};

// Stage `stage` twips square, drawn into `pixels` pixels square after `ticks` ticks.
Rendered renderMovie(const QByteArray& tags, int ticks, int frames = 1,
                     Quality quality = Quality::High, int stage = 2000, int pixels = 100) {
    Rendered r;
    r.movie = std::make_shared<swf::Movie>(swf::readMovie(movie(tags, 8, stage, stage, frames)));
    swf::Player player(r.movie);
    for (int t = 0; t < ticks; ++t) {
        player.tick();
    }
    swf::Renderer renderer(r.movie);
    renderer.setQuality(quality);
    r.image = renderer.renderImage(player.root(), QSize(pixels, pixels));
    return r;
}

QRgb at(const QImage& image, int x, int y) {
    return image.pixel(x, y) | 0xFF000000u;
}

std::string hex(QRgb c) {
    char s[16];
    std::snprintf(s, sizeof s, "#%02x%02x%02x", qRed(c), qGreen(c), qBlue(c));
    return s;
}

// Within `tolerance` in each of R, G and B.
::testing::AssertionResult near(QRgb actual, QRgb expected, int tolerance) {
    if (std::abs(qRed(actual) - qRed(expected)) <= tolerance &&
        std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
        std::abs(qBlue(actual) - qBlue(expected)) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << hex(actual) << " is not within " << tolerance << " of " << hex(expected);
}

QByteArray setBackground(int r, int g, int b) {
    return tag(9, bytes({r, g, b}));
}

// ---------------------------------------------------------------------------------------------
// The stage

// Frame 1 sets white, frame 2 red, frame 3 nothing, frame 4 blue; a sprite shown from frame 1
// sets green in its own frame, which the stage ignores.
TEST(SwfPaintStage, ABackgroundSetInALaterFrameHoldsFromThatFrameOn) {
    const QByteArray sprite =
        tag(39, u16(5) + u16(1) + setBackground(0, 255, 0) + showFrame() + end());
    const QByteArray tags = setBackground(255, 255, 255) + sprite + place(5, 1) + showFrame() +
                            setBackground(255, 0, 0) + showFrame() + showFrame() +
                            setBackground(0, 0, 255) + showFrame() + end();
    const struct {
        int ticks;
        QRgb color;
    } cases[] = {{1, qRgb(255, 255, 255)},
                 {2, qRgb(255, 0, 0)},
                 {3, qRgb(255, 0, 0)},
                 {4, qRgb(0, 0, 255)},
                 {5, qRgb(255, 255, 255)}}; // looped back to frame 1
    for (const auto& c : cases) {
        const Rendered r = renderMovie(tags, c.ticks, 4);
        EXPECT_EQ(at(r.image, 3, 3), c.color) << "tick " << c.ticks;
        EXPECT_EQ(r.movie->background, QColor(255, 255, 255));
    }
}

// ---------------------------------------------------------------------------------------------
// Gradients

struct Stop {
    int ratio;
    QRgb color; // opaque
};

// A gradient FILLSTYLE (RGBA stops): `type` 0x10 linear, 0x12 radial, 0x13 focal.
QByteArray gradientFill(int type, const QByteArray& matrix, int spread, int interpolation,
                        const std::vector<Stop>& stops, double focal = 0) {
    QByteArray out = u8(type) + matrix +
                     u8((spread << 6) | (interpolation << 4) | static_cast<int>(stops.size()));
    for (const Stop& s : stops) {
        out += u8(s.ratio) + bytes({qRed(s.color), qGreen(s.color), qBlue(s.color), 255});
    }
    if (type == 0x13) {
        out += u16(static_cast<int>(std::lround(focal * 256)) & 0xFFFF);
    }
    return out;
}

// The stage's 100 x 100 px covered by one gradient-filled square.
QImage gradientImage(const QByteArray& fill, Quality quality = Quality::High) {
    return renderMovie(rectangleShapeFilled(1, 0, 0, 2000, 2000, fill, 32) + place(1, 1) +
                           showFrame() + end(),
                       1, 1, quality)
        .image;
}

// A linear gradient one entry a pixel wide, entry `first` at pixel column 0: 256 entries over
// 5120 twips (scale 5120 / 32768), its left edge 20 * first twips left of the stage.
QByteArray entryPerPixel(int first) {
    return scaleTranslate(0.15625, 1, 2560 - 20 * first, 0);
}

struct GradientProbe {
    int x, y;
    QRgb expected;
};

struct GradientCase {
    const char* name;
    QByteArray fill;
    std::vector<GradientProbe> probes;
};

void checkGradients(const std::vector<GradientCase>& cases, int tolerance) {
    for (const GradientCase& c : cases) {
        const QImage image = gradientImage(c.fill);
        for (const GradientProbe& p : c.probes) {
            EXPECT_TRUE(near(at(image, p.x, p.y), p.expected, tolerance))
                << c.name << ", pixel " << p.x << "," << p.y;
        }
    }
}

// The table of 256 entries: the first stop's color through its ratio, each segment up to and
// including its end ratio, one entry for each segment of stops at one ratio, the last color
// after the last stop. A pixel shows the entry at its top-left corner.
TEST(SwfPaintGradient, StopsFillATableOf256EntriesInOrder) {
    const QRgb black = qRgb(0, 0, 0), red = qRgb(255, 0, 0), green = qRgb(0, 255, 0),
               blue = qRgb(0, 0, 255), white = qRgb(255, 255, 255);
    checkGradients(
        {
            // Entries ..110 black to red, 111 red, 112 green, 113.. blue to white over 110..255.
            {"three stops at ratio 110",
             gradientFill(0x10, entryPerPixel(105), 0, 0,
                          {{0, black}, {110, red}, {110, green}, {110, blue}, {255, white}}),
             {{4, 50, qRgb(253, 0, 0)},
              {5, 50, red},
              {6, 50, red},
              {7, 50, green},
              {8, 50, qRgb(5, 5, 255)}}},
            // The same bands at ratio 6, just past the first stop's own entries 0..6; the
            // black stop only starts the last segment.
            {"stops at one ratio at the start",
             gradientFill(0x10, entryPerPixel(0), 0, 0,
                          {{6, red}, {6, green}, {6, blue}, {6, black}, {150, white}}),
             {{0, 50, red},
              {7, 50, red},
              {8, 50, green},
              {9, 50, blue},
              {10, 50, qRgb(7, 7, 7)}, // black to white from 6: 4/144 of the way
              {11, 50, qRgb(9, 9, 9)},
              {82, 50, qRgb(135, 135, 135)}}},
            // 0..128 red to blue; 128 -> 64 fills nothing; 64 -> 255 green to white from 129.
            {"a ratio below its predecessor's",
             gradientFill(0x10, entryPerPixel(100), 0, 0,
                          {{0, red}, {128, blue}, {64, green}, {255, white}}),
             {{0, 50, qRgb(56, 0, 199)}, {28, 50, blue}, {29, 50, qRgb(87, 255, 87)}}},
            // Fifteen stops, every 17 entries from 0 to 238, alternately red and blue; the last
            // is red through entry 255. Entry 230 lies 9/17 of the way from blue to red.
            {"fifteen stops",
             gradientFill(0x10, entryPerPixel(200), 0, 0,
                          {{0, red},
                           {17, blue},
                           {34, red},
                           {51, blue},
                           {68, red},
                           {85, blue},
                           {102, red},
                           {119, blue},
                           {136, red},
                           {153, blue},
                           {170, red},
                           {187, blue},
                           {204, red},
                           {221, blue},
                           {238, red}}),
             {{4, 50, red},
              {21, 50, blue},
              {38, 50, red},
              {55, 50, red},
              {30, 50, qRgb(135, 0, 120)}}},
            // Mixed in linear light: entry 128 of black to white is 128/255 of the light, which
            // is 188 in sRGB; entry 64 is 137.
            {"linear RGB",
             gradientFill(0x10, entryPerPixel(64), 0, 1, {{0, black}, {255, white}}),
             {{0, 50, qRgb(137, 137, 137)}, {64, 50, qRgb(188, 188, 188)}}},
        },
        2);
}

// Past the gradient's square: the end entries padded, the table repeated, or reflected. Black to
// white over 64 px from x = 10 (1280 twips, 4 entries a pixel): the pixel at x shows entry
// 4 x - 40 before the spread, whose gray is the entry itself.
TEST(SwfPaintGradient, SpreadPadsRepeatsOrReflectsTheTable) {
    const QByteArray matrix = scaleTranslate(1280.0 / 32768, 1, 840, 0);
    const struct {
        int spread;
        int x;
        int gray;
    } cases[] = {
        {0, 5, 0},    {0, 10, 0},  {0, 40, 120}, {0, 73, 252}, {0, 74, 255},
        {0, 95, 255}, {2, 5, 236}, {2, 73, 252}, {2, 74, 0},   {2, 75, 4},
        {2, 99, 100}, {1, 5, 19},  {1, 73, 252}, {1, 74, 255}, {1, 75, 251},
        {1, 99, 155}, {3, 5, 0},   {3, 95, 255}, // an unknown spread pads
    };
    for (const auto& c : cases) {
        const QImage image = gradientImage(gradientFill(
            0x10, matrix, c.spread, 0, {{0, qRgb(0, 0, 0)}, {255, qRgb(255, 255, 255)}}));
        EXPECT_TRUE(near(at(image, c.x, 50), qRgb(c.gray, c.gray, c.gray), 1))
            << "spread " << c.spread << ", x " << c.x;
    }
}

// Radial gradients run from the centre (50, 50) to the circle of radius 40 px (800 twips);
// focal ones from the focal point on the horizontal radius, half way out (70, 50) here, to
// that circle along the ray through the pixel. Black to white: the gray is the entry, 256 t.
TEST(SwfPaintGradient, RadialAndFocalGradientsMeasureFromTheirCentreOrFocus) {
    const QByteArray matrix = scaleTranslate(800.0 / 16384, 800.0 / 16384, 1000, 1000);
    const std::vector<Stop> stops = {{0, qRgb(0, 0, 0)}, {255, qRgb(255, 255, 255)}};
    auto gray = [](int g) { return qRgb(g, g, g); };
    checkGradients(
        {
            {"radial",
             gradientFill(0x12, matrix, 0, 0, stops),
             {{50, 50, gray(0)},
              {60, 50, gray(64)},
              {40, 50, gray(64)},
              {50, 70, gray(128)},
              {80, 50, gray(192)},
              {89, 50, gray(249)},
              {92, 50, gray(255)}}},
            {"radial, repeated",
             gradientFill(0x12, matrix, 2, 0, stops),
             {{95, 50, gray(32)}, {50, 95, gray(32)}}},
            // From F = (70, 50): to the right the circle is 20 px away, to the left 60 px.
            {"focal half way to the right",
             gradientFill(0x13, matrix, 0, 0, stops, 0.5),
             {{70, 50, gray(0)},
              {80, 50, gray(128)},
              {30, 50, gray(170)},
              {55, 50, gray(64)},
              {95, 50, gray(255)}}},
            {"focal at the centre draws as radial",
             gradientFill(0x13, matrix, 0, 0, stops, 0),
             {{60, 50, gray(64)}, {50, 70, gray(128)}}},
        },
        2);
}

// ---------------------------------------------------------------------------------------------
// Color transforms

// Both terms always given: {mul R, G, B, A}, {add R, G, B, A}.
struct Cx {
    int mul[4];
    int add[4];
};

// CXFORMWITHALPHA with both terms, 15 bits each.
QByteArray cxform(const Cx& c) {
    Bits b;
    b.put(1, 1).put(1, 1).put(15, 4);
    for (int v : c.mul) {
        b.put(v, 15);
    }
    for (int v : c.add) {
        b.put(v, 15);
    }
    return b.bytes();
}

// PlaceObject2 of `id` at `depth` with an identity matrix and a color transform.
QByteArray placeWithCx(int id, int depth, const Cx& c) {
    return tag(26, u8(0x0E) + u16(depth) + u16(id) + translate(0, 0) + cxform(c));
}

// A square over the whole stage of one RGBA color (DefineShape3).
QByteArray squareOf(int id, int r, int g, int b, int a) {
    return rectangleShapeFilled(id, 0, 0, 2000, 2000, u8(0) + bytes({r, g, b, a}), 32);
}

TEST(SwfPaintColor, TransformsMultiplyAddAndClampInFixedPoint) {
    const struct {
        const char* name;
        int color[4];
        Cx cx;
        QRgb expected; // over the white stage
    } cases[] = {
        {"multiplied by 1/2, 1 and 2",
         {200, 100, 50, 255},
         {{128, 256, 512, 256}, {0, 0, 0, 0}},
         qRgb(100, 100, 100)},
        {"added, clamped at both ends",
         {0, 0, 0, 255},
         {{256, 256, 256, 256}, {300, -20, 100, 0}},
         qRgb(255, 0, 100)},
        {"inverted by a negative multiplier",
         {55, 100, 0, 255},
         {{-256, -256, 256, 256}, {255, 255, 0, 0}},
         qRgb(200, 155, 0)},
        // (100 * -1) >> 8 is -1, not 0: 9 once 10 is added.
        {"the product rounded down",
         {100, 100, 100, 255},
         {{-1, 256, 256, 256}, {10, 0, 0, 0}},
         qRgb(9, 100, 100)},
        {"an add on alpha shows a transparent shape",
         {255, 0, 0, 0},
         {{256, 256, 256, 256}, {0, 0, 0, 128}},
         qRgb(255, 127, 127)},
        {"alpha multiplied to 0 hides an opaque one",
         {255, 0, 0, 255},
         {{256, 256, 256, 0}, {0, 0, 0, 0}},
         qRgb(255, 255, 255)},
        {"alpha multiplied by 1/2",
         {0, 0, 255, 255},
         {{256, 256, 256, 128}, {0, 0, 0, 0}},
         qRgb(127, 127, 255)},
    };
    for (const auto& c : cases) {
        const QImage image =
            renderMovie(squareOf(1, c.color[0], c.color[1], c.color[2], c.color[3]) +
                            placeWithCx(1, 1, c.cx) + showFrame() + end(),
                        1)
                .image;
        EXPECT_TRUE(near(at(image, 50, 50), c.expected, 1)) << c.name;
    }
}

// A shape inside a sprite, each placed with a transform: the two compose into one before the
// shape's color meets them, nothing clamped in between.
TEST(SwfPaintColor, NestedTransformsComposeBeforeClamping) {
    const struct {
        const char* name;
        int color[4];
        Cx inner, outer;
        QRgb expected;
    } cases[] = {
        // Composed: add 400 * 128 >> 8 = 200. (Clamped first, 255 would halve to 127.)
        {"an add past 255 then halved",
         {0, 0, 0, 255},
         {{256, 256, 256, 256}, {400, 0, 0, 0}},
         {{128, 256, 256, 256}, {0, 0, 0, 0}},
         qRgb(200, 0, 0)},
        {"inverted twice",
         {30, 60, 90, 255},
         {{-256, -256, -256, 256}, {255, 255, 255, 0}},
         {{-256, -256, -256, 256}, {255, 255, 255, 0}},
         qRgb(30, 60, 90)},
        {"alpha added inside, halved outside",
         {0, 0, 255, 0},
         {{256, 256, 256, 256}, {0, 0, 0, 255}},
         {{256, 256, 256, 128}, {0, 0, 0, 0}},
         qRgb(128, 128, 255)},
        {"each level's add",
         {0, 0, 0, 255},
         {{256, 256, 256, 256}, {10, 20, 30, 0}},
         {{256, 256, 256, 256}, {100, 100, 100, 0}},
         qRgb(110, 120, 130)},
    };
    for (const auto& c : cases) {
        const QByteArray sprite =
            tag(39, u16(2) + u16(1) + placeWithCx(1, 1, c.inner) + showFrame() + end());
        const QImage image =
            renderMovie(squareOf(1, c.color[0], c.color[1], c.color[2], c.color[3]) + sprite +
                            placeWithCx(2, 1, c.outer) + showFrame() + end(),
                        1)
                .image;
        EXPECT_TRUE(near(at(image, 50, 50), c.expected, 1)) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------
// Bitmap fills

QByteArray deflate(const QByteArray& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<qsizetype>(size), '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(data.constData()), static_cast<uLong>(data.size()));
    out.resize(static_cast<qsizetype>(size));
    return out;
}

// DefineBitsLossless2, 32 bits a pixel: premultiplied ARGB texels, row by row.
QByteArray lossless2(int id, int width, int height, const std::vector<QRgb>& texels) {
    QByteArray raw;
    for (QRgb t : texels) {
        raw += bytes({qAlpha(t), qRed(t), qGreen(t), qBlue(t)});
    }
    return tag(36, u16(id) + u8(5) + u16(width) + u16(height) + deflate(raw), true);
}

// MATRIX with scale, rotate/skew and translation terms (16.16 fixed point, 31 bits: up to
// +-16384).
QByteArray matrix(double a, double b, double c, double d, int tx, int ty) {
    auto fixed = [](double v) { return static_cast<std::int64_t>(std::lround(v * 65536)); };
    return Bits()
        .put(1, 1)
        .put(31, 5)
        .put(fixed(a), 31)
        .put(fixed(d), 31)
        .put(1, 1)
        .put(31, 5)
        .put(fixed(b), 31)
        .put(fixed(c), 31)
        .put(16, 5)
        .put(tx, 16)
        .put(ty, 16)
        .bytes();
}

const QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kBlue = qRgb(0, 0, 255),
           kWhite = qRgb(255, 255, 255);

// A 2 x 2 bitmap, red green over blue white, filling the whole stage through `fillMatrix`
// (texels -> twips) with fill type `type`: 0x40 repeating, 0x41 clipped, 0x42 and 0x43 the same
// unsmoothed.
QImage bitmapFillImage(int type, const QByteArray& fillMatrix, Quality quality) {
    const QByteArray fill = u8(type) + u16(7) + fillMatrix;
    return renderMovie(lossless2(7, 2, 2, {kRed, kGreen, kBlue, kWhite}) +
                           rectangleShapeFilled(1, 0, 0, 2000, 2000, fill, 32) + place(1, 1) +
                           showFrame() + end(),
                       1, 1, quality)
        .image;
}

// Texels 10 px square from (10, 10): the bitmap covers 10..30 in x and y. Unsmoothed, a pixel
// takes the texel its centre falls in; a clipped fill extends its edge texels for ever, a
// repeating one tiles.
TEST(SwfPaintBitmap, UnsmoothedFillsTakeTheTexelUnderThePixelCentre) {
    const QByteArray scaled = matrix(200, 0, 0, 200, 200, 200);
    // Turned a quarter: texel (u, v) lies at x = 30 - 10 v, y = 10 + 10 u.
    const QByteArray turned = matrix(0, 200, -200, 0, 600, 200);
    const struct {
        const char* name;
        int type;
        const QByteArray& matrix;
        Quality quality;
        int x, y;
        QRgb expected;
    } cases[] = {
        {"clipped, inside", 0x43, scaled, Quality::High, 15, 15, kRed},
        {"clipped, inside", 0x43, scaled, Quality::High, 25, 15, kGreen},
        {"clipped, inside", 0x43, scaled, Quality::High, 15, 25, kBlue},
        {"clipped, inside", 0x43, scaled, Quality::High, 29, 29, kWhite},
        {"clipped, above and left", 0x43, scaled, Quality::High, 2, 2, kRed},
        {"clipped, right", 0x43, scaled, Quality::High, 90, 12, kGreen},
        {"clipped, below", 0x43, scaled, Quality::High, 12, 90, kBlue},
        {"clipped, below right", 0x43, scaled, Quality::High, 90, 90, kWhite},
        {"clipped, left of the lower row", 0x43, scaled, Quality::High, 0, 25, kBlue},
        {"repeating, next tile", 0x42, scaled, Quality::High, 35, 15, kRed},
        {"repeating, next tile", 0x42, scaled, Quality::High, 45, 15, kGreen},
        {"repeating, tile above left", 0x42, scaled, Quality::High, 5, 5, kWhite},
        {"repeating, far tile", 0x42, scaled, Quality::High, 95, 85, kBlue},
        {"turned", 0x43, turned, Quality::High, 25, 15, kRed},
        {"turned", 0x43, turned, Quality::High, 15, 15, kBlue},
        {"turned", 0x43, turned, Quality::High, 25, 25, kGreen},
        {"turned, clipped past the bitmap", 0x43, turned, Quality::High, 60, 60, kGreen},
        // Low quality smooths no fill: the texel boundary at x = 20 stays sharp.
        {"smoothed fill at low quality", 0x41, scaled, Quality::Low, 19, 12, kRed},
        {"smoothed fill at low quality", 0x41, scaled, Quality::Low, 20, 12, kGreen},
    };
    for (const auto& c : cases) {
        const QImage image = bitmapFillImage(c.type, c.matrix, c.quality);
        EXPECT_EQ(at(image, c.x, c.y), c.expected)
            << c.name << ", pixel " << c.x << "," << c.y << ": " << hex(at(image, c.x, c.y));
    }
}

// Smoothed, a pixel mixes the four texels around its centre by distance, texel centres at
// (i + 0.5) texels: the pixel at (19, 12) lies 0.45 of the way from red's centre to green's.
TEST(SwfPaintBitmap, SmoothedFillsMixTheFourNearestTexels) {
    const QByteArray scaled = matrix(200, 0, 0, 200, 200, 200);
    const struct {
        const char* name;
        int type;
        int x, y;
        QRgb expected;
        int tolerance;
    } cases[] = {
        {"between red and green", 0x41, 19, 12, qRgb(140, 115, 0), 4},
        {"between green and white", 0x41, 28, 20, qRgb(140, 255, 140), 4},
        // Clipped, the edge texels extend: past the edge nothing else is mixed in.
        {"clipped, past the left edge", 0x41, 3, 11, kRed, 0},
        {"clipped, past the right edge", 0x41, 80, 11, kGreen, 0},
        {"clipped, past the corner", 0x41, 80, 80, kWhite, 0},
        // Repeating, the mix runs on into the next tile: 0.45 green, 0.55 red, and a little of
        // the blue and white row below.
        {"repeating, across the tile edge", 0x40, 30, 15, qRgb(139, 115, 13), 4},
    };
    for (const auto& c : cases) {
        const QImage image = bitmapFillImage(c.type, scaled, Quality::High);
        EXPECT_TRUE(near(at(image, c.x, c.y), c.expected, c.tolerance))
            << c.name << ", pixel " << c.x << "," << c.y;
    }
}

// DefineBitsLossless2 holds premultiplied texels: red at half alpha is stored as 128, 0, 0, 128
// and draws half red over the white stage.
TEST(SwfPaintBitmap, PremultipliedTexelsCompositeAsStored) {
    const QByteArray fill = u8(0x43) + u16(7) + matrix(1000, 0, 0, 1000, 0, 0);
    const QImage image =
        renderMovie(lossless2(7, 2, 1, {qRgba(128, 0, 0, 128), qRgba(0, 0, 0, 0)}) +
                        rectangleShapeFilled(1, 0, 0, 2000, 2000, fill, 32) + place(1, 1) +
                        showFrame() + end(),
                    1)
            .image;
    EXPECT_TRUE(near(at(image, 25, 25), qRgb(255, 127, 127), 1));
    EXPECT_EQ(at(image, 75, 25), kWhite);
}

// A JPEG with an alpha plane (DefineBitsJPEG3, or JPEG4 with its deblocking parameter): the
// JPEG's colors are premultiplied by the plane already, and a color above its alpha is taken as
// the alpha. Red at half alpha, stored as 128, 0, 0 (or 255, 0, 0 clamped), draws half red.
TEST(SwfPaintBitmap, AJpegsAlphaPlaneMakesItTranslucent) {
    const struct {
        const char* name;
        int code;
        QRgb stored;
        int alpha;
        QRgb expected;
    } cases[] = {
        {"JPEG3, premultiplied", 35, qRgb(128, 0, 0), 128, qRgb(255, 127, 127)},
        {"JPEG3, a color above its alpha", 35, qRgb(255, 0, 0), 128, qRgb(255, 127, 127)},
        {"JPEG3, opaque", 35, qRgb(0, 0, 255), 255, qRgb(0, 0, 255)},
        {"JPEG3, transparent", 35, qRgb(0, 0, 0), 0, qRgb(255, 255, 255)},
        {"JPEG4", 90, qRgb(128, 0, 0), 128, qRgb(255, 127, 127)},
    };
    for (const auto& c : cases) {
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(c.stored);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.save(&buffer, "JPEG", 100));
        QByteArray body = u16(7) + u32(static_cast<std::uint32_t>(jpeg.size()));
        if (c.code == 90) {
            body += u16(0x0080); // deblocking at half strength
        }
        body += jpeg + deflate(QByteArray(16 * 16, static_cast<char>(c.alpha)));
        const QByteArray fill = u8(0x41) + u16(7) + matrix(200, 0, 0, 200, 0, 0);
        const Rendered r = renderMovie(tag(c.code, body, true) +
                                           rectangleShapeFilled(1, 0, 0, 2000, 2000, fill, 32) +
                                           place(1, 1) + showFrame() + end(),
                                       1);
        EXPECT_TRUE(near(at(r.image, 40, 40), c.expected, 3)) << c.name;
        EXPECT_EQ(r.movie->bitmaps.at(7)->deblock, c.code == 90 ? 0.5 : 0.0) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------
// Strokes

struct LineStyle2 {
    int width;                              // twips
    int startCap = 0, join = 0, endCap = 0; // 0 round, 1 none / bevel, 2 square / miter
    bool noHScale = false, noVScale = false, pixelHinting = false;
    double miterLimit = 3;
};

// DefineShape4 with no fill and one black LINESTYLE2, drawn through `points` (twips) in order.
QByteArray lineShape4(int id, const LineStyle2& l, const std::vector<QPoint>& points) {
    QByteArray body = u16(id) + rect(0, 2000, 0, 2000) + rect(0, 2000, 0, 2000) + u8(0x00);
    body += u8(0);                // no fill styles
    body += u8(1) + u16(l.width); // one line style
    body += Bits()
                .put(l.startCap, 2)
                .put(l.join, 2)
                .put(0, 1)
                .put(l.noHScale, 1)
                .put(l.noVScale, 1)
                .put(l.pixelHinting, 1)
                .put(0, 5)
                .put(0, 1)
                .put(l.endCap, 2)
                .bytes();
    if (l.join == 2) {
        body += u16(static_cast<int>(std::lround(l.miterLimit * 256)));
    }
    body += bytes({0, 0, 0, 255});
    Bits b;
    b.put(0, 4).put(1, 4); // fill bits, line bits
    // Style change: line style 1, move to the first point.
    b.put(0, 1).put(0x09, 5).put(16, 5).put(points[0].x(), 16).put(points[0].y(), 16).put(1, 1);
    for (std::size_t i = 1; i < points.size(); ++i) {
        // A general straight edge with 16-bit deltas.
        b.put(1, 1).put(1, 1).put(14, 4).put(1, 1);
        b.put(points[i].x() - points[i - 1].x(), 16).put(points[i].y() - points[i - 1].y(), 16);
    }
    b.put(0, 1).put(0, 5);
    return tag(83, body + b.bytes());
}

// PlaceObject2 with a scale about the origin.
QByteArray placeScaled(int id, int depth, double sx, double sy) {
    return tag(26, u8(0x06) + u16(depth) + u16(id) + scaleTranslate(sx, sy, 0, 0));
}

QImage strokeImage(const LineStyle2& l, const std::vector<QPoint>& points, double sx = 1,
                   double sy = 1) {
    return renderMovie(lineShape4(1, l, points) + placeScaled(1, 1, sx, sy) + showFrame() + end(),
                       1)
        .image;
}

// How much of column x is covered, in pixels: the sum of its darkness.
double coverage(const QImage& image, int x) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        sum += (255 - qGreen(at(image, x, y))) / 255.0;
    }
    return sum;
}

bool dark(const QImage& image, int x, int y) {
    return qGreen(at(image, x, y)) < 128;
}

// A horizontal line 5 px wide through an object scaled 1 across and 4 down: the width follows
// both scales (their geometric mean), the vertical one only (no horizontal scale), the
// horizontal one only, or neither; a hairline is one pixel whatever the scale.
TEST(SwfPaintStroke, LineWidthsFollowTheirScalingMode) {
    const std::vector<QPoint> line = {{200, 250}, {1800, 250}}; // y 12.5 px, 50 px once scaled
    const struct {
        const char* name;
        LineStyle2 style;
        double sx, sy;
        double pixels;
    } cases[] = {
        {"normal", {100}, 1, 4, 10},
        {"normal, uniform", {100}, 1.5, 1.5, 7.5},
        {"no horizontal scale", {100, 0, 0, 0, true, false}, 1, 4, 20},
        {"no vertical scale", {100, 0, 0, 0, false, true}, 1, 4, 5},
        {"no vertical scale, scaled across", {100, 0, 0, 0, false, true}, 3, 4, 15},
        {"no scale", {100, 0, 0, 0, true, true}, 1, 4, 5},
        {"no scale, shrunk", {100, 0, 0, 0, true, true}, 1, 0.5, 5},
        {"hairline", {0}, 1, 4, 1},
        {"hairline, shrunk", {0}, 1, 0.5, 1},
        {"thinner than a pixel", {10}, 1, 4, 1},
    };
    for (const auto& c : cases) {
        const QImage image = strokeImage(c.style, line, c.sx, c.sy);
        EXPECT_NEAR(coverage(image, 50), c.pixels, 0.15) << c.name;
    }
}

// Pixel hinting rounds the width to whole pixels and moves the line onto the grid: pixel centres
// for an odd width, corners for an even one, so that no row is half covered.
TEST(SwfPaintStroke, PixelHintingSnapsTheLineToWholePixels) {
    const struct {
        const char* name;
        int width, y; // twips
        bool hinting;
        std::vector<int> fullRows, emptyRows;
    } cases[] = {
        {"1 px at y 50.2", 20, 1004, true, {50}, {49, 51}},
        {"1.5 px at y 50.5: 2 px on the corner at 51", 30, 1010, true, {50, 51}, {49, 52}},
        {"3 px at y 50.9", 60, 1018, true, {49, 50, 51}, {48, 52}},
    };
    for (const auto& c : cases) {
        LineStyle2 style{c.width};
        style.pixelHinting = c.hinting;
        style.startCap = style.endCap = 1;
        const QImage image = strokeImage(style, {{200, c.y}, {1800, c.y}});
        for (int y : c.fullRows) {
            EXPECT_EQ(at(image, 50, y), qRgb(0, 0, 0)) << c.name << ", row " << y;
        }
        for (int y : c.emptyRows) {
            EXPECT_EQ(at(image, 50, y), qRgb(255, 255, 255)) << c.name << ", row " << y;
        }
    }
    // Not hinted, the 1.5 px line half covers the rows at its edges.
    const QImage plain = strokeImage(LineStyle2{30, 1, 0, 1}, {{200, 1010}, {1800, 1010}});
    EXPECT_GT(qGreen(at(plain, 50, 49)), 60);
    EXPECT_LT(qGreen(at(plain, 50, 49)), 200);
}

// A line 10 px wide from x 20 to 80 at y 50, each end capped as asked: round reaches 5 px past
// the end as a half disc, square as a half square, none not at all.
TEST(SwfPaintStroke, EachEndTakesItsOwnCap) {
    const struct {
        int startCap, endCap;
        bool startReaches, startCorner, endReaches, endCorner;
    } cases[] = {
        {0, 0, true, false, true, false}, {1, 1, false, false, false, false},
        {2, 2, true, true, true, true},   {0, 1, true, false, false, false},
        {1, 2, false, false, true, true}, {2, 0, true, true, true, false},
    };
    for (const auto& c : cases) {
        LineStyle2 style{200};
        style.startCap = c.startCap;
        style.endCap = c.endCap;
        const QImage image = strokeImage(style, {{400, 1000}, {1600, 1000}});
        const std::string name =
            "caps " + std::to_string(c.startCap) + ", " + std::to_string(c.endCap);
        EXPECT_EQ(dark(image, 17, 50), c.startReaches) << name;
        EXPECT_EQ(dark(image, 16, 46), c.startCorner) << name; // 4 px out, 3.5 up: past a disc
        EXPECT_EQ(dark(image, 82, 50), c.endReaches) << name;
        EXPECT_EQ(dark(image, 83, 46), c.endCorner) << name;
        EXPECT_TRUE(dark(image, 50, 50)) << name;
    }
}

// A V 10 px wide whose two strokes meet at (50, 70) at 36.9 degrees: a miter would reach 15.8 px
// (1.58 widths) below the point. Round joins reach 5 px, bevels 1.6 px, a miter limit of 1 cuts
// the miter off 10 px below.
TEST(SwfPaintStroke, JoinsAndMiterLimits) {
    const struct {
        const char* name;
        int join;
        double limit;
        bool at73, at78, at83;
    } cases[] = {
        {"round", 0, 3, true, false, false},         {"bevel", 1, 3, false, false, false},
        {"miter, limit 3", 2, 3, true, true, true},  {"miter, limit 2", 2, 2, true, true, true},
        {"miter, limit 1", 2, 1, true, true, false},
    };
    for (const auto& c : cases) {
        LineStyle2 style{200};
        style.join = c.join;
        style.miterLimit = c.limit;
        const QImage image = strokeImage(style, {{600, 200}, {1000, 1400}, {1400, 200}});
        EXPECT_EQ(dark(image, 50, 73), c.at73) << c.name;
        EXPECT_EQ(dark(image, 50, 78), c.at78) << c.name;
        EXPECT_EQ(dark(image, 50, 83), c.at83) << c.name;
    }
}

// An aliased line is its outline filled by pixel centres: a pixel is lit when its centre lies
// within half the line's width (one device pixel at least) of the path, round caps and joins
// included. The oracle measures each pixel centre's distance to the curves themselves, sampled
// finely, and leaves out the centres within 0.2 px of the outline's edge, where a tie, the offset
// curves of the outline and their flattening may fall either way.
struct PathEdge {
    bool curve;
    QPoint control, to; // twips
};

QByteArray pathShape4(int id, int width, QPoint start, const std::vector<PathEdge>& edges) {
    QByteArray body = u16(id) + rect(0, 4000, 0, 4000) + rect(0, 4000, 0, 4000) + u8(0x00);
    body += u8(0) + u8(1) + u16(width) + bytes({0, 0}) + bytes({0, 0, 0, 255}); // round, black
    Bits b;
    b.put(0, 4).put(1, 4);
    b.put(0, 1).put(0x09, 5).put(16, 5).put(start.x(), 16).put(start.y(), 16).put(1, 1);
    QPoint at = start;
    for (const PathEdge& e : edges) {
        if (e.curve) {
            b.put(1, 1).put(0, 1).put(14, 4);
            b.put(e.control.x() - at.x(), 16).put(e.control.y() - at.y(), 16);
            b.put(e.to.x() - e.control.x(), 16).put(e.to.y() - e.control.y(), 16);
        } else {
            b.put(1, 1).put(1, 1).put(14, 4).put(1, 1);
            b.put(e.to.x() - at.x(), 16).put(e.to.y() - at.y(), 16);
        }
        at = e.to;
    }
    b.put(0, 1).put(0, 5);
    return tag(83, body + b.bytes());
}

// A circle of eight quadratic curves, each spanning 45 degrees, in whole twips.
std::vector<PathEdge> circleEdges(QPointF centre, double radius, QPoint* start) {
    auto on = [&](double degrees, double r) {
        const double a = degrees * M_PI / 180;
        return QPoint(int(std::lround(centre.x() + r * std::cos(a))),
                      int(std::lround(centre.y() + r * std::sin(a))));
    };
    *start = on(0, radius);
    std::vector<PathEdge> edges;
    for (int k = 0; k < 8; ++k) {
        edges.push_back(
            {true, on(45 * k + 22.5, radius / std::cos(M_PI / 8)), on(45 * (k + 1), radius)});
    }
    return edges;
}

TEST(SwfStrokes, AnAliasedLineLightsThePixelCentresInsideItsOutline) {
    struct Figure {
        const char* name;
        QPoint start;
        std::vector<PathEdge> edges;
    };
    std::vector<Figure> figures;
    for (const auto& [centre, radius] : std::vector<std::pair<QPointF, double>>{
             {{506, 522}, 60}, {{1013, 1007}, 150}, {{1006, 994}, 420}}) {
        Figure f{"circle", {}, {}};
        f.edges = circleEdges(centre, radius, &f.start);
        figures.push_back(f);
    }
    // Runs flat, at 37 degrees, upright, at 135 degrees and at -17 degrees, joined at corners.
    figures.push_back({"zigzag",
                       {203, 207},
                       {{false, {}, {803, 207}},
                        {false, {}, {1203, 507}},
                        {false, {}, {1203, 1107}},
                        {false, {}, {603, 1707}},
                        {false, {}, {1603, 1401}}}});
    for (const int scale : {1, 2}) {
        for (const int width : {0, 20, 40, 60}) {
            const double half = std::max(1.0, width * scale / 20.0) / 2;
            for (const Figure& f : figures) {
                // The path sampled 32 times a segment, in device pixels.
                std::vector<QPointF> points{QPointF(f.start) * scale / 20};
                QPointF from = f.start;
                for (const PathEdge& e : f.edges) {
                    for (int i = 1; i <= 32; ++i) {
                        const double t = i / 32.0;
                        const QPointF p = e.curve ? (1 - t) * (1 - t) * from +
                                                        2 * t * (1 - t) * QPointF(e.control) +
                                                        t * t * QPointF(e.to)
                                                  : from + t * (QPointF(e.to) - from);
                        points.push_back(p * scale / 20);
                    }
                    from = e.to;
                }
                auto distance = [&](QPointF c) {
                    double best = 1e9;
                    for (std::size_t i = 1; i < points.size(); ++i) {
                        const QPointF a = points[i - 1], d = points[i] - a;
                        const double len2 = QPointF::dotProduct(d, d);
                        const double t =
                            len2 > 0 ? std::clamp(QPointF::dotProduct(c - a, d) / len2, 0.0, 1.0)
                                     : 0;
                        const QPointF q = a + t * d - c;
                        best = std::min(best, std::hypot(q.x(), q.y()));
                    }
                    return best;
                };
                const QImage image = renderMovie(pathShape4(1, width, f.start, f.edges) +
                                                     place(1, 1) + showFrame() + end(),
                                                 1, 1, Quality::Low, 2000, 100 * scale)
                                         .image;
                int lit = 0, wrong = 0;
                for (int y = 0; y < image.height(); ++y) {
                    for (int x = 0; x < image.width(); ++x) {
                        const double d = distance(QPointF(x + 0.5, y + 0.5));
                        const bool dark = qGreen(at(image, x, y)) < 128;
                        lit += dark ? 1 : 0;
                        if (std::abs(d - half) >= 0.2 && dark != (d < half) && ++wrong <= 3) {
                            ADD_FAILURE()
                                << f.name << ", width " << width << " twips at scale " << scale
                                << ": pixel " << x << ", " << y << " is "
                                << (dark ? "lit" : "not lit") << ", " << d << " px from the path";
                        }
                    }
                }
                EXPECT_GT(lit, 12) << f.name;
            }
        }
    }
}

} // namespace
