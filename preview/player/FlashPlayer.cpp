#include "FlashPlayer.h"

#include <QPainter>

namespace {

class StillView final : public QWidget {
public:
    explicit StillView(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
    }
};

} // namespace

bool FlashPlayer::load(const QVariantMap& state) {
    movieFile_ = state.value(QStringLiteral("MovieFile")).toString();
    return true;
}

QWidget* FlashPlayer::activate(QWidget* site) {
    if (!window_) {
        window_ = new StillView(site);
    }
    return window_;
}

void FlashPlayer::close() {
    delete window_;
}
