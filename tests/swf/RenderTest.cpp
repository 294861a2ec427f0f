// The player and the renderer on hand-written movies: what is on the stage after T ticks, and
// the color of chosen pixels.
#include "Filters.h"
#include "MovieReader.h"
#include "Player.h"
#include "Renderer.h"
#include "SwfBuilder.h"

#include <gtest/gtest.h>

#include <limits>

#include <vector>

namespace {

using namespace swftest;

// Stage 100 x 100 px (2000 twips); background white.
QImage render(const QByteArray& tags, int ticks, int frames = 1,
              swf::Renderer::Quality quality = swf::Renderer::Quality::High) {
    const QByteArray bg = tag(9, bytes({255, 255, 255}));
    auto movieModel =
        std::make_shared<swf::Movie>(swf::readMovie(movie(bg + tags, 8, 2000, 2000, frames)));
    swf::Player player(movieModel);
    for (int t = 0; t < ticks; ++t) {
        player.tick();
    }
    swf::Renderer renderer(movieModel);
    renderer.setQuality(quality);
    return renderer.renderImage(player.root(), QSize(100, 100));
}

QRgb at(const QImage& image, int x, int y) {
    return image.pixel(x, y) | 0xFF000000u;
}

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);

TEST(SwfRender, ASolidRectangleCoversItsPixelsOnly) {
    const QImage image = render(rectangleShape(1, 200, 200, 1000, 600, bytes({255, 0, 0})) +
                                    place(1, 1) + showFrame() + end(),
                                1);
    EXPECT_EQ(at(image, 30, 20), kRed);
    EXPECT_EQ(at(image, 11, 11), kRed);
    EXPECT_EQ(at(image, 48, 28), kRed);
    EXPECT_EQ(at(image, 8, 20), kWhite);
    EXPECT_EQ(at(image, 52, 20), kWhite);
    EXPECT_EQ(at(image, 30, 32), kWhite);
}

TEST(SwfRender, AliasedEdgesFallOnFlashsSideOfThePixelCentres) {
    struct Probe {
        int x, y;
        QRgb expected;
    };
    struct Case {
        const char* name;
        QByteArray tags;
        std::vector<Probe> probes;
    };
    const QByteArray square = rectangleShape(1, 0, 0, 200, 200, bytes({255, 0, 0}));
    const Case cases[] = {
        // 50..130 twips is 2.5..6.5 px: the pixel centres 2.5 and 6.5 lie on the edges. Flash
        // fills the pixels 2..5 across and down, and leaves out 6.
        {"centres on the edges",
         rectangleShape(1, 50, 50, 130, 130, bytes({255, 0, 0})) + place(1, 1),
         {{2, 4, kRed},
          {5, 4, kRed},
          {4, 2, kRed},
          {4, 5, kRed},
          {1, 4, kWhite},
          {6, 4, kWhite},
          {4, 1, kWhite},
          {4, 6, kWhite}}},
        // A 10 px square placed 50.95 px across (1019 twips) covers the pixels 51..60; filtered
        // (a blur of nothing), its picture is drawn from the half pixel before, 50.5 px, and
        // covers 50..59.
        {"plain, 50.95 px across",
         square + place(1, 1, 1019, 200),
         {{50, 15, kWhite}, {51, 15, kRed}, {60, 15, kRed}}},
        {"filtered, 50.95 px across",
         square + placeFiltered(1, 1, 1019, 200, blurFilter(0, 0), 1),
         {{49, 15, kWhite}, {50, 15, kRed}, {59, 15, kRed}, {60, 15, kWhite}}},
    };
    for (const Case& c : cases) {
        const QImage image =
            render(c.tags + showFrame() + end(), 1, 1, swf::Renderer::Quality::Low);
        for (const Probe& p : c.probes) {
            EXPECT_EQ(at(image, p.x, p.y), p.expected)
                << c.name << " (" << p.x << ", " << p.y << ")";
        }
    }
}

TEST(SwfRender, AHairlineIsOneDevicePixelWide) {
    // Width 0 at a scale of one half: still drawn, one pixel wide.
    const QByteArray tags =
        rectangleShape(1, 0, 0, 1000, 1000, bytes({255, 255, 255}), 0) +
        tag(26, u8(0x06) + u16(1) + u16(1) + scaleTranslate(0.5, 0.5, 400, 400)) + showFrame() +
        end();
    const QImage image = render(tags, 1);
    // The top edge runs along y = 20 px (400 twips) from x = 20 to 45.
    int dark = 0;
    for (int y = 17; y <= 23; ++y) {
        dark += qRed(at(image, 30, y)) < 160 ? 1 : 0;
    }
    EXPECT_GE(dark, 1);
    EXPECT_LE(dark, 2);
}

