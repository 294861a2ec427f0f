// The player and the renderer on hand-written movies: what is on the stage after T ticks, and
// the colour of chosen pixels.
#include "MovieReader.h"
#include "Player.h"
#include "Renderer.h"
#include "SwfBuilder.h"

#include <gtest/gtest.h>

namespace {

using namespace swftest;

// Stage 100 x 100 px (2000 twips); background white.
QImage render(const QByteArray& tags, int ticks, int frames = 1) {
    const QByteArray bg = tag(9, bytes({255, 255, 255}));
    auto movieModel =
        std::make_shared<swf::Movie>(swf::readMovie(movie(bg + tags, 8, 2000, 2000, frames)));
    swf::Player player(movieModel);
    for (int t = 0; t < ticks; ++t) {
        player.tick();
    }
    swf::Renderer renderer(movieModel);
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

TEST(SwfRender, AColourTransformMultipliesAddsAndClamps) {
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

TEST(SwfRender, TheRootLoopsAtItsDeclaredLengthAndStops) {
    // Root: frame 1 red, frame 2 blue; a header count of 3 leaves frame 3 as frame 2 was.
    const QByteArray tags = rectangleShape(1, 0, 0, 2000, 2000, bytes({255, 0, 0})) +
                            rectangleShape(2, 0, 0, 2000, 2000, bytes({0, 0, 255})) + place(1, 1) +
                            showFrame() + tag(28, u16(1)) + place(2, 1) + showFrame() + end();
    EXPECT_EQ(at(render(tags, 2, 3), 50, 50), kBlue);
    EXPECT_EQ(at(render(tags, 3, 3), 50, 50), kBlue);
    EXPECT_EQ(at(render(tags, 4, 3), 50, 50), kRed);
    const QByteArray stopping = rectangleShape(1, 0, 0, 2000, 2000, bytes({255, 0, 0})) +
                                rectangleShape(2, 0, 0, 2000, 2000, bytes({0, 0, 255})) +
                                place(1, 1) + showFrame() + tag(28, u16(1)) + place(2, 1) +
                                tag(12, bytes({0x07, 0x00})) + showFrame() + end();
    EXPECT_EQ(at(render(stopping, 5, 2), 50, 50), kBlue);
}

TEST(SwfRender, GradientStopsFillFlashPlayersTableInOrder) {
    // A linear gradient across the stage's 100 px: stops 0 red, 128 blue, 64 green (below its
    // predecessor: fills nothing), 255 white. Entries 0..128 run red to blue; 129..255 run from
    // green to white over the last segment's own ratios 64..255.
    const double scale = 2000.0 / 32768;
    const QByteArray fill = u8(0x10) + scaleTranslate(scale, 1, 1000, 0) + u8(0x04) + u8(0) +
                            bytes({255, 0, 0, 255}) + u8(128) + bytes({0, 0, 255, 255}) + u8(64) +
                            bytes({0, 255, 0, 255}) + u8(255) + bytes({255, 255, 255, 255});
    const QImage image = render(
        rectangleShapeFilled(1, 0, 0, 2000, 2000, fill, 32) + place(1, 1) + showFrame() + end(), 1);
    struct Probe {
        int x;
        QRgb expected;
    };
    // Pixel x covers ratio (x + 0.5) * 2.55.
    for (const Probe& p : {Probe{25, qRgb(128, 0, 127)}, Probe{78, qRgb(182, 255, 182)},
                           Probe{2, qRgb(242, 0, 13)}}) {
        const QRgb got = at(image, p.x, 50);
        EXPECT_NEAR(qRed(got), qRed(p.expected), 6) << "x " << p.x;
        EXPECT_NEAR(qGreen(got), qGreen(p.expected), 6) << "x " << p.x;
        EXPECT_NEAR(qBlue(got), qBlue(p.expected), 6) << "x " << p.x;
    }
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
