#include "Glyphs.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QResource>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using Drawing = std::function<void(QPainter&, const QColor& main, const QColor& dark)>;

// The glyph drawn on a square of `side` pixels; the drawing is made for 18 x 18 and scaled.
QPixmap render(const Drawing& draw, const QColor& main, const QColor& dark, int side,
               QPoint offset = {}) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(double(side) / Glyphs::size, double(side) / Glyphs::size);
    painter.translate(offset);
    draw(painter, main, dark);
    return pixmap;
}

// The disabled twin: the shape in grey, with a white copy one pixel down and right behind it,
// so it looks pressed into the button face.
QPixmap disabledTwin(const Drawing& draw, int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.drawPixmap(0, 0, render(draw, Qt::white, Qt::white, side, {1, 1}));
    painter.drawPixmap(0, 0, render(draw, QColor(128, 128, 128), QColor(128, 128, 128), side));
    return pixmap;
}

// Draws each look of a glyph when it is first asked for, at the size asked for (twice as many
// pixels on a screen of double density), and keeps it: a button that is never disabled never
// pays for its twin.
class GlyphEngine final : public QIconEngine {
public:
    GlyphEngine(Drawing draw, QColor main, QColor dark)
        : draw_(std::move(draw)), main_(main), dark_(dark) {}

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {QSize(Glyphs::size, Glyphs::size)};
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        if (side <= 0) {
            return {};
        }
        const bool disabled = mode == QIcon::Disabled;
        for (const Look& look : looks_) {
            if (look.side == side && look.disabled == disabled) {
                return look.pixmap;
            }
        }
        QPixmap drawn = disabled ? disabledTwin(draw_, side) : render(draw_, main_, dark_, side);
        looks_.push_back({side, disabled, drawn});
        return drawn;
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        QPixmap drawn = pixmap(rect.size() * ratio, mode, state);
        drawn.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), drawn);
    }
    QIconEngine* clone() const override { return new GlyphEngine(*this); }

private:
    struct Look {
        int side;
        bool disabled;
        QPixmap pixmap;
    };
    Drawing draw_;
    QColor main_, dark_;
    std::vector<Look> looks_;
};

QIcon icon(const Drawing& draw, const QColor& main, const QColor& dark) {
    return QIcon(new GlyphEngine(draw, main, dark));
}

void checkMark(QPainter& painter, const QColor& main, const QColor& dark) {
    QPainterPath path;
    path.moveTo(2, 9);
    path.lineTo(7, 14);
    path.lineTo(16, 4);
    painter.setPen(QPen(dark, 4.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.setPen(QPen(main, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
}

void noEntry(QPainter& painter, const QColor& main, const QColor& dark) {
    painter.setPen(QPen(dark, 1.0));
    painter.setBrush(main);
    painter.drawEllipse(QRectF(1.5, 1.0, 15.0, 15.0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(main == dark ? dark : QColor(Qt::white));
    painter.drawRect(QRectF(4.5, 7.0, 9.0, 3.0));
}

} // namespace

namespace Glyphs {

QIcon yes() {
    return icon(checkMark, QColor(0, 160, 0), QColor(0, 96, 0));
}

QIcon no() {
    return icon(noEntry, QColor(220, 0, 0), QColor(128, 0, 0));
}

QIcon application() {
    // MAINICON, drawn from its SVG at build time in several sizes as raw ARGB words
    // (packaging/RenderIcon.cpp), one resource per size; Qt scales the nearest one for any other
    // size. The pixmaps keep that format: the window manager's icon property is made of such
    // words, and Qt would convert every size from any other as it puts the icon on a window.
    QIcon result;
    for (const int side : {QUVANTEL_ICON_SIZES}) {
        const QResource pixels(QStringLiteral(":/icons/quvantel-%1.argb").arg(side));
        const qsizetype bytes = qsizetype(side) * side * 4;
        if (pixels.size() != bytes || pixels.compressionAlgorithm() != QResource::NoCompression) {
            continue;
        }
        // The words are used where they lie in the program's resources when they are aligned
        // as 32-bit pixels must be, and copied otherwise.
        const uchar* words = pixels.data();
        QImage image;
        if (reinterpret_cast<quintptr>(words) % alignof(quint32) == 0) {
            image = QImage(words, side, side, QImage::Format_ARGB32);
        } else {
            image = QImage(side, side, QImage::Format_ARGB32);
            std::memcpy(image.bits(), words, bytes);
        }
        result.addPixmap(QPixmap::fromImage(std::move(image), Qt::NoFormatConversion));
    }
    return result;
}

} // namespace Glyphs
