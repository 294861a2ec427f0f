#include "Fonts.h"

#include <QFontDatabase>

#include <vector>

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
    const QStringList substitutes = QFont::substitutes(face);
    if (substitutes.isEmpty()) {
        return {};
    }
    // Every control that names a face asks again; the answer is kept for the face and the
    // substitutes it has now (the installed fonts do not change while the program runs).
    // A handful of faces: a list searched in order costs less than hashing them.
    struct Known {
        QString face;
        QStringList substitutes, faces;
    };
    static std::vector<Known> known;
    for (const Known& k : known) {
        if (k.face == face && k.substitutes == substitutes) {
            return k.faces;
        }
    }
    QStringList faces;
    for (const QString& substitute : substitutes) {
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
    known.push_back({face, substitutes, faces});
    return faces;
}

QFont resolved(QFont font) {
    if (const QStringList faces = installedFaces(font.family()); !faces.isEmpty()) {
        font.setFamilies(faces);
    }
    // Laid out without OpenType shaping where the script needs none (Latin, digits, Chinese; a
    // script that needs shaping is still shaped): the captions come out the same pixel for
    // pixel, and the start screen does not load the CJK face's shaping tables, over a megabyte.
    // Latin text is then not kerned, as the Windows text output the forms were made for.
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    return font;
}

QFont window() {
    QFont font(windowFace);
    font.setPixelSize(11);
    return resolved(font);
}

} // namespace Fonts