TEST(SwfRender, AMaskClipsTheDepthsUpToItsClipDepthOnly) {
    // The mask (depth 1, clip depth 2) covers the left half; depth 2 is clipped by it, depth 3
    // (above the clip depth) is not.
    const QByteArray tags = rectangleShape(1, 0, 0, 1000, 2000, bytes({0, 0, 0})) +
                            rectangleShape(2, 0, 0, 2000, 1000, bytes({255, 0, 0})) +
                            rectangleShape(3, 0, 1000, 2000, 2000, bytes({0, 0, 255})) +
                            tag(26, u8(0x46) + u16(1) + u16(1) + translate(0, 0) + u16(2)) +
                            place(2, 2) + place(3, 3) + showFrame() + end();
    const QImage image = render(tags, 1);
    EXPECT_EQ(at(image, 25, 25), kRed);
    EXPECT_EQ(at(image, 75, 25), kWhite);
    EXPECT_EQ(at(image, 25, 75), kBlue);
    EXPECT_EQ(at(image, 75, 75), kBlue);
}

TEST(SwfRender, AColorTransformMultipliesAddsAndClamps) {
    // Red (255, 0, 0) with mult (0.5, 1, 1) and add (0, 300, 40): (127, 255, 40).
    Bits cx;
    cx.put(1, 1).put(1, 1).put(11, 4);
    for (int v : {128, 256, 256, 0, 300, 40}) {
        cx.put(v, 11);
    }
    const QByteArray tags = rectangleShape(1, 0, 0, 2000, 2000, bytes({255, 0, 0})) +
                            tag(4, u16(1) + u16(1) + translate(0, 0) + cx.bytes()) + showFrame() +
                            end();
    const QImage image = render(tags, 1);
    EXPECT_EQ(at(image, 50, 50), qRgb(127, 255, 40));
}

TEST(SwfRender, ASpriteAnimatesWhileTheRootHasOneFrame) {
    // Sprite 4: frame 1 red square, frame 2 blue square at the same depth.
    const QByteArray inner =
        place(1, 1) + showFrame() + tag(28, u16(1)) + place(2, 1) + showFrame() + end();
    const QByteArray tags = rectangleShape(1, 0, 0, 2000, 2000, bytes({255, 0, 0})) +
                            rectangleShape(2, 0, 0, 2000, 2000, bytes({0, 0, 255})) +
                            tag(39, u16(4) + u16(2) + inner) + place(4, 1) + showFrame() + end();
    EXPECT_EQ(at(render(tags, 1), 50, 50), kRed);
    EXPECT_EQ(at(render(tags, 2), 50, 50), kBlue);
    EXPECT_EQ(at(render(tags, 3), 50, 50), kRed);
}

TEST(SwfRender, TheRootLoopsAtItsLastFrameWhateverTheHeaderCountsAndStops) {
    // Root: frame 1 red, frame 2 blue; a header count of 3 changes nothing: frame 3 is frame 1.
    const QByteArray tags = rectangleShape(1, 0, 0, 2000, 2000, bytes({255, 0, 0})) +
                            rectangleShape(2, 0, 0, 2000, 2000, bytes({0, 0, 255})) + place(1, 1) +
                            showFrame() + tag(28, u16(1)) + place(2, 1) + showFrame() + end();
    EXPECT_EQ(at(render(tags, 2, 3), 50, 50), kBlue);
    EXPECT_EQ(at(render(tags, 3, 3), 50, 50), kRed);
    EXPECT_EQ(at(render(tags, 4, 3), 50, 50), kBlue);
    const QByteArray stopping = rectangleShape(1, 0, 0, 2000, 2000, bytes({255, 0, 0})) +
                                rectangleShape(2, 0, 0, 2000, 2000, bytes({0, 0, 255})) +
                                place(1, 1) + showFrame() + tag(28, u16(1)) + place(2, 1) +
                                tag(12, bytes({0x07, 0x00})) + showFrame() + end();
    EXPECT_EQ(at(render(stopping, 5, 2), 50, 50), kBlue);
}

