#include "Glyphs.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QResource>

#include <cstring>
#include <functional>

namespace {

using Drawing = std::function<void(QPainter&, const QColor& main, const QColor& dark)>;

QPixmap render(const Drawing& draw, const QColor& main, const QColor& dark, QPoint offset = {}) {
    QPixmap pixmap(Glyphs::size, Glyphs::size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(offset);
    draw(painter, main, dark);
    return pixmap;
}

// The disabled twin: the shape in grey, with a white copy one pixel down and right behind it,
// so it looks pressed into the button face.
QPixmap disabledTwin(const Drawing& draw) {
    QPixmap pixmap(Glyphs::size, Glyphs::size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.drawPixmap(0, 0, render(draw, Qt::white, Qt::white, {1, 1}));
    painter.drawPixmap(0, 0, render(draw, QColor(128, 128, 128), QColor(128, 128, 128)));
    return pixmap;
}

QIcon icon(const Drawing& draw, const QColor& main, const QColor& dark) {
    QIcon result;
    result.addPixmap(render(draw, main, dark), QIcon::Normal);
    result.addPixmap(disabledTwin(draw), QIcon::Disabled);
    return result;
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
    // MAINICON, drawn from its SVG at build time in several sizes as raw premultiplied ARGB
    // words (packaging/RenderIcon.cpp); Qt scales the nearest one for any other size.
    QIcon result;
    // Names are matched by hand: a wildcard filter would compile a regular expression, and
    // the expression engine costs half a megabyte of memory at start-up.
    QDirIterator images(QStringLiteral(":/icons"));
    while (images.hasNext()) {
        const QString file = images.next();
        const QString name = QFileInfo(file).completeBaseName();
        if (!name.startsWith(QLatin1String("quvantel-")) ||
            !file.endsWith(QLatin1String(".argb"))) {
            continue;
        }
        const QResource pixels(file);
        const int side = name.mid(name.lastIndexOf(u'-') + 1).toInt();
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        Q_ASSERT_X(pixels.size() == image.sizeInBytes(), "Glyphs::application",
                   "an icon image holds side x side words");
        std::memcpy(image.bits(), pixels.data(), image.sizeInBytes());
        result.addPixmap(QPixmap::fromImage(std::move(image)));
    }
    return result;
}

} // namespace Glyphs
