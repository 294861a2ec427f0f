#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <cstdint>
#include <optional>

class QPainter;

// What the playback view shows: a movie that moves on one tick at a time and draws the frame it
// has reached.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    // The stage in pixels, its color and its frame rate (frames a second, more than 0).
    virtual QSizeF stageSize() const = 0;
    virtual QColor background() const = 0;
    virtual double frameRate() const = 0;
    // One frame on; the first tick shows the first frame.
    virtual void tick() = 0;
    // True when further ticks change nothing: every timeline has stopped, or has one frame.
    virtual bool isStill() const = 0;
    // Draws the current frame; `stageToView` maps stage pixels into the view.
    virtual void paint(QPainter& painter, const QTransform& stageToView) = 0;
    // The pointer at a point of the stage (in stage pixels), or gone from the view. Each returns
    // true when the frame shown has changed (a button's state, or what its actions did), after
    // which isStill may say otherwise than before. A movie without buttons ignores them.
    virtual bool pointerMove(QPointF) { return false; }
    virtual bool pointerPress(QPointF) { return false; }
    virtual bool pointerRelease(QPointF) { return false; }
    virtual bool pointerLeave() { return false; }
    // True while the pointer is over something that takes a click.
    virtual bool pointerOverButton() { return false; }
    // A key of the keyboard went down (again while held) or up: Qt's key and the text it
    // typed. True when the frame shown may have changed.
    virtual bool keyPress(int /*qtKey*/, const QString& /*text*/) { return false; }
    virtual bool keyRelease(int /*qtKey*/, const QString& /*text*/) { return false; }
    // The keyboard went to another window: the keys still down count as released.
    virtual bool keysLost() { return false; }
    // Milliseconds until the next frame is due when the source's sound paces its frames (a
    // stream sound playing); none when the frame rate does.
    virtual std::optional<std::int64_t> msUntilNextFrame() { return std::nullopt; }
    // Off while the view pauses (hidden or minimised), on when it goes on.
    virtual void setRunning(bool) {}
};
