#include "Fonts.h"

#include <QFontDatabase>

namespace Fonts {

namespace {

const QString windowFace = QStringLiteral("MS Sans Serif");

} // namespace

void installSubstitutions() {
    const QString kai = QStringLiteral("標楷體");
    QFont::removeSubstitutions(windowFace);
    QFont::removeSubstitutions(kai);
    QFont::insertSubstitutions(windowFace,
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("Noto Sans CJK TC")});
    QFont::insertSubstitutions(kai, {QStringLiteral("AR PL UKai TW"), QStringLiteral("cwTeXKai"),
                                     QStringLiteral("Noto Serif CJK TC"),
                                     QStringLiteral("Noto Sans CJK TC")});
}

QStringList installedFaces(const QString& face) {
    QStringList faces;
    for (const QString& substitute : QFont::substitutes(face)) {
        // An empty list: the face is not installed (or fontconfig rejects it).
        const QList<QFontDatabase::WritingSystem> systems =
            QFontDatabase::writingSystems(substitute);
        if (systems.isEmpty()) {
            continue;
        }
        const bool chinese = systems.contains(QFontDatabase::TraditionalChinese);
        if (faces.isEmpty()) {
            faces.append(substitute);
            if (chinese) {
                break;
            }
        } else if (chinese) {
            faces.append(substitute);
            break;
        }
    }
    return faces;
}

QFont resolved(QFont font) {
    if (const QStringList faces = installedFaces(font.family()); !faces.isEmpty()) {
        font.setFamilies(faces);
    }
    return font;
}

QFont window() {
    QFont font(windowFace);
    font.setPixelSize(11);
    return resolved(font);
}

} // namespace Fonts
