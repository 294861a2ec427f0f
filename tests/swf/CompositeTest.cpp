// Layers on hand-written movies: blend modes composed into their backdrop, layers as groups,
// filters and their flags, and cached bitmaps on the device grid.
#include "Blend.h"
#include "Filters.h"
#include "MovieReader.h"
#include "Player.h"
#include "Renderer.h"
#include "SwfBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using namespace swftest;
using swf::BlendMode;

// Stage 100 x 100 px (2000 twips); background white.
QImage render(const QByteArray& tags, swf::Renderer::Quality quality = swf::Renderer::Quality::High,
              QSize size = QSize(100, 100)) {
    const QByteArray bg = tag(9, bytes({255, 255, 255}));
    auto movieModel =
        std::make_shared<swf::Movie>(swf::readMovie(movie(bg + tags + showFrame() + end())));
    swf::Player player(movieModel);
    player.tick();
    swf::Renderer renderer(movieModel);
    renderer.setQuality(quality);
    return renderer.renderImage(player.root(), size);
}

// A DefineShape3 rectangle in one RGBA color.
QByteArray rgbaRect(int id, int x0, int y0, int x1, int y1, QRgb c) {
    return rectangleShapeFilled(id, x0, y0, x1, y1,
                                u8(0) + bytes({qRed(c), qGreen(c), qBlue(c), qAlpha(c)}), 32);
}

QByteArray sprite(int id, const QByteArray& tags) {
    return tag(39, u16(id) + u16(1) + tags + showFrame() + end(), true);
}

// PlaceObject3 with what a case needs: a translation, an alpha multiplier (of 256), a blend
// mode, FILTER records and the bitmap cache byte, each left out unless set.
class Place3 {
public:
    explicit Place3(int id, int depth = 1) : id_(id), depth_(depth) {}
    Place3& at(int tx, int ty) {
        tx_ = tx;
        ty_ = ty;
        return *this;
    }
    Place3& alpha(int mul) {
        alphaMul_ = mul;
        return *this;
    }
    Place3& blend(BlendMode m) {
        blend_ = static_cast<int>(m);
        return *this;
    }
    Place3& filters(const QByteArray& records, int count) {
        filters_ = records;
        filterCount_ = count;
        return *this;
    }
    Place3& cache(int byte) {
        cache_ = byte;
        return *this;
    }
    operator QByteArray() const {
        int flags = 0x02 | 0x04, flags2 = 0;
        QByteArray tail = translate(tx_, ty_);
        if (alphaMul_ >= 0) {
            flags |= 0x08;
            Bits cx;
            cx.put(0, 1).put(1, 1).put(10, 4);
            for (int v : {256, 256, 256, alphaMul_}) {
                cx.put(v, 10);
            }
            tail += cx.bytes();
        }
        if (filterCount_ > 0) {
            flags2 |= 0x01;
            tail += u8(filterCount_) + filters_;
        }
        if (blend_ >= 0) {
            flags2 |= 0x02;
            tail += u8(blend_);
        }
        if (cache_ >= 0) {
            flags2 |= 0x04;
            tail += u8(cache_);
        }
        return tag(70, u8(flags) + u8(flags2) + u16(depth_) + u16(id_) + tail);
    }

private:
    int id_, depth_;
    int tx_ = 0, ty_ = 0;
    int alphaMul_ = -1;
    int blend_ = -1;
    QByteArray filters_;
    int filterCount_ = 0;
    int cache_ = -1;
};

// A deliberately plain second reading of the blend formulas: unpremultiplied doubles.
struct Px {
    double r, g, b, a; // unpremultiplied, 0..1
};

Px fromRgba(QRgb c) {
    return {qRed(c) / 255.0, qGreen(c) / 255.0, qBlue(c) / 255.0, qAlpha(c) / 255.0};
}

double mix(BlendMode m, double s, double d) {
    switch (m) {
    case BlendMode::Multiply:
        return s * d;
    case BlendMode::Screen:
        return 1 - (1 - s) * (1 - d);
    case BlendMode::Lighten:
        return std::max(s, d);
    case BlendMode::Darken:
        return std::min(s, d);
    case BlendMode::Difference:
        return std::abs(s - d);
    case BlendMode::Overlay:
        return d <= 0.5 ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d);
    case BlendMode::HardLight:
        return s <= 0.5 ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d);
    case BlendMode::Invert:
        return 1 - d;
    default:
        return s;
    }
}

