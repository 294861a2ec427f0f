#pragma once

#include "Movie.h"
#include "Player.h"
#include "ShapePaths.h"
#include "TextImages.h"
#include "TextLayout.h"

#include <QImage>
#include <QPainter>

#include <map>
#include <memory>
#include <optional>

namespace swf {

// Draws what a Player shows with QPainter. Shapes, morph shapes at each ratio, glyphs and
// decoded bitmaps are cached per character, so a frame converts nothing it has converted before.
//
// An object with a blend mode of SWF 8, filters or a bitmap cache is drawn through a layer of its
// own (as large as its bounds grown by its filters' reach, within the target), filtered, and
// composed into what lies behind it by its mode's formula (Blend.h); alpha and erase act only
// inside an enclosing layer (without one, the object is not drawn). Filters: see Filters.h.
class Renderer {
public:
    explicit Renderer(std::shared_ptr<const Movie> movie);
    ~Renderer();

    // Draws the stage: the background over `deviceRect` and the display list through
    // `stageToDevice` (twips -> device pixels).
    void render(QPainter& painter, const TimelineState& root, const QTransform& stageToDevice,
                const QRect& deviceRect);

    // The stage scaled uniformly into `size` pixels and centred (the "show all" scale mode).
    QImage renderImage(const TimelineState& root, QSize size);
    static QTransform stageTransform(const QRectF& frameRect, QSize size);

    // Flash Player's quality setting: high (the default) anti-aliases edges and smooths
    // bitmaps as their fills ask; low draws both aliased.
    enum class Quality { High, Low };
    void setQuality(Quality q) { quality_ = q; }

    // How many shapes have been turned into paths: each character once.
    int shapesConverted() const { return shapesConverted_; }
    // Static text kept as images (see TextImages.h).
    const TextImages& textImages() const { return textImages_; }

private:
    struct CachedShape {
        std::vector<ShapeLayer> ownLayers; // only for morph shapes at one ratio
        const std::vector<ShapeLayer>* layers = nullptr;
        std::vector<LayerPaths> paths;
        bool nonZero = false;
        QRectF extent;          // of the paths, in twips, grown by half the widest scaled line
        double noScaleLine = 0; // widest line that keeps its width whatever the scale, twips
    };

    void drawList(QPainter& p, const std::map<int, DisplayObject>& list, const QTransform& world,
                  const ColorTransform& cx, bool inLayer);
    void drawLayered(QPainter& p, const DisplayObject& object, const QTransform& objectWorld,
                     const ColorTransform& objectCx);
    void composeLayer(QPainter& p, const QRect& area, const QImage& layer, BlendMode mode);
    void drawObject(QPainter& p, std::uint16_t id, const TimelineState* sprite, int ratio,
                    const QTransform& world, const ColorTransform& cx, bool inLayer,
                    ButtonState buttonState = ButtonState::Up);
    void drawShape(QPainter& p, const CachedShape& shape, const QTransform& world,
                   const ColorTransform& cx);
    // Calls f(glyph path, glyph -> device transform, color) for each glyph of a static text.
    template <class F> void forEachGlyph(const Text& text, const QTransform& world, F&& f);
    void drawText(QPainter& p, const Text& text, const QTransform& world, const ColorTransform& cx);
    void drawEditText(QPainter& p, const EditText& text, const QTransform& world,
                      const ColorTransform& cx);
    // An edit field's runs, faces and lines, laid out once for each quality.
    struct FieldText {
        // What it was laid out from: a record that scripts change is laid out again.
        QString source;
        QRectF box;
        bool wordWrap = false, multiline = false, border = false, password = false;
        std::vector<StyledRun> runs;
        std::unique_ptr<MovieTextFaces> faces;
        std::vector<const MovieTextFaces::Face*> runFaces; // of each run
        FieldLayout layout;
    };
    const FieldText& fieldText(const EditText& text);
    void drawButton(QPainter& p, const Button& button, const QTransform& world,
                    const ColorTransform& cx, bool inLayer, ButtonState state);
    // The brush of a fill drawn through `world` (twips -> device) over a shape of `shapeBounds`
    // (twips) that covers `area` (device pixels); gradients and clipped bitmaps that the shape
    // reaches past are painted over as much of `area` as the painter's target and clip show.
    QBrush makeBrush(const QPainter& p, const FillStyle& fill, const ColorTransform& cx,
                     const QTransform& world, const QRect& area, const QRectF& shapeBounds);

    // A rectangle in device pixels that holds all an object draws, filters of its children
    // included; an empty optional when it is not known (the whole target then).
    std::optional<QRectF> deviceBounds(std::uint16_t id, const TimelineState* sprite, int ratio,
                                       const QTransform& world, int depth);
    // The pixels of the painter's target that a layer for this object needs: its bounds grown by
    // the filters' reach, within the target and its clip grown by as much.
    QRect layerRect(const QPainter& p, const DisplayObject& object, const QTransform& world);

    // The area an object covers, in device pixels, used as a clip when it is a mask.
    QPainterPath maskPath(std::uint16_t id, const TimelineState* sprite, int ratio,
                          const QTransform& world, int depthLimit);

    const CachedShape* shape(std::uint16_t id);
    const CachedShape* morph(std::uint16_t id, int ratio);
    // What a timeline's drawing methods drew (ScriptShape.h), null when nothing.
    const CachedShape* drawn(const TimelineState& state);
    const QPainterPath& glyph(std::uint16_t fontId, int index);
    const QImage* bitmap(std::uint16_t id);
    const QImage& transformedBitmap(std::uint16_t id, const QImage& image,
                                    const ColorTransform& cx);

    std::shared_ptr<const Movie> movie_;
    std::map<std::uint16_t, CachedShape> shapes_;
    std::map<std::pair<std::uint16_t, int>, CachedShape> morphs_;
    std::map<int, std::pair<unsigned, CachedShape>> drawn_; // by instance, with its generation
    std::map<std::pair<std::uint16_t, int>, QPainterPath> glyphs_;
    std::map<std::uint16_t, QImage> bitmaps_;
    std::map<std::vector<int>, QImage> transformedBitmaps_;
    TextImages textImages_;
    std::map<std::pair<const EditText*, bool>, FieldText> fieldTexts_;
    int shapesConverted_ = 0;
    Quality quality_ = Quality::High;
    double stageScale_ = 1;
    QTransform rootToDevice_; // for the masks of setMask, which may stand anywhere
    int nesting_ = 0;
    long drawBudget_ = 0;
    long long filterBudget_ = 0;
    long boundsBudget_ = 0;
};

} // namespace swf
