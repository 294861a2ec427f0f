#pragma once

#include "Movie.h"

#include <QPainterPath>

#include <vector>

namespace swf {

// The paths of one layer of a shape, in twips: one closed path per fill style, one open path
// per line style, each with its 1-based style index. Fills are listed in style order.
struct LayerPaths {
    std::vector<std::pair<int, QPainterPath>> fills;
    std::vector<std::pair<int, QPainterPath>> lines;
};

// Edges -> paths. For each fill style, the edges with it as fill 1 are kept and the edges with
// it as fill 0 reversed, then joined into closed contours by exact end points. Even-odd filling
// unless `nonZero`.
// Input: the shape's layers. Output: one LayerPaths per layer.
std::vector<LayerPaths> buildPaths(const std::vector<ShapeLayer>& layers, bool nonZero);
LayerPaths buildLayerPaths(const ShapeLayer& layer, bool nonZero);

// A morph shape at ratio t (0 start, 1 end): styles and edges interpolated, a straight edge
// paired with a curve taken as a curve with its control point at its middle.
ShapeLayer morphLayer(const MorphShape& morph, double t);

} // namespace swf
