#include "FlashPlayer.h"

#include "PlaybackView.h"
#include "SwfSource.h"

#include <QFileInfo>

#include <cstdio>

#include <dlfcn.h>

namespace {

// The folder this module was loaded from, where the sound module lies beside it.
QString moduleFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleFolder), &info) == 0 || !info.dli_fname) {
        return {};
    }
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

} // namespace

bool FlashPlayer::load(const QVariantMap& state) {
    movieFile_ = state.value(QStringLiteral("MovieFile")).toString();
    play_ = state.value(QStringLiteral("Play"), true).toBool();
    loop_ = state.value(QStringLiteral("Loop"), true).toBool();
    sound_ = state.value(QStringLiteral("Sound"), true).toBool();
    return true;
}

QWidget* FlashPlayer::activate(QWidget* site) {
    if (window_) {
        return window_;
    }
    auto* view = new PlaybackView(site);
    view->setSourceAfterFirstPaint([file = movieFile_, play = play_, loop = loop_, sound = sound_] {
        QString error;
        auto source = SwfSource::open(file, play, loop, &error);
        if (!source) {
            std::fprintf(stderr, "quvantel: preview movie %s: %s\n", qPrintable(file),
                         qPrintable(error));
        } else if (sound && play) {
            source->enableSound(moduleFolder());
        }
        return std::unique_ptr<FrameSource>(std::move(source));
    });
    window_ = view;
    return window_;
}

void FlashPlayer::close() {
    delete window_;
}
