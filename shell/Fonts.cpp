#include "Fonts.h"

#include <QFont>
#include <QStringList>

namespace Fonts {

void installSubstitutions() {
    const QString windowFont = QStringLiteral("MS Sans Serif");
    const QString kai = QStringLiteral("標楷體");
    QFont::removeSubstitutions(windowFont);
    QFont::removeSubstitutions(kai);
    QFont::insertSubstitutions(windowFont, {QStringLiteral("DejaVu Sans"),
                                            QStringLiteral("Liberation Sans"),
                                            QStringLiteral("Noto Sans CJK TC")});
    QFont::insertSubstitutions(kai, {QStringLiteral("AR PL UKai TW"), QStringLiteral("cwTeXKai"),
                                     QStringLiteral("Noto Serif CJK TC"),
                                     QStringLiteral("Noto Sans CJK TC")});
}

} // namespace Fonts
