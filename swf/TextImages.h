#pragma once

#include "Movie.h"

#include <QImage>
#include <QPainter>

#include <functional>
#include <vector>

namespace swf {

// Static text that is drawn alike frame after frame (a caption that stays, one that fades) is
// drawn once into an image, which later frames copy: filling glyph outlines is the dearest part
// of most frames. A text becomes an image only once it has been drawn alike in two frames
// running, so text that moves, new every frame, costs nothing extra; and only where the copy
// gives the pixels the outlines would: the same scale, rotation and sub-pixel position on the
// device, the same anti-aliasing, the same color transform except for a fading alpha, which
// becomes the copy's opacity.
class TextImages {
public:
    // Draws the glyphs of the text with `painter` through `base` (text space -> the painter's
    // coordinates) in the colors `cx` gives.
    using DrawGlyphs =
        std::function<void(QPainter& painter, const QTransform& base, const ColorTransform& cx)>;
    // The device area the glyphs cover through `device`.
    using GlyphBounds = std::function<QRectF(const QTransform& device)>;

    // Called at the start of each frame: images not drawn in the frame before are dropped.
    void nextFrame();

    void draw(QPainter& p, const Text& text, const QTransform& base, const ColorTransform& cx,
              const DrawGlyphs& drawGlyphs, const GlyphBounds& bounds);

    // Images made so far, and copies drawn from them.
    int imagesMade() const { return imagesMade_; }
    int copiesDrawn() const { return copiesDrawn_; }

private:
    struct Entry {
        const Text* text = nullptr;
        double linear[4] = {};
        double fractionX = 0, fractionY = 0;
        ColorTransform cx;
        bool antialiased = false;
        int lastFrame = 0;
        bool tooLarge = false;
        QImage image;
        QPoint origin; // of the image, from the whole-pixel part of the device translation
    };

    std::vector<Entry> entries_;
    int frame_ = 0;
    long long pixels_ = 0;
    int imagesMade_ = 0;
    int copiesDrawn_ = 0;
};

} // namespace swf
