#pragma once

#include "Movie.h"

#include <QImage>

namespace swf {

// Applies PlaceObject3 filters, in order, to an object drawn alone into a premultiplied ARGB
// layer. `scale` turns the filters' pixels into the layer's: the stage's scale on the device, so
// a filter grows when the stage is shown larger but not when the object is scaled.
//
// Blur: a box blurX x blurY pixels wide (each 0 to 255), run `passes` times (Flash's quality,
//   0 to 31; 0 leaves the picture unblurred), on all premultiplied channels.
// Drop shadow, glow and gradient glow: the object's alpha (its complement when inner) blurred,
//   moved `distance` pixels along `angle` (whole pixels; a glow does not move), multiplied by
//   the strength and clamped to 0..1. That value m colors the shade: the color at the color's
//   alpha times m, or for the gradient glow the gradient's entry m * 255 (ratio 0 at the glow's
//   outer edge, 255 at the object).
// Bevel and gradient bevel: with o the offset `distance` pixels along `angle`, the blurred alpha
//   at p + o minus the blurred alpha at p - o, times the strength, clamped to -1..1: u is positive
//   on the object's side facing against the angle (top left at 45 degrees) and negative on the
//   side facing along it. The record's first color (`color`) shows where u is positive, at its
//   alpha times u, the second (`highlight`) where u is negative, at its alpha times -u; this
//   holds whichever of the two a tool calls the highlight. The gradient bevel takes its
//   gradient's entry 127.5 + 127.5 u: ratio 0 on the side along the angle, 128 on flat parts and
//   255 on the side against it.
// How the shade S and the object O combine (a for alpha): inner shades show inside the object
// (S a_O + O (1 - a_S)), outer ones behind it (O + S (1 - a_O)), full ones (a bevel's or gradient
// filter's on-top flag) over it (S + O (1 - a_S)). Knockout leaves the object out: the shade
// alone, cut to inside the object (inner), outside it (outer) or whole (full). A shadow or glow
// without its composite-source flag (hide object) shows the whole shade without the object,
// still cut to the inside when inner.
// Color matrix: the unpremultiplied RGBA through four rows of five (the last a constant in
//   0..255 units), each result clamped.
// Convolution: each premultiplied channel the sum of the kernel times the pixels around it
//   (the kernel's centre, kernelX / 2 and kernelY / 2 rounded down, on the pixel), divided by
//   the divisor (0 counts as 1) plus the bias, clamped (colors to the alpha); beyond the layer's
//   edge the nearest edge pixel counts when clamp is set, else the default color. Preserve
//   alpha keeps each pixel's alpha and convolves the colors only.
//
// `budget`, when given, is the work left for filters (layer pixels times blur passes or kernel
// taps, summed over the filters); a filter that would take more than is left is not applied,
// nor any after it, so that forged filter lists cannot stall a frame.
void applyFilters(QImage& layer, const std::vector<Filter>& filters, double scale,
                  long long* budget = nullptr);

// How many layer pixels the filters may spread an object's picture on any side, or -1 when they
// can color pixels far from it (a color matrix or convolution that makes transparent pixels
// visible).
int filterReach(const std::vector<Filter>& filters, double scale);

} // namespace swf
