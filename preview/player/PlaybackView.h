#pragma once

#include "FrameClock.h"
#include "FrameSource.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

// The player's window: shows a frame source scaled by ShowAll, the borders in the movie's
// background color, and moves it on by the frame clock. While the view is hidden, or its window
// minimised, nothing is drawn and no timer runs; showing it again goes on from the frame it had
// reached, and so does the source's sound. A still movie (stopped, or one frame) runs no timer
// at all, while its sound plays on. The pointer goes to the
// source's buttons, shown with a pointing hand; what they change is drawn at once, and a button
// that sets the movie playing starts the timer. Without a source the view is a calm empty area
// in `emptyColor`.
class PlaybackView final : public QWidget {
    Q_OBJECT
public:
    explicit PlaybackView(QWidget* parent = nullptr, QColor emptyColor = Qt::white);
    ~PlaybackView() override;

    // Takes the source and shows its first frame.
    void setSource(std::unique_ptr<FrameSource> source);
    // Makes the source once the view has been painted for the first time, so that reading a
    // movie and drawing its first frame stay off the way to the window's first paint.
    void setSourceAfterFirstPaint(std::function<std::unique_ptr<FrameSource>()> make);
    FrameSource* source() const { return source_.get(); }

    // The clock in milliseconds; a monotonic clock by default, a fake one in tests.
    void setClock(std::function<std::int64_t()> now);
    // Takes the ticks that fell due and schedules the next; what the timer runs.
    void catchUp();
    bool isPlaying() const { return timer_.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void pointerEvent(QEvent::Type type, QPointF at);
    bool shouldRun() const;
    void resume();
    void pause();
    void afterInput();
    void schedule();
    void updateSound();

    std::unique_ptr<FrameSource> source_;
    std::optional<FrameClock> clock_;
    std::function<std::int64_t()> now_;
    QTimer timer_;
    QColor emptyColor_;
    QWidget* watchedWindow_ = nullptr;
    std::function<std::unique_ptr<FrameSource>()> makeSource_;
};
