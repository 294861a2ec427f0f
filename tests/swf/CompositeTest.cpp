// Layers on hand-written movies: blend modes composed into their backdrop, layers as groups,
// filters and their flags, and cached bitmaps on the device grid.
#include "Blend.h"
#include "Filters.h"
#include "MovieReader.h"
#include "Player.h"
#include "Renderer.h"
#include "SwfBuilder.h"

#include <QPixmap>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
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
    BlendMode::Normal,   BlendMode::Layer,     BlendMode::Multiply,   BlendMode::Screen,
    BlendMode::Lighten,  BlendMode::Darken,    BlendMode::Difference, BlendMode::Add,
    BlendMode::Subtract, BlendMode::Invert,    BlendMode::Alpha,      BlendMode::Erase,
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
        {"0xAA2233 subtract from 0xDDA600 -> 0x338400", BlendMode::Subtract, qRgb(0xAA, 0x22, 0x33),
         qRgb(0xDD, 0xA6, 0x00), qRgb(0x33, 0x84, 0x00)},
        {"0x808080 multiply onto 0x4080FF -> 0x204080", BlendMode::Multiply, qRgb(0x80, 0x80, 0x80),
         qRgb(0x40, 0x80, 0xFF), qRgb(0x20, 0x40, 0x80)},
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
            const std::string what =
                modeName(m) + ", seed " + std::to_string(seed) + ", pair " + std::to_string(i);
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
                                    sprite(10, inner) + Place3(10).blend(BlendMode::Layer);
            const QImage image = render(tags);
            const Px s = fromRgba(pair.source), d = fromRgba(pair.backdrop);
            const std::string what =
                modeName(m) + " of " + hex(pair.source) + " onto " + hex(pair.backdrop);
            expectNear(image.pixel(50, 50), overWhite(composed(m, s, d)), 3, what + ", inside");
            const Px backdrop{d.r * d.a, d.g * d.a, d.b * d.a, d.a};
            expectNear(image.pixel(10, 10),
                       m == BlendMode::Alpha ? qRgb(255, 255, 255) : overWhite(backdrop), 3,
                       what + ", outside");
        }
    }
}

// A widget or pixmap is no image the renderer can compose on: the frame is drawn into one and
// copied, with the same pixels as drawn into an image directly.
TEST(SwfBlend, ATargetThatIsNoImageGetsTheSamePicture) {
    const QByteArray tags = rgbaRect(1, 0, 0, 2000, 2000, qRgb(40, 160, 220)) +
                            rgbaRect(2, 500, 500, 1500, 1500, qRgba(200, 60, 30, 160)) +
                            place(1, 1) + Place3(2, 2).blend(BlendMode::Difference);
    const QByteArray bg = tag(9, bytes({255, 255, 255}));
    auto movieModel =
        std::make_shared<swf::Movie>(swf::readMovie(movie(bg + tags + showFrame() + end())));
    swf::Player player(movieModel);
    player.tick();
    swf::Renderer renderer(movieModel);
    const QImage direct = renderer.renderImage(player.root(), QSize(100, 100));
    QPixmap pixmap(120, 110);
    pixmap.fill(Qt::black);
    {
        QPainter p(&pixmap);
        const QRect stage(10, 5, 100, 100);
        renderer.render(p, player.root(),
                        swf::Renderer::stageTransform(movieModel->frameRect, stage.size()) *
                            QTransform::fromTranslate(stage.x(), stage.y()),
                        stage);
    }
    const QImage copied = pixmap.toImage().copy(10, 5, 100, 100);
    for (const QPoint at : {QPoint(50, 50), QPoint(10, 10), QPoint(25, 25), QPoint(74, 74)}) {
        EXPECT_EQ(copied.pixel(at) | 0xFF000000u, direct.pixel(at) | 0xFF000000u)
            << at.x() << ", " << at.y();
    }
    EXPECT_EQ(pixmap.toImage().pixel(5, 50) | 0xFF000000u, 0xFF000000u) << "outside the stage";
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
        {"layer at half alpha", Place3(10).alpha(128).blend(BlendMode::Layer), qRgb(127, 127, 255)},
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

// FILTER records. Sizes in pixels; angles in degrees.
QByteArray fixed16(double v) {
    return u32(std::uint32_t(std::int32_t(std::lround(v * 65536))));
}
QByteArray fixed8(double v) {
    return u16(int(std::lround(v * 256)) & 0xFFFF);
}
QByteArray f32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return u32(bits);
}
QByteArray rgba(QRgb c) {
    return bytes({qRed(c), qGreen(c), qBlue(c), qAlpha(c)});
}
double radians(double degrees) {
    return degrees * std::numbers::pi / 180;
}

