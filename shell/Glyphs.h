#pragma once

#include <QIcon>

// The stock glyphs of bitmap buttons, drawn by this program: 18 x 18 pixels, each with a
// disabled twin. The bottom-left pixel is the transparent color, so it is left clear.
namespace Glyphs {

constexpr int size = 18;

QIcon yes(); // green check mark
QIcon no();  // red no-entry sign

// The program's icon "MAINICON" (packaging/quvantel.svg, drawn in several sizes at build time),
// shown by every window and message box.
QIcon application();

} // namespace Glyphs
