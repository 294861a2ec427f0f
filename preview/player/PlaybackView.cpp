#include "PlaybackView.h"

#include "ShowAll.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include <utility>

namespace {

std::int64_t monotonicMs() {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

} // namespace

PlaybackView::PlaybackView(QWidget* parent, QColor emptyColor)
    : QWidget(parent), now_(monotonicMs), emptyColor_(emptyColor) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A click gives the view the keyboard, so that the movie's scripts hear keys.
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &PlaybackView::catchUp);
}

PlaybackView::~PlaybackView() = default;

void PlaybackView::setSource(std::unique_ptr<FrameSource> source) {
    pause();
    source_ = std::move(source);
    clock_.reset();
    if (source_) {
        clock_.emplace(source_->frameRate());
        source_->tick();
    }
    update();
    updateSound();
    resume();
}

void PlaybackView::setSourceAfterFirstPaint(std::function<std::unique_ptr<FrameSource>()> make) {
    makeSource_ = std::move(make);
    update();
}

void PlaybackView::setClock(std::function<std::int64_t()> now) {
    now_ = std::move(now);
    if (clock_ && clock_->running()) {
        clock_->start(now_());
    }
}

bool PlaybackView::shouldRun() const {
    return source_ && !source_->isStill() && isVisible() && window() &&
           !(window()->windowState() & Qt::WindowMinimized);
}

void PlaybackView::resume() {
    if (!shouldRun() || clock_->running()) {
        return;
    }
    clock_->start(now_());
    schedule();
}

void PlaybackView::pause() {
    timer_.stop();
    if (clock_) {
        clock_->stop();
    }
}

// The sound goes on while the movie stands still (a one-frame movie with its music), and stops
// only with the view hidden or its window minimised.
void PlaybackView::updateSound() {
    if (source_) {
        source_->setRunning(isVisible() && window() &&
                            !(window()->windowState() & Qt::WindowMinimized));
    }
}

void PlaybackView::schedule() {
    const std::int64_t wait = clock_->msUntilNextTick(now_());
    timer_.start(static_cast<int>(std::min<std::int64_t>(wait, 60 * 1000)));
}

void PlaybackView::catchUp() {
    if (!clock_ || !clock_->running()) {
        return;
    }
    if (auto wait = source_->msUntilNextFrame()) {
        // The sound paces the frames: those due now, then a wait for the next. The frame clock
        // starts over each time, to take over from here when the sound stops pacing.
        int ticks = 0;
        while (wait && *wait <= 0 && ticks < FrameClock::catchUpLimit && !source_->isStill()) {
            source_->tick();
            ++ticks;
            wait = source_->msUntilNextFrame();
        }
        clock_->start(now_());
        if (ticks > 0) {
            update();
        }
        if (source_->isStill()) {
            pause();
        } else if (wait) {
            timer_.start(static_cast<int>(std::clamp<std::int64_t>(*wait, 1, 1000)));
        } else {
            schedule();
        }
        return;
    }
    const int ticks = clock_->ticksDue(now_());
    for (int i = 0; i < ticks && !source_->isStill(); ++i) {
        source_->tick();
    }
    if (ticks > 0) {
        update();
    }
    if (source_->isStill()) {
        pause();
    } else {
        schedule();
    }
}

// The pointer goes to the source in stage pixels, through the inverse of the ShowAll transform.
void PlaybackView::pointerEvent(QEvent::Type type, QPointF at) {
    if (!source_) {
        return;
    }
    bool invertible = false;
    const QTransform toStage = showAll(source_->stageSize(), size()).inverted(&invertible);
    if (!invertible && type != QEvent::Leave) {
        return;
    }
    const QPointF stage = toStage.map(at);
    bool changed = false;
    switch (type) {
    case QEvent::MouseMove:
        changed = source_->pointerMove(stage);
        break;
    case QEvent::MouseButtonPress:
        changed = source_->pointerPress(stage);
        break;
    case QEvent::MouseButtonRelease:
        changed = source_->pointerRelease(stage);
        break;
    default:
        changed = source_->pointerLeave();
        break;
    }
    if (changed) {
        update();
    }
    if (source_->pointerOverButton()) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
    }
    // A button's actions may have set a still movie playing, or stopped a playing one.
    if (source_->isStill()) {
        pause();
    } else {
        resume();
    }
}

// Keys go to the movie; they also go on to the window around, whose shortcuts still work.
void PlaybackView::keyPressEvent(QKeyEvent* event) {
    if (source_ && source_->keyPress(event->key(), event->text())) {
        afterInput();
    }
    QWidget::keyPressEvent(event);
}

void PlaybackView::keyReleaseEvent(QKeyEvent* event) {
    if (source_ && !event->isAutoRepeat() && source_->keyRelease(event->key(), event->text())) {
        afterInput();
    }
    QWidget::keyReleaseEvent(event);
}

// Keys held as the view loses the keyboard would stay down for the movie; they go up.
void PlaybackView::focusOutEvent(QFocusEvent* event) {
    if (source_ && source_->keysLost()) {
        afterInput();
    }
    QWidget::focusOutEvent(event);
}

// What the movie's scripts did may have set a still movie playing, or stopped a playing one.
void PlaybackView::afterInput() {
    update();
    if (source_->isStill()) {
        pause();
    } else {
        resume();
    }
}

void PlaybackView::mouseMoveEvent(QMouseEvent* event) {
    pointerEvent(QEvent::MouseMove, event->position());
}

void PlaybackView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pointerEvent(QEvent::MouseButtonPress, event->position());
    }
}

void PlaybackView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pointerEvent(QEvent::MouseButtonRelease, event->position());
    }
}

void PlaybackView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click.
    mousePressEvent(event);
}

void PlaybackView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    pointerEvent(QEvent::Leave, {});
}

void PlaybackView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (makeSource_) {
        // After this paint has reached the screen, not within it.
        QTimer::singleShot(0, this, [this] {
            if (auto make = std::exchange(makeSource_, nullptr)) {
                if (auto made = make()) {
                    setSource(std::move(made));
                }
            }
        });
    }
    if (!source_) {
        painter.fillRect(rect(), emptyColor_);
        return;
    }
    painter.fillRect(rect(), source_->background());
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    source_->paint(painter, showAll(source_->stageSize(), size()));
}

void PlaybackView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (window() != watchedWindow_) {
        if (watchedWindow_) {
            watchedWindow_->removeEventFilter(this);
        }
        watchedWindow_ = window();
        watchedWindow_->installEventFilter(this);
    }
    updateSound();
    resume();
}

void PlaybackView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    pause();
    updateSound();
}

// Minimising the window hides nothing from Qt's point of view: the state change is watched.
bool PlaybackView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_ && event->type() == QEvent::WindowStateChange) {
        updateSound();
        if (watchedWindow_->windowState() & Qt::WindowMinimized) {
            pause();
        } else {
            resume();
        }
    }
    return QWidget::eventFilter(watched, event);
}