constexpr int kInner = 0x80, kKnockout = 0x40, kComposite = 0x20, kOnTop = 0x10;

QByteArray dropShadow(QRgb color, double blur, double angle, double distance, double strength,
                      int flags, int passes = 1) {
    return u8(0) + rgba(color) + fixed16(blur) + fixed16(blur) + fixed16(radians(angle)) +
           fixed16(distance) + fixed8(strength) + u8(flags | passes);
}
QByteArray glow(QRgb color, double blur, double strength, int flags) {
    return u8(2) + rgba(color) + fixed16(blur) + fixed16(blur) + fixed8(strength) + u8(flags | 1);
}
QByteArray bevel(QRgb first, QRgb second, double blur, double angle, double distance, int flags) {
    return u8(3) + rgba(first) + rgba(second) + fixed16(blur) + fixed16(blur) +
           fixed16(radians(angle)) + fixed16(distance) + fixed8(1) + u8(flags | 1);
}
QByteArray gradientFilter(int type, const std::vector<std::pair<int, QRgb>>& stops, double blur,
                          double angle, double distance, int flags) {
    QByteArray out = u8(type) + u8(int(stops.size()));
    for (const auto& [ratio, color] : stops) {
        out += rgba(color);
    }
    for (const auto& [ratio, color] : stops) {
        out += u8(ratio);
    }
    return out + fixed16(blur) + fixed16(blur) + fixed16(radians(angle)) + fixed16(distance) +
           fixed8(1) + u8(flags | 1);
}
QByteArray convolution(int kx, int ky, const std::vector<float>& kernel, float divisor, float bias,
                       QRgb fallback, bool clamp, bool preserveAlpha) {
    QByteArray out = u8(5) + u8(kx) + u8(ky) + f32(divisor) + f32(bias);
    for (float k : kernel) {
        out += f32(k);
    }
    return out + rgba(fallback) + u8((clamp ? 2 : 0) | (preserveAlpha ? 1 : 0));
}

const QRgb kWhite = qRgb(255, 255, 255), kRed = qRgb(255, 0, 0), kBlue = qRgb(0, 0, 255),
           kGreen = qRgb(0, 255, 0);

struct Probe {
    int x, y;
    QRgb expected;
};

// A blue square at 20..40 px with an unblurred red shadow 4 px to the right: the shadow alone
// covers 40..44, the object alone 20..24, both 24..40. Inner, the shadow is the outside moved
// right, so it shows inside the object's first 4 columns.
TEST(SwfFilters, AShadowMeetsItsObjectAsItsFlagsSay) {
    struct Case {
        const char* name;
        int flags;
        QRgb objectOnly, both, shadowOnly; // at x 21, 30 and 42
    };
    const Case cases[] = {
        {"outer", kComposite, kBlue, kBlue, kRed},
        {"outer, knockout", kComposite | kKnockout, kWhite, kWhite, kRed},
        {"outer, object hidden", 0, kWhite, kRed, kRed},
        {"inner", kComposite | kInner, kRed, kBlue, kWhite},
        {"inner, knockout", kComposite | kInner | kKnockout, kRed, kWhite, kWhite},
        {"inner, object hidden", kInner, kRed, kWhite, kWhite},
    };
    for (const Case& c : cases) {
        const QByteArray tags =
            rgbaRect(1, 400, 400, 800, 800, kBlue) +
            Place3(1).filters(dropShadow(kRed | 0xFF000000u, 0, 0, 4, 1, c.flags), 1);
        const QImage image = render(tags);
        expectNear(image.pixel(21, 30), c.objectOnly, 2, std::string(c.name) + ", object only");
        expectNear(image.pixel(30, 30), c.both, 2, std::string(c.name) + ", both");
        expectNear(image.pixel(42, 30), c.shadowOnly, 2, std::string(c.name) + ", shadow only");
        // Left of the object nothing shows; an inner shade there would if not cut to the inside.
        expectNear(image.pixel(17, 30), kWhite, 2, std::string(c.name) + ", left of it");
    }
}