TEST(SwfRender, ABlurInsideAMovedSpriteSpreadsABoxItsSizeWideAroundTheObject) {
    // A red 10 px square at 50..60 px, inside a sprite placed at (50, 50) px, blurred. A blur of
    // B px averages a box B px wide centred on the pixel; a pixel it half covers counts half.
    // Blur 5: columns x - 2 .. x + 2, so two columns left of the square a fifth of its red
    // shows. Blur 2: weights 1/4, 1/2, 1/4, so the column next to the square takes a quarter.
    struct Probe {
        int x;
        int share; // of red, in percent
    };
    struct Case {
        int blur;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {5, {{55, 100}, {48, 20}, {47, 0}, {40, 0}, {61, 20}, {62, 0}}},
        {2, {{55, 100}, {50, 75}, {49, 25}, {48, 0}, {59, 75}, {60, 25}, {61, 0}}},
    };
    for (const Case& c : cases) {
        const QByteArray inner =
            placeFiltered(1, 1, 0, 0, blurFilter(c.blur, c.blur), 1) + showFrame() + end();
        const QByteArray tags = rectangleShape(1, 0, 0, 200, 200, bytes({255, 0, 0})) +
                                tag(39, u16(4) + u16(1) + inner) + place(4, 1, 1000, 1000) +
                                showFrame() + end();
        const QImage image = render(tags, 1);
        for (const Probe& p : c.probes) {
            const int expected = 255 - 255 * p.share / 100;
            EXPECT_NEAR(qGreen(at(image, p.x, 55)), expected, 3)
                << "blur " << c.blur << ", x " << p.x;
            EXPECT_EQ(qRed(at(image, p.x, 55)), 255) << "blur " << c.blur << ", x " << p.x;
        }
    }
}

TEST(SwfRender, AnEditTextBorderRunsThroughThePixelsAlongItsBounds) {
    // A field at 10..20 px with a border and no text: one-pixel black lines on the columns and
    // rows 10 and 20, white inside.
    const QByteArray field =
        tag(37, u16(1) + rect(0, 200, 0, 200) + u8(0x00) + u8(0x08) + QByteArray(1, '\0'));
    const QImage image = render(field + place(1, 1, 200, 200) + showFrame() + end(), 1);
    const QRgb black = qRgb(0, 0, 0);
    for (int i : {10, 20}) {
        EXPECT_EQ(at(image, i, 15), black) << "column " << i;
        EXPECT_EQ(at(image, 15, i), black) << "row " << i;
    }
    for (int i : {9, 21}) {
        EXPECT_EQ(at(image, i, 15), kWhite) << "column " << i;
        EXPECT_EQ(at(image, 15, i), kWhite) << "row " << i;
    }
    EXPECT_EQ(at(image, 11, 15), kWhite);
    EXPECT_EQ(at(image, 19, 15), kWhite);
}

TEST(SwfRender, AFilteredObjectsColorTransformAlsoColorsItsGlow) {
    // A black square at 20..40 px with a black 10 px glow and a color transform adding 255 to
    // red: the square and its glow turn red. Three pixels left of the square the glow's 10 px
    // box takes in two of the square's columns whole and a third by half: a quarter of red.
    Bits cx;
    cx.put(1, 1).put(0, 1).put(10, 4);
    for (int v : {255, 0, 0, 0}) {
        cx.put(v, 10);
    }
    const QByteArray glow =
        u8(2) + bytes({0, 0, 0, 255}) + u32(10u << 16) + u32(10u << 16) + u16(0x0100) + u8(0x21);
    const QByteArray tags = rectangleShape(1, 400, 400, 800, 800, bytes({0, 0, 0})) +
                            tag(70, u8(0x0e) + u8(0x01) + u16(1) + u16(1) + translate(0, 0) +
                                        cx.bytes() + u8(1) + glow) +
                            showFrame() + end();
    const QImage image = render(tags, 1);
    EXPECT_EQ(at(image, 30, 30), kRed);
    const QRgb halo = at(image, 17, 30);
    EXPECT_EQ(qRed(halo), 255);
    EXPECT_NEAR(qGreen(halo), 191, 4);
    EXPECT_NEAR(qBlue(halo), 191, 4);
}

