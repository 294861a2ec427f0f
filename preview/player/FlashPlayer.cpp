#include "FlashPlayer.h"

#include "PlaybackView.h"
#include "SwfSource.h"

#include <cstdio>

bool FlashPlayer::load(const QVariantMap& state) {
    movieFile_ = state.value(QStringLiteral("MovieFile")).toString();
    play_ = state.value(QStringLiteral("Play"), true).toBool();
    loop_ = state.value(QStringLiteral("Loop"), true).toBool();
    return true;
}

QWidget* FlashPlayer::activate(QWidget* site) {
    if (window_) {
        return window_;
    }
    auto* view = new PlaybackView(site);
    view->setSourceAfterFirstPaint([file = movieFile_, play = play_, loop = loop_] {
        QString error;
        auto source = SwfSource::open(file, play, loop, &error);
        if (!source) {
            std::fprintf(stderr, "quvantel: preview movie %s: %s\n", qPrintable(file),
                         qPrintable(error));
        }
        return std::unique_ptr<FrameSource>(std::move(source));
    });
    window_ = view;
    return window_;
}

void FlashPlayer::close() {
    delete window_;
}
