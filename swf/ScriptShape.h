#pragma once

#include "Movie.h"
#include "ShapePaths.h"

#include <QPainterPath>

#include <optional>
#include <vector>

namespace swf {

struct TimelineState;

// The shape a clip's drawing methods build, in the clip's twips, drawn under its children as a
// shape of the movie is. Each fill (beginFill ... endFill) is a layer of its own, so that what
// is drawn later lies over what came before; a fill is closed back to where it began when it
// ends, and every moveTo while filling closes the outline so far. Lines are drawn in the style
// set last, the lines that close a fill too. Fills are even-odd.
//   moveTo(0,0) lineTo(100,0) lineTo(0,100) inside a fill -> a closed triangle
//   lineStyle() or lineStyle(undefined) -> later edges have no line
class ScriptShape {
public:
    ScriptShape() = default;
    ScriptShape(const ScriptShape& other);
    ScriptShape& operator=(const ScriptShape& other);
    ~ScriptShape();

    void moveTo(QPointF to);
    void lineTo(QPointF to);
    void curveTo(QPointF control, QPointF to);
    // A fill begins at the pen; any fill open before ends first. A fill of nullopt ends the
    // fill open and starts none.
    void beginFill(std::optional<FillStyle> fill);
    void endFill();
    void lineStyle(std::optional<LineStyle> line);
    const std::optional<LineStyle>& currentLine() const { return lineStyle_; }
    void clear();

    bool empty() const { return edges_ == 0; }
    const std::vector<ShapeLayer>& layers() const { return layers_; }
    // The outlines of each layer, built when first asked for after a change.
    const std::vector<LayerPaths>& paths() const;
    // In twips: the edges alone, or grown by each edge's line width (the whole width, on every
    // side). Null when empty.
    QRectF edgeBounds() const;
    QRectF bounds() const;
    // Whether the filled area or a line covers `at` (twips).
    bool covers(QPointF at) const;
    // A change counter, so that a cache of what was drawn knows when it is stale.
    unsigned generation() const { return generation_; }

private:
    void add(Edge e, bool stroked);
    void setEdgeCount(std::size_t n);
    void closeFill();
    ShapeLayer& layer();

    std::vector<ShapeLayer> layers_;
    QPointF pen_;
    QPointF fillStart_; // where the outline being filled began
    bool filling_ = false;
    int line_ = 0; // the current line style of the last layer, 1-based; 0 none
    std::optional<LineStyle> lineStyle_;
    std::size_t edges_ = 0;
    unsigned generation_ = 0;
    mutable std::vector<LayerPaths> paths_;
    mutable bool pathsValid_ = false;
};

class ScriptClip;

// What scripts give a clip to draw: its drawn shape, and the clips of setMask: the one that
// masks it and the one it masks (a clip that masks another is not drawn itself). Null when
// none; a clip that has gone (its state null) counts as none.
struct ClipDrawing {
    ScriptShape shape;
    ScriptClip* mask = nullptr;
    ScriptClip* masking = nullptr;
};

// The live clip of a link, null when none or gone.
const TimelineState* linkedState(const ScriptClip* clip);

// Geometry of the playing timelines, their drawn shapes included (coordinates in twips).
// The transform from a timeline's coordinates to the stage's (the root's own transform
// included), or to the root's when not `toStage`.
QTransform worldTransform(const TimelineState& state, bool toStage = true);
// What the timeline shows, in its own coordinates; lines counted when `withLines`. Null when
// it shows nothing.
QRectF timelineBounds(const Movie& movie, const TimelineState& state, bool withLines);
// Whether the shapes the timeline shows cover `at`, a point of the root (not of the stage).
bool timelineCovers(const Movie& movie, const TimelineState& state, QPointF at);

} // namespace swf
