#include "SwfSource.h"

#include "ByteReader.h"
#include "MovieReader.h"

#include <QFile>

namespace {

// A movie file larger than this is no preview; the reader caps what it unpacks on its own.
constexpr qint64 maximumFileSize = 256LL * 1024 * 1024;

bool timelineIsStill(const swf::TimelineState& state) {
    if (!state.stopped && state.timeline && state.timeline->length() > 1) {
        return false;
    }
    for (const auto& [depth, object] : state.displayList) {
        if (object.sprite && !timelineIsStill(*object.sprite)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::unique_ptr<SwfSource> SwfSource::open(const QString& file, bool play, bool loop,
                                           QString* error) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return nullptr;
    }
    if (in.size() > maximumFileSize) {
        *error = QStringLiteral("larger than %1 bytes").arg(maximumFileSize);
        return nullptr;
    }
    try {
        auto movie = std::make_shared<const swf::Movie>(swf::readMovie(in.readAll()));
        return std::unique_ptr<SwfSource>(new SwfSource(std::move(movie), play, loop));
    } catch (const std::exception& failure) {
        *error = QString::fromUtf8(failure.what());
        return nullptr;
    }
}

SwfSource::SwfSource(std::shared_ptr<const swf::Movie> movie, bool play, bool loop)
    : movie_(movie), player_(movie), renderer_(movie), play_(play), loop_(loop) {}

QSizeF SwfSource::stageSize() const {
    return movie_->stageSizePixels();
}

double SwfSource::frameRate() const {
    return movie_->frameRate > 0 ? movie_->frameRate : 12;
}

bool SwfSource::atLastFrame() const {
    return player_.root().frame >= movie_->root.length() - 1;
}

void SwfSource::tick() {
    if (player_.ticks() > 0 && (!play_ || (!loop_ && atLastFrame()))) {
        return;
    }
    player_.tick();
}

bool SwfSource::isStill() const {
    if (player_.ticks() > 0 && (!play_ || (!loop_ && atLastFrame()))) {
        return true;
    }
    return timelineIsStill(player_.root());
}

void SwfSource::paint(QPainter& painter, const QTransform& stageToView) {
    // Twips from the frame's corner to stage pixels, then into the view.
    QTransform twipsToView;
    twipsToView.scale(1.0 / 20, 1.0 / 20);
    twipsToView.translate(-movie_->frameRect.left(), -movie_->frameRect.top());
    twipsToView *= stageToView;
    const QRect stage = stageToView.mapRect(QRectF(QPointF(0, 0), stageSize())).toAlignedRect();
    renderer_.render(painter, player_.root(), twipsToView, stage);
}