// The shadow moves `distance` along `angle` (y down), rounded to whole pixels, and as far
// again when the stage is shown twice as large.
TEST(SwfFilters, AShadowMovesItsDistanceAlongItsAngle) {
    struct Case {
        double angle, distance;
        int scale;
        Probe shadow, clear;
    };
    const Case cases[] = {
        {0, 4, 1, {42, 30, kRed}, {30, 42, kWhite}},
        {90, 4, 1, {30, 42, kRed}, {42, 30, kWhite}},
        {180, 6, 1, {15, 30, kRed}, {42, 30, kWhite}},
        {45, 4, 1, {42, 42, kRed}, {21, 42, kWhite}},  // 2.83 px each way: 3
        {270, 3, 2, {60, 35, kRed}, {60, 33, kWhite}}, // 6 device pixels up
    };
    for (const Case& c : cases) {
        const QByteArray tags =
            rgbaRect(1, 400, 400, 800, 800, kBlue) +
            Place3(1).filters(dropShadow(0xFFFF0000u, 0, c.angle, c.distance, 1, kComposite), 1);
        const QImage image =
            render(tags, swf::Renderer::Quality::High, QSize(100 * c.scale, 100 * c.scale));
        const std::string what = "angle " + std::to_string(c.angle);
        expectNear(image.pixel(c.shadow.x, c.shadow.y), c.shadow.expected, 2, what);
        expectNear(image.pixel(c.clear.x, c.clear.y), c.clear.expected, 2, what);
    }
}

// A glow 4 px wide on the edge of an object filling x < 50: the blurred alpha is 3/8 just
// outside and 1/8 a pixel further (a box 4 px wide: whole neighbours, half ones at its ends).
// The strength multiplies it and saturates at full cover before the color's alpha scales it.
TEST(SwfFilters, AGlowsStrengthSaturatesBeforeItsColorsAlpha) {
    struct Case {
        double strength;
        int alpha;
    };
    const Case cases[] = {{0.5, 255}, {1, 255}, {3, 255}, {8, 255}, {1, 128}, {3, 128}, {8, 64}};
    for (const Case& c : cases) {
        const QByteArray tags =
            rgbaRect(1, 0, 0, 1000, 2000, kBlue) +
            Place3(1).filters(glow(qRgba(255, 0, 0, c.alpha), 4, c.strength, kComposite), 1);
        const QImage image = render(tags);
        for (const auto& [x, blurred] : {std::pair{50, 3.0 / 8}, std::pair{51, 1.0 / 8}}) {
            const double cover = std::min(blurred * c.strength, 1.0) * c.alpha / 255;
            const QRgb want =
                qRgb(255, int(std::lround(255 * (1 - cover))), int(std::lround(255 * (1 - cover))));
            expectNear(image.pixel(x, 50), want, 2,
                       "strength " + std::to_string(c.strength) + ", alpha " +
                           std::to_string(c.alpha) + ", x " + std::to_string(x));
        }
    }
}

// Quality n runs the box n times: against a plain convolution of the box with itself (quality
// 0 not at all).
TEST(SwfFilters, EachPassRunsTheBoxAgain) {
    for (int passes : {0, 1, 2, 3}) {
        std::vector<double> kernel{1};
        for (int n = 0; n < passes; ++n) {
            std::vector<double> next(kernel.size() + 4, 0); // a 5 px box
            for (std::size_t i = 0; i < kernel.size(); ++i) {
                for (int k = 0; k < 5; ++k) {
                    next[i + k] += kernel[i] / 5;
                }
            }
            kernel = next;
        }
        const int half = int(kernel.size() / 2);
        const QByteArray blur = u8(1) + fixed16(5) + fixed16(5) + u8(passes << 3);
        const QImage image =
            render(rgbaRect(1, 0, 0, 1000, 2000, kRed) + Place3(1).filters(blur, 1));
        for (int x = 49 - half; x <= 51 + half; ++x) {
            double red = 0; // share of the object (x < 50) under the kernel centred on x
            for (int k = -half; k <= half; ++k) {
                red += x + k < 50 ? kernel[std::size_t(k + half)] : 0;
            }
            EXPECT_NEAR(qGreen(image.pixel(x, 50)), 255 * (1 - red), 3)
                << passes << " passes, x " << x;
        }
    }
}

