#pragma once

#include <QRectF>
#include <QSizeF>
#include <QTransform>

// Scale mode "ShowAll": the whole stage visible in the area, its aspect kept, centred; the
// borders left over show the movie's background color.
//   stage 689 x 264 in 689 x 264   -> identity
//   stage 100 x 50 in 300 x 300    -> scale 3, moved down by 75
inline QTransform showAll(QSizeF stage, QSizeF area) {
    if (stage.isEmpty() || area.isEmpty()) {
        return {};
    }
    const double scale = std::min(area.width() / stage.width(), area.height() / stage.height());
    QTransform t;
    t.translate((area.width() - stage.width() * scale) / 2,
                (area.height() - stage.height() * scale) / 2);
    t.scale(scale, scale);
    return t;
}
