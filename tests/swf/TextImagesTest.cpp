// Static text copied from images must look as if drawn from its outlines: the program's own
// preview movie (a greeting that fades in and stays, captions that slide in, hold and fade) played
// through one renderer that keeps its text images, against a fresh renderer for every frame.
#include "MovieReader.h"
#include "Player.h"
#include "Renderer.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

struct Case {
    const char* name;
    swf::Renderer::Quality quality;
    QSize size; // the stage is 689 x 264
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class SwfTextImages : public testing::TestWithParam<Case> {};

// The largest difference of one channel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            largest = std::max({largest, std::abs(qRed(pa[x]) - qRed(pb[x])),
                                std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                                std::abs(qBlue(pa[x]) - qBlue(pb[x])),
                                std::abs(qAlpha(pa[x]) - qAlpha(pb[x]))});
        }
    }
    return largest;
}

TEST_P(SwfTextImages, CopiesLookLikeTheOutlines) {
    QFile file(QString::fromUtf8(QUVANTEL_PREVIEW_MOVIE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    auto movie = std::make_shared<swf::Movie>(swf::readMovie(file.readAll()));
    swf::Player player(movie);
    swf::Renderer kept(movie);
    kept.setQuality(GetParam().quality);
    // Past the end of the first loop, so that the frames drawn from images include the
    // greeting's fade, every caption's hold and fade, and the loop back to the start.
    for (int tick = 1; tick <= 75; ++tick) {
        player.tick();
        swf::Renderer fresh(movie);
        fresh.setQuality(GetParam().quality);
        const QImage expected = fresh.renderImage(player.root(), GetParam().size);
        const QImage shown = kept.renderImage(player.root(), GetParam().size);
        ASSERT_EQ(fresh.textImages().copiesDrawn(), 0);
        ASSERT_LE(largestDifference(shown, expected), 2) << "tick " << tick;
    }
    // The copies were really drawn, and far fewer images made than frames drawn.
    EXPECT_GT(kept.textImages().copiesDrawn(), 75);
    EXPECT_LT(kept.textImages().imagesMade(), 30);
}

INSTANTIATE_TEST_SUITE_P(
    Preview, SwfTextImages,
    testing::Values(Case{"HighQualityAtStageSize", swf::Renderer::Quality::High, {689, 264}},
                    Case{"LowQualityAtStageSize", swf::Renderer::Quality::Low, {689, 264}},
                    Case{"HighQualityScaledUnevenly", swf::Renderer::Quality::High, {943, 361}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
