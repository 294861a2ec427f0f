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
    QString error;
    if (auto source = SwfSource::open(movieFile_, play_, loop_, &error)) {
        view->setSource(std::move(source));
    } else {
        std::fprintf(stderr, "quvantel: preview movie %s: %s\n", qPrintable(movieFile_),
                     qPrintable(error));
    }
    window_ = view;
    return window_;
}

void FlashPlayer::close() {
    delete window_;
}