// A green square at 20..60 px, bevelled with red first and blue second, 2 px at 45 degrees
// (1 px each way) without blur: red shows along the top and left edges on both sides of them,
// blue along the bottom and right ones; the type and knockout say which of them and whether
// the object stays.
TEST(SwfFilters, ABevelShowsInsideOutsideOrBothAndKnocksOut) {
    struct Case {
        const char* name;
        int flags;
        QRgb insideTopLeft, insideBottomRight, outsideTopLeft, centre;
    };
    const Case cases[] = {
        {"inner", kComposite | kInner, kRed, kBlue, kWhite, kGreen},
        {"outer", kComposite, kGreen, kGreen, kRed, kGreen},
        {"full", kComposite | kOnTop, kRed, kBlue, kRed, kGreen},
        {"inner, knockout", kComposite | kInner | kKnockout, kRed, kBlue, kWhite, kWhite},
        {"outer, knockout", kComposite | kKnockout, kWhite, kWhite, kRed, kWhite},
        {"full, knockout", kComposite | kOnTop | kKnockout, kRed, kBlue, kRed, kWhite},
    };
    for (const Case& c : cases) {
        const QByteArray tags =
            rgbaRect(1, 400, 400, 1200, 1200, kGreen) +
            Place3(1).filters(bevel(0xFFFF0000u, 0xFF0000FFu, 0, 45, 2, c.flags), 1);
        const QImage image = render(tags);
        expectNear(image.pixel(20, 30), c.insideTopLeft, 2, std::string(c.name) + ", in TL");
        expectNear(image.pixel(59, 40), c.insideBottomRight, 2, std::string(c.name) + ", in BR");
        expectNear(image.pixel(19, 30), c.outsideTopLeft, 2, std::string(c.name) + ", out TL");
        expectNear(image.pixel(40, 40), c.centre, 2, std::string(c.name) + ", centre");
    }
}

// Gradient filters look their colors up in a gradient of their own: a glow by how much cover
// it has (ratio 0 at its outer edge), a bevel by the side (ratio 255 on the side facing
// against the angle, 128 where the object is flat).
TEST(SwfFilters, GradientFiltersLookTheirShadeUpInTheirGradient) {
    const std::vector<std::pair<int, QRgb>> stops{
        {0, qRgba(0, 0, 255, 255)}, {128, qRgba(0, 0, 0, 0)}, {255, qRgba(255, 0, 0, 255)}};
    // Glow 4 px wide on the edge of x < 50: cover 3/8 just outside, entry 96 of the gradient,
    // three quarters of the way from opaque blue to transparent black, in unpremultiplied
    // RGBA: blue 64 at alpha 64.
    const QImage glowed =
        render(rgbaRect(1, 0, 0, 1000, 2000, kGreen) +
               Place3(1).filters(gradientFilter(4, stops, 4, 0, 0, kComposite), 1));
    const double a = 64 / 255.0;
    const int clear = int(std::lround(255 * (1 - a)));
    expectNear(glowed.pixel(50, 50), qRgb(clear, clear, int(std::lround(64 * a)) + clear), 3,
               "gradient glow just outside");
    expectNear(glowed.pixel(30, 50), kGreen, 2, "gradient glow behind the object");

    struct Case {
        const char* name;
        int flags;
        QRgb topLeft, bottomRight, centre;
    };
    const Case cases[] = {
        {"inner", kComposite | kInner, kRed, kBlue, kGreen},
        {"inner, knockout", kComposite | kInner | kKnockout, kRed, kBlue, kWhite},
    };
    for (const Case& c : cases) {
        const QImage image =
            render(rgbaRect(1, 400, 400, 1200, 1200, kGreen) +
                   Place3(1).filters(gradientFilter(7, stops, 0, 45, 2, c.flags), 1));
        expectNear(image.pixel(20, 30), c.topLeft, 2, std::string(c.name) + ", top left");
        expectNear(image.pixel(59, 40), c.bottomRight, 2, std::string(c.name) + ", bottom right");
        expectNear(image.pixel(40, 40), c.centre, 2, std::string(c.name) + ", centre");
    }
}

