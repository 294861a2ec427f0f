// How the renderer paints: the stage color, gradients, bitmap fills, color transforms and
// strokes, each on small movies written here, probed pixel by pixel.
#include "Bitmaps.h"
#include "MovieReader.h"
#include "Player.h"
#include "Renderer.h"
#include "SwfBuilder.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <zlib.h>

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
    const QByteArray sprite = tag(39, u16(5) + u16(1) + setBackground(0, 255, 0) + showFrame() +
                                          end());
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

} // namespace