// The composed pixel, premultiplied, as doubles.
Px composed(BlendMode m, Px s, Px d) {
    const double sc[3] = {s.r, s.g, s.b}, dc[3] = {d.r, d.g, d.b};
    double out[3];
    double a = s.a + d.a - s.a * d.a;
    for (int k = 0; k < 3; ++k) {
        const double S = sc[k] * s.a, D = dc[k] * d.a;
        switch (m) {
        case BlendMode::Add:
            out[k] = std::min(S + D, 1.0);
            break;
        case BlendMode::Subtract:
            out[k] = std::max(D - S, 0.0);
            break;
        case BlendMode::Alpha:
            out[k] = D * s.a;
            break;
        case BlendMode::Erase:
            out[k] = D * (1 - s.a);
            break;
        case BlendMode::Invert: // the object's colors taken as white
            out[k] = s.a * (1 - d.a) + D * (1 - s.a) + s.a * d.a * mix(m, 1, dc[k]);
            break;
        default:
            out[k] = S * (1 - d.a) + D * (1 - s.a) + s.a * d.a * mix(m, sc[k], dc[k]);
        }
    }
    if (m == BlendMode::Add) {
        a = std::min(s.a + d.a, 1.0);
    } else if (m == BlendMode::Alpha) {
        a = d.a * s.a;
    } else if (m == BlendMode::Erase) {
        a = d.a * (1 - s.a);
    }
    return {out[0], out[1], out[2], a};
}

// A premultiplied pixel over the white stage, in 0..255.
QRgb overWhite(Px p) {
    auto c = [&](double v) { return int(std::lround((v + 1 - p.a) * 255)); };
    return qRgb(c(p.r), c(p.g), c(p.b));
}

void expectNear(QRgb got, QRgb want, int tolerance, const std::string& what) {
    EXPECT_NEAR(qRed(got), qRed(want), tolerance) << what;
    EXPECT_NEAR(qGreen(got), qGreen(want), tolerance) << what;
    EXPECT_NEAR(qBlue(got), qBlue(want), tolerance) << what;
}

constexpr BlendMode kModes[] = {
    BlendMode::Normal,   BlendMode::Layer,   BlendMode::Multiply,  BlendMode::Screen,
    BlendMode::Lighten,  BlendMode::Darken,  BlendMode::Difference, BlendMode::Add,
    BlendMode::Subtract, BlendMode::Invert,  BlendMode::Alpha,     BlendMode::Erase,
    BlendMode::Overlay,  BlendMode::HardLight,
};

std::string hex(QRgb c) {
    return QString::number(c, 16).toStdString();
}

std::string modeName(BlendMode m) {
    return "mode " + std::to_string(static_cast<int>(m));
}

TEST(SwfBlend, ThePublishedExamplesComeOutExactly) {
    struct Case {
        const char* name;
        BlendMode mode;
        QRgb source, backdrop, expected;
    };
    const Case cases[] = {
        {"0xAAA633 add onto 0xDD2200 -> 0xFFC833", BlendMode::Add, qRgb(0xAA, 0xA6, 0x33),
         qRgb(0xDD, 0x22, 0x00), qRgb(0xFF, 0xC8, 0x33)},
        {"0xAA2233 subtract from 0xDDA600 -> 0x338400", BlendMode::Subtract,
         qRgb(0xAA, 0x22, 0x33), qRgb(0xDD, 0xA6, 0x00), qRgb(0x33, 0x84, 0x00)},
        {"0x808080 multiply onto 0x4080FF -> 0x204080", BlendMode::Multiply,
         qRgb(0x80, 0x80, 0x80), qRgb(0x40, 0x80, 0xFF), qRgb(0x20, 0x40, 0x80)},
        {"0xFF0000 difference with 0x00FF80 -> 0xFFFF80", BlendMode::Difference,
         qRgb(0xFF, 0x00, 0x00), qRgb(0x00, 0xFF, 0x80), qRgb(0xFF, 0xFF, 0x80)},
        {"invert of 0x20C0FF -> 0xDF3F00", BlendMode::Invert, qRgb(0x12, 0x34, 0x56),
         qRgb(0x20, 0xC0, 0xFF), qRgb(0xDF, 0x3F, 0x00)},
        {"alpha keeps half of 0x80FF00FF at half alpha", BlendMode::Alpha, qRgba(0, 0, 0, 128),
         qRgba(0x80, 0xFF, 0x00, 0xFF), qRgba(0x40, 0x80, 0x00, 0x80)},
        {"erase of all leaves nothing", BlendMode::Erase, qRgba(9, 9, 9, 255),
         qRgb(0x80, 0xFF, 0x00), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(swf::blendPixel(c.source, c.backdrop, c.mode), c.expected) << c.name;
    }
}

// Every mode on random premultiplied pairs, against the plain reading above.
TEST(SwfBlend, EveryModeFollowsItsFormulaOnAnyAlphas) {
    const unsigned seed = 20261222;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < 2000; ++i) {
        const QRgb s = qPremultiply(qRgba(byte(random), byte(random), byte(random), byte(random)));
        const QRgb d = qPremultiply(qRgba(byte(random), byte(random), byte(random), byte(random)));
        for (BlendMode m : kModes) {
            const Px want = composed(m, fromRgba(qUnpremultiply(s)), fromRgba(qUnpremultiply(d)));
            const QRgb got = swf::blendPixel(s, d, m);
            const std::string what = modeName(m) + ", seed " + std::to_string(seed) + ", pair " +
                                     std::to_string(i);
            // Premultiplied 8-bit inputs carry their own rounding: two levels either way.
            ASSERT_NEAR(qRed(got) / 255.0, want.r, 2.5 / 255) << what;
            ASSERT_NEAR(qGreen(got) / 255.0, want.g, 2.5 / 255) << what;
            ASSERT_NEAR(qBlue(got) / 255.0, want.b, 2.5 / 255) << what;
            ASSERT_NEAR(qAlpha(got) / 255.0, want.a, 1.5 / 255) << what;
        }
    }
}