// The convolution on an opaque red object filling x < 50, beside transparent pixels (black at
// alpha 0 once unpremultiplied).
TEST(SwfFilters, AConvolutionSumsItsKernelDividesAndAddsItsBias) {
    const std::vector<float> box(9, 1.0f);
    const std::vector<float> identity{0, 0, 0, 0, 1, 0, 0, 0, 0};
    struct Case {
        const char* name;
        QByteArray filter;
        Probe probe;
    };
    const Case cases[] = {
        {"identity", convolution(3, 3, identity, 1, 0, 0, true, true), {49, 50, kRed}},
        // Two of three columns red: 6/9 of 255, alpha kept.
        {"box, divisor 9, alpha kept",
         convolution(3, 3, box, 9, 0, 0, true, true),
         {49, 50, qRgb(170, 0, 0)}},
        // A divisor of 0 counts as 1: the sum of nine, clamped.
        {"box, divisor 0", convolution(3, 3, box, 0, 0, 0, true, true), {49, 50, kRed}},
        {"identity, bias 60",
         convolution(3, 3, identity, 1, 60, 0, true, true),
         {30, 50, qRgb(255, 60, 60)}},
        // Alpha convolved too: the first clear column gets a third of the red at a third of
        // the alpha, over white.
        {"box, alpha convolved",
         convolution(3, 3, box, 9, 0, 0, true, false),
         {50, 50, qRgb(255, 170, 170)}},
        // A 3 x 1 kernel centred on its middle column: the pixel to the left, doubled.
        {"3 x 1, shifted", convolution(3, 1, {2, 0, 0}, 2, 0, 0, true, false), {50, 50, kRed}},
    };
    for (const Case& c : cases) {
        const QImage image =
            render(rgbaRect(1, 0, 0, 1000, 2000, kRed) + Place3(1).filters(c.filter, 1));
        expectNear(image.pixel(c.probe.x, c.probe.y), c.probe.expected, 3, c.name);
    }
}

// A button's state records carry filters and a blend mode as placed objects do: the up state
// here holds a blue square at 20..40 px with a black shadow 10 px to the left, and a white
// square drawn by difference. On the stage the difference inverts the red stage; inside a
// sprite drawn as a layer it meets the layer's transparent pixels and shows white, and the
// layer still holds the shadow, which lies beyond the records' own bounds.
TEST(SwfButtons, AStatesRecordsDrawTheirFiltersAndBlendModes) {
    constexpr int kUp = 0x01, kHasFilters = 0x10, kHasBlend = 0x20;
    const QByteArray noCxform = u8(0x00);
    const QByteArray records =
        u8(kUp | kHasFilters) + u16(2) + u16(1) + translate(0, 0) + noCxform + u8(1) +
        dropShadow(0xFF000000u, 0, 180, 10, 1, kComposite) + u8(kUp | kHasBlend) + u16(3) + u16(2) +
        translate(0, 0) + noCxform + u8(int(BlendMode::Difference)) + u8(0);
    const QByteArray shapes = rgbaRect(1, 0, 0, 2000, 2000, kRed) +
                              rgbaRect(2, 400, 400, 800, 800, kBlue) +
                              rgbaRect(3, 1200, 1200, 1600, 1600, kWhite) +
                              tag(34, u16(4) + u8(0) + u16(0) + records, true) + place(1, 1);
    struct Case {
        const char* name;
        QByteArray tags;
        QRgb difference;
    };
    const Case cases[] = {
        {"on the stage", place(4, 2), qRgb(0, 255, 255)},
        {"in a layer", sprite(5, place(4, 1)) + Place3(5, 2).blend(BlendMode::Layer), kWhite},
    };
    for (const Case& c : cases) {
        const QImage image = render(shapes + c.tags);
        expectNear(image.pixel(30, 30), kBlue, 2, std::string(c.name) + ": the square");
        expectNear(image.pixel(12, 30), qRgb(0, 0, 0), 2, std::string(c.name) + ": its shadow");
        expectNear(image.pixel(70, 70), c.difference, 2, std::string(c.name) + ": difference");
        expectNear(image.pixel(50, 50), kRed, 2, std::string(c.name) + ": the stage");
    }
}

