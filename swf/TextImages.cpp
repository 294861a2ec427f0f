#include "TextImages.h"

#include <algorithm>
#include <cmath>

namespace swf {

namespace {

// One image stays under this many pixels, and all of them together under the second figure
// (16 MiB): a movie full of large static text draws the rest from outlines.
constexpr long long kMaxImagePixels = 1 << 20;
constexpr long long kMaxPixels = 4 << 20;

bool sameColors(const ColorTransform& a, const ColorTransform& b) {
    return std::equal(std::begin(a.mul), std::end(a.mul), std::begin(b.mul)) &&
           std::equal(std::begin(a.add), std::end(a.add), std::begin(b.add));
}

} // namespace

void TextImages::nextFrame() {
    ++frame_;
    std::erase_if(entries_, [this](const Entry& e) {
        if (e.lastFrame >= frame_ - 1) {
            return false;
        }
        pixels_ -= static_cast<long long>(e.image.width()) * e.image.height();
        return true;
    });
}

void TextImages::draw(QPainter& p, const Text& text, const QTransform& base,
                      const ColorTransform& cx, const DrawGlyphs& drawGlyphs,
                      const GlyphBounds& bounds) {
    // The copy is placed in whole device pixels: the painter may only shift.
    const QTransform& painterTransform = p.worldTransform();
    const bool shiftsOnly = painterTransform.type() <= QTransform::TxTranslate &&
                            painterTransform.dx() == std::floor(painterTransform.dx()) &&
                            painterTransform.dy() == std::floor(painterTransform.dy());
    // A fading alpha (multiplied, not added) becomes the copy's opacity.
    const bool alphaFades = cx.add[3] == 0 && cx.mul[3] > 0 && cx.mul[3] <= 256;
    if (!shiftsOnly || !alphaFades) {
        drawGlyphs(p, base, cx);
        return;
    }
    ColorTransform opaque = cx;
    opaque.mul[3] = 256;
    const QTransform device = base * painterTransform;
    const double wholeX = std::floor(device.dx()), wholeY = std::floor(device.dy());
    Entry key;
    key.text = &text;
    key.linear[0] = device.m11();
    key.linear[1] = device.m12();
    key.linear[2] = device.m21();
    key.linear[3] = device.m22();
    key.fractionX = device.dx() - wholeX;
    key.fractionY = device.dy() - wholeY;
    key.cx = opaque;
    key.antialiased = p.testRenderHint(QPainter::Antialiasing);
    key.lastFrame = frame_;

    auto found = std::find_if(entries_.begin(), entries_.end(), [&key](const Entry& e) {
        return e.text == key.text &&
               std::equal(std::begin(e.linear), std::end(e.linear), std::begin(key.linear)) &&
               e.fractionX == key.fractionX && e.fractionY == key.fractionY &&
               sameColors(e.cx, key.cx) && e.antialiased == key.antialiased;
    });
    if (found == entries_.end()) {
        entries_.push_back(std::move(key));
        drawGlyphs(p, base, cx);
        return;
    }
    Entry& e = *found;
    e.lastFrame = frame_;
    if (e.image.isNull() && !e.tooLarge) {
        const QRect area = bounds(device).toAlignedRect().adjusted(-2, -2, 2, 2);
        const long long pixels = static_cast<long long>(area.width()) * area.height();
        if (area.isEmpty() || pixels > kMaxImagePixels || pixels_ + pixels > kMaxPixels) {
            e.tooLarge = true;
        } else {
            QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
            if (image.isNull()) {
                e.tooLarge = true;
            } else {
                image.fill(Qt::transparent);
                QPainter ip(&image);
                ip.setRenderHints(p.renderHints());
                ip.setTransform(QTransform::fromTranslate(-area.x(), -area.y()));
                drawGlyphs(ip, device, opaque);
                ip.end();
                e.image = std::move(image);
                e.origin = area.topLeft() - QPoint(int(wholeX), int(wholeY));
                pixels_ += pixels;
                ++imagesMade_;
            }
        }
    }
    if (e.image.isNull()) {
        drawGlyphs(p, base, cx);
        return;
    }
    p.save();
    p.resetTransform();
    p.setOpacity(p.opacity() * cx.mul[3] / 256.0);
    p.drawImage(QPoint(int(wholeX), int(wholeY)) + e.origin, e.image);
    p.restore();
    ++copiesDrawn_;
}

} // namespace swf
