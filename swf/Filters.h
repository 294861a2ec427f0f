#pragma once

#include "Movie.h"

#include <QImage>

namespace swf {

// Applies PlaceObject3 filters, in order, to an object drawn alone into a premultiplied ARGB
// layer. `scale` turns the filters' pixels into the layer's (the stage's scale on the device).
// Blur is a box blur repeated `passes` times, as Flash Player's is; drop shadow and glow blur
// the object's alpha; bevel lights and shades the blurred alpha's slope; color matrix maps
// unpremultiplied RGBA. The gradient glow, gradient bevel and convolution filters leave the
// layer as it is.
// `budget`, when given, is the work left for filters (layer pixels times blur passes, summed
// over the filters); a filter that would take more than is left is not applied, nor any after it,
// so that forged filter lists cannot stall a frame.
void applyFilters(QImage& layer, const std::vector<Filter>& filters, double scale,
                  long long* budget = nullptr);

// How many layer pixels the filters may spread an object's picture on any side, or -1 when they
// can color pixels far from it (a color matrix that makes transparent pixels opaque).
int filterReach(const std::vector<Filter>& filters, double scale);

} // namespace swf