TEST(SwfRender, ABevelsStrengthSaturatesBeforeItsColorsAlphaScalesIt) {
    // A black square at 20..80 px with an inner bevel in red at half alpha, both colors, blur
    // 2, 4 px away at 45 degrees, strength 2. Just inside the right edge the two samples are
    // all in and all out: twice full cover, saturated to full, then halved by the alpha.
    const QByteArray bevel = u8(3) + bytes({255, 0, 0, 128}) + bytes({255, 0, 0, 128}) +
                             u32(2u << 16) + u32(2u << 16) + u32(51472) + u32(4u << 16) +
                             u16(0x0200) + u8(0x80 | 0x20 | 1);
    const QByteArray tags = rectangleShape(1, 400, 400, 1600, 1600, bytes({0, 0, 0})) +
                            placeFiltered(1, 1, 0, 0, bevel, 1) + showFrame() + end();
    const QRgb edge = at(render(tags, 1), 78, 50);
    EXPECT_NEAR(qRed(edge), 128, 3);
    EXPECT_EQ(qGreen(edge), 0);
}

TEST(SwfRender, ShapesAreConvertedOncePerCharacter) {
    const QByteArray tags = rectangleShape(1, 0, 0, 400, 400, bytes({255, 0, 0})) + place(1, 1) +
                            place(1, 2, 600, 0) + place(1, 3, 1200, 0) + showFrame() + end();
    auto m = std::make_shared<swf::Movie>(swf::readMovie(movie(tags)));
    swf::Player player(m);
    swf::Renderer renderer(m);
    player.tick();
    for (int i = 0; i < 3; ++i) {
        renderer.renderImage(player.root(), QSize(100, 100));
    }
    EXPECT_EQ(renderer.shapesConverted(), 1);
}

} // namespace

// The color matrix filter maps unpremultiplied colors through the file's floats as they
// stand; any float the file holds gives a color within 0..255 (infinities and NaN included).
TEST(SwfFilters, TheColorMatrixClampsEveryResult) {
    struct Case {
        const char* name;
        float offset[4]; // added to R, G, B, A of the identity matrix
        QRgb expected;   // of an opaque (200, 100, 50) pixel
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"identity", {0, 0, 0, 0}, qRgba(200, 100, 50, 255)},
        {"offsets within range", {20, -40, 100.4f, 0}, qRgba(220, 60, 150, 255)},
        {"huge, negative huge", {1e30f, -1e30f, 3.4e38f, 0}, qRgba(255, 0, 255, 255)},
        {"infinities", {inf, -inf, 0, 0}, qRgba(255, 0, 50, 255)},
        {"not a number", {nan, 0, 0, 0}, qRgba(0, 100, 50, 255)},
        {"alpha to nothing", {0, 0, 0, -inf}, qRgba(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        swf::Filter f;
        f.type = swf::FilterType::ColorMatrix;
        for (int k = 0; k < 4; ++k) {
            f.matrix[5 * k + k] = 1;
            f.matrix[5 * k + 4] = c.offset[k];
        }
        QImage layer(1, 1, QImage::Format_ARGB32_Premultiplied);
        layer.setPixel(0, 0, qRgba(200, 100, 50, 255));
        swf::applyFilters(layer, {f}, 1);
        EXPECT_EQ(layer.pixel(0, 0), c.expected) << c.name;
    }
}

// Filters share a budget of work: a filter that would take more than is left is not applied,
// nor any after it, and one that fits is applied whole.
TEST(SwfFilters, FiltersStopWhereTheirBudgetEnds) {
    auto blurred = [](int filters, long long* budget) {
        QImage layer(40, 40, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        layer.setPixel(20, 20, qRgba(255, 255, 255, 255));
        swf::Filter blur;
        blur.type = swf::FilterType::Blur;
        blur.blurX = blur.blurY = 5;
        blur.passes = 2;
        swf::applyFilters(layer, std::vector<swf::Filter>(filters, blur), 1, budget);
        return layer;
    };
    const long long onePass = 40 * 40;
    const QImage once = blurred(1, nullptr);
    const QImage twice = blurred(2, nullptr);
    ASSERT_NE(once, twice);
    struct Case {
        long long budget;
        int filtersApplied;
        long long left;
    };
    const Case cases[] = {
        {2 * onePass - 1, 0, 2 * onePass - 1}, // not even the first fits
        {2 * onePass, 1, 0},                   // exactly the first
        {3 * onePass, 1, onePass},             // the second does not fit
        {4 * onePass, 2, 0},
    };
    for (const Case& c : cases) {
        long long budget = c.budget;
        const QImage image = blurred(2, &budget);
        const QImage expected = c.filtersApplied == 0   ? blurred(0, nullptr)
                                : c.filtersApplied == 1 ? once
                                                        : twice;
        EXPECT_EQ(image, expected) << "budget " << c.budget;
        EXPECT_EQ(budget, c.left) << "budget " << c.budget;
    }
}
