#pragma once

#include "Movie.h"

#include <QImage>
#include <QPoint>

namespace swf {

// How an object drawn into a layer of its own is composed into what lies behind it (its
// backdrop), pixel by pixel on premultiplied 8-bit channels. With S the layer's pixel, D the
// backdrop's, Sa and Da their alphas and every value taken as 0..1:
//
//   normal, layer  R = S + D (1 - Sa)
//   separable modes, for each of R, G and B, with s = S / Sa and d = D / Da unpremultiplied:
//                  R = S (1 - Da) + D (1 - Sa) + Sa Da B(s, d),  Ra = Sa + Da - Sa Da
//     multiply     B = s d
//     screen       B = s + d - s d
//     lighten      B = max(s, d)
//     darken       B = min(s, d)
//     difference   B = |s - d|
//     overlay      B = d <= 1/2 ? 2 s d : 1 - 2 (1 - s)(1 - d)
//     hardlight    B = s <= 1/2 ? 2 s d : 1 - 2 (1 - s)(1 - d)
//   add            R = min(S + D, 1) on all four channels (a ceiling of 255 a channel)
//   subtract       R = max(D - S, 0) on R, G and B (a floor of 0), Ra = Sa + Da - Sa Da
//   invert         the separable form with B = 1 - d and the object's colors taken as white:
//                  R = Sa + D - 2 Sa D, Ra = Sa + Da - Sa Da; the backdrop inverted as much as
//                  the object covers it, and white where the backdrop is empty
//   alpha          R = D Sa on all four channels: the backdrop kept as much as the object covers
//   erase          R = D (1 - Sa) on all four channels: the backdrop removed as much
//
//   0xAAA633 add onto 0xDD2200       -> 0xFFC833
//   0xAA2233 subtract from 0xDDA600  -> 0x338400
//   0x808080 multiply onto 0x4080FF  -> 0x204080
//
// (all opaque). Alpha keeps nothing of the backdrop outside the layer's rectangle either.
// Alpha and erase only make sense against an enclosing layer (a parent drawn into a layer of
// its own); the renderer does not draw them against the stage, as Flash Player does not.
// Unknown mode numbers (0, 15 and above) draw as normal.
// Precondition: `backdrop` is Format_ARGB32_Premultiplied; `layer` any format.
void blendInto(QImage& backdrop, QPoint at, const QImage& layer, BlendMode mode);

// The same on single pixels, for the tests' oracle: premultiplied ARGB in, premultiplied out.
QRgb blendPixel(QRgb source, QRgb backdrop, BlendMode mode);

} // namespace swf
