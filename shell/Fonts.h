#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// The forms name Windows faces; these are mapped to the closest faces Debian ships:
//   "MS Sans Serif" -> DejaVu Sans (11 px measures 13 px, as the forms are laid out for),
//                      then Noto Sans CJK TC for the Chinese captions;
//   "標楷體"         -> AR PL UKai TW, cwTeXKai (Traditional Chinese Kai faces),
//                      then Noto Serif/Sans CJK TC.
namespace Fonts {

// Makes the mapping Qt's substitution table for the two faces, so that any font naming them
// finds the faces above.
void installSubstitutions();

// The installed faces a font naming `face` is drawn in, from the substitution table (whose
// names Qt keeps in lower case): its first installed substitute and, when that one has no
// Traditional Chinese, the first installed one after it that has. Characters neither face has
// go to fontconfig's own fallback. Empty for a face with no installed substitute.
//   "MS Sans Serif" -> {"dejavu sans", "noto sans cjk tc"}
//   "標楷體"         -> {"ar pl ukai tw"}
// Naming installed faces spares Qt a fontconfig fallback sort for every face name it cannot
// find, and a single face that covers the text needs no fallback list at all.
QStringList installedFaces(const QString& face);

// The font with the installed faces its family stands for (unchanged when there are none).
QFont resolved(QFont font);

// The window font, "MS Sans Serif" at 11 pixels, in its installed faces: what every control
// that names no font of its own is drawn in.
QFont window();

} // namespace Fonts