// Beyond the layer's edge a convolution reads the default color, or with clamp the edge pixel.
TEST(SwfFilters, AConvolutionReadsBeyondTheEdgeAsClampAsks) {
    for (bool clamp : {false, true}) {
        swf::Filter f;
        f.type = swf::FilterType::Convolution;
        f.kernelX = 3;
        f.kernelY = 1;
        f.kernel = {1, 0, 0}; // the pixel to the left
        f.color = QColor(0, 255, 0);
        f.clamp = clamp;
        f.preserveAlpha = false;
        QImage layer(3, 1, QImage::Format_ARGB32_Premultiplied);
        layer.fill(qRgb(255, 0, 0));
        swf::applyFilters(layer, {f}, 1);
        EXPECT_EQ(layer.pixel(0, 0), clamp ? 0xFFFF0000u : 0xFF00FF00u) << "clamp " << clamp;
        EXPECT_EQ(layer.pixel(1, 0), 0xFFFF0000u) << "clamp " << clamp;
    }
}

// A cached object is a bitmap on whole device pixels: placed 50.5 px across, the square's
// picture moves to 50 and its edges stay whole pixels, where the plain one's are half covered.
// The cache byte 0 turns the cache off; a flag whose byte the tag leaves out turns it on.
TEST(SwfCache, ACachedObjectSitsOnWholeDevicePixels) {
    const QByteArray square = rgbaRect(1, 0, 0, 200, 200, kRed);
    auto placed = [](int cacheByte) {
        QByteArray p = Place3(1).at(1010, 1010).cache(cacheByte);
        if (cacheByte == 1000) { // the flag without its byte: one byte shorter
            p = Place3(1).at(1010, 1010).cache(1);
            p.chop(1);
            p[0] = char(p[0] - 1);
        }
        return p;
    };
    struct Case {
        const char* name;
        int cache;
        bool snapped;
    };
    const Case cases[] = {
        {"no cache", -1, false},
        {"cache byte 0", 0, false},
        {"cache byte 1", 1, true},
        {"cache byte 255", 255, true},
        {"cache flag without its byte", 1000, true},
    };
    for (const Case& c : cases) {
        const QImage image = render(square + placed(c.cache));
        const QRgb left = image.pixel(50, 55), right = image.pixel(60, 55);
        if (c.snapped) {
            expectNear(left, kRed, 2, std::string(c.name) + ", left column");
            expectNear(right, kWhite, 2, std::string(c.name) + ", right column");
        } else {
            expectNear(left, qRgb(255, 128, 128), 8, std::string(c.name) + ", left column");
            expectNear(right, qRgb(255, 128, 128), 8, std::string(c.name) + ", right column");
        }
    }
}

// Aliased, pixels are lit by their centres (one on a left or top edge counts, one on a right or
// bottom edge does not), and a cached object's origin sits at the centre of the device pixel it
// falls in. The oracle works in twentieths of a device pixel, so that its ties are exact: the
// plain square's edges are where its matrix puts them, the cached one's start from
// 20 * floor(t) + 10 for a translation of t device pixels.
TEST(SwfCache, AnAliasedCacheSitsOnTheCentreOfItsPixel) {
    auto litSpan = [](int from, int to) { // [from, to) in twentieths -> first and last pixel lit
        int first = 0;
        while (20 * first + 10 < from) {
            ++first;
        }
        int last = first - 1;
        while (20 * (last + 1) + 10 < to) {
            ++last;
        }
        return std::make_pair(first, last);
    };
    for (const int scale : {1, 2}) {
        for (const int t : {200, 201, 209, 210, 211, 219}) { // twips: 10.0 to 10.95 px
            for (const int a : {0, 5, 10, 15}) {             // the square's near edge
                for (const bool cached : {false, true}) {
                    const QByteArray square = rgbaRect(1, a, a, a + 67, a + 67, kRed);
                    const QByteArray place =
                        cached ? Place3(1).at(t, t).cache(1) : Place3(1).at(t, t);
                    const QImage image = render(square + place, swf::Renderer::Quality::Low,
                                                QSize(100 * scale, 100 * scale));
                    const int origin = cached ? 20 * (t * scale / 20) + 10 : t * scale;
                    const auto [first, last] =
                        litSpan(origin + a * scale, origin + (a + 67) * scale);
                    std::string lit, want;
                    for (int k = 0; k < 20 * scale; ++k) {
                        lit += image.pixel(k, (first + last) / 2) == kRed ? 'x' : '.';
                        lit += image.pixel((first + last) / 2, k) == kRed ? 'y' : '.';
                        want += k >= first && k <= last ? "xy" : "..";
                    }
                    EXPECT_EQ(lit, want) << "scale " << scale << ", at " << t << " twips, edge "
                                         << a << (cached ? ", cached" : ", plain");
                }
            }
        }
    }
}

} // namespace
