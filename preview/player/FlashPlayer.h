#pragma once

#include "PlayerInterface.h"

#include <QPointer>
#include <QString>
#include <QWidget>

// The movie player. For now its window shows a still, neutral picture: the movie's stage in
// the background colour a movie has when it sets none.
class FlashPlayer final : public PreviewPlayer {
public:
    bool load(const QVariantMap& state) override;
    QWidget* activate(QWidget* site) override;
    void close() override;

    const QString& movieFile() const { return movieFile_; }

private:
    QString movieFile_;
    QPointer<QWidget> window_;
};
