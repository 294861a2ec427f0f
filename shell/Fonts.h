#pragma once

// The forms name Windows faces; these are mapped to the closest faces Debian ships:
//   "MS Sans Serif" -> DejaVu Sans (11 px measures 13 px, as the forms are laid out for),
//                      then Noto Sans CJK TC for the Chinese captions;
//   "標楷體"         -> AR PL UKai TW, cwTeXKai (Traditional Chinese Kai faces),
//                      then Noto Serif/Sans CJK TC.
namespace Fonts {
void installSubstitutions();
}
