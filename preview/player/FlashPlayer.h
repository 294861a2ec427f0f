#pragma once

#include "PlayerInterface.h"

#include <QPointer>
#include <QString>
#include <QWidget>

// The movie player: plays the saved state's movie in a playback view. The saved state's "Play"
// and "Loop" flags decide whether it plays at all and whether it starts over at the end; its
// "Sound" (false when the setting Preview/Sound is) keeps the movie's sound off. A movie that
// is missing, unreadable or damaged is the player's own affair: it says so in one
// line on standard error and shows a calm empty area.
class FlashPlayer final : public PreviewPlayer {
public:
    bool load(const QVariantMap& state) override;
    QWidget* activate(QWidget* site) override;
    void close() override;

    const QString& movieFile() const { return movieFile_; }

private:
    QString movieFile_;
    bool play_ = true;
    bool loop_ = true;
    bool sound_ = true;
    QPointer<QWidget> window_;
};