// Each mode in a movie: a backdrop of color D and an object of color S over it, both inside a
// sprite drawn as a layer, for several colors and alphas. Inside the object the stage shows the
// composed pixel over white; outside it the backdrop, except under alpha, which keeps nothing
// of its layer where the object is not.
TEST(SwfBlend, EachModeComposesItsObjectIntoTheEnclosingLayer) {
    struct Pair {
        QRgb source, backdrop; // unpremultiplied RGBA
    };
    const Pair pairs[] = {
        {qRgba(200, 60, 30, 255), qRgba(40, 160, 220, 255)},
        {qRgba(250, 200, 10, 128), qRgba(90, 30, 200, 200)},
        {qRgba(100, 100, 100, 255), qRgba(30, 200, 120, 100)},
        {qRgba(20, 240, 130, 64), qRgba(250, 250, 250, 255)},
    };
    for (BlendMode m : kModes) {
        for (const Pair& pair : pairs) {
            const QByteArray inner = place(1, 1) + QByteArray(Place3(2, 2).blend(m));
            const QByteArray tags = rgbaRect(1, 0, 0, 2000, 2000, pair.backdrop) +
                                    rgbaRect(2, 500, 500, 1500, 1500, pair.source) +
                                    sprite(10, inner) +
                                    Place3(10).blend(BlendMode::Layer);
            const QImage image = render(tags);
            const Px s = fromRgba(pair.source), d = fromRgba(pair.backdrop);
            const std::string what = modeName(m) + " of " + hex(pair.source) + " onto " +
                                     hex(pair.backdrop);
            expectNear(image.pixel(50, 50), overWhite(composed(m, s, d)), 3, what + ", inside");
            const Px backdrop{d.r * d.a, d.g * d.a, d.b * d.a, d.a};
            expectNear(image.pixel(10, 10),
                       m == BlendMode::Alpha ? qRgb(255, 255, 255) : overWhite(backdrop), 3,
                       what + ", outside");
        }
    }
}

// On the stage, with no layer around them, alpha and erase draw nothing; the other modes
// compose into the opaque stage.
TEST(SwfBlend, OnTheStageAlphaAndEraseDrawNothing) {
    const QRgb source = qRgba(200, 60, 30, 160), backdrop = qRgb(40, 160, 220);
    for (BlendMode m : kModes) {
        const QByteArray tags = rgbaRect(1, 0, 0, 2000, 2000, backdrop) +
                                rgbaRect(2, 500, 500, 1500, 1500, source) + place(1, 1) +
                                QByteArray(Place3(2, 2).blend(m));
        const Px d = fromRgba(backdrop);
        const QRgb want = m == BlendMode::Alpha || m == BlendMode::Erase
                              ? backdrop
                              : overWhite(composed(m, fromRgba(source), d));
        expectNear(render(tags).pixel(50, 50), want, 3, modeName(m));
    }
}

// A layer is one group: its alpha applies to the picture of its children, so overlapping
// children do not show through one another; a normal sprite's alpha goes to each child. Erase
// inside a layer nested in another acts on the inner layer only.
TEST(SwfBlend, ALayerGroupsItsChildrenAndBoundsTheirErase) {
    const QByteArray shapes = rgbaRect(1, 0, 0, 1200, 2000, qRgb(255, 0, 0)) +
                              rgbaRect(2, 800, 0, 2000, 2000, qRgb(0, 0, 255)) +
                              rgbaRect(3, 0, 0, 2000, 2000, qRgb(0, 255, 0)) +
                              sprite(10, place(1, 1) + place(2, 2));
    struct Case {
        const char* name;
        QByteArray tags;
        QRgb overlap; // at (50, 50), where both children lie
    };
    const Case cases[] = {
        {"layer at half alpha", Place3(10).alpha(128).blend(BlendMode::Layer),
         qRgb(127, 127, 255)},
        {"normal at half alpha", Place3(10).alpha(128).blend(BlendMode::Normal),
         qRgb(128, 64, 191)},
        {"erase in an inner layer shows the outer one's green",
         sprite(11, place(1, 1) + Place3(2, 2).blend(BlendMode::Erase)) +
             sprite(12, place(3, 1) + Place3(11, 2).blend(BlendMode::Layer)) +
             QByteArray(Place3(12).blend(BlendMode::Layer)),
         qRgb(0, 255, 0)},
    };
    for (const Case& c : cases) {
        expectNear(render(shapes + c.tags).pixel(50, 50), c.overlap, 3, c.name);
    }
}

} // namespace
