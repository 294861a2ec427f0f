#pragma once

#include "FrameSource.h"

#include "Player.h"
#include "Renderer.h"

#include <QString>

#include <memory>

// A Flash movie as a frame source: the reader's movie played by the SWF player and drawn by
// its renderer. `play` off shows the first frame only; `loop` off holds the last frame of the
// root timeline (and with it the sprites) once reached.
class SwfSource final : public FrameSource {
public:
    // Reads the movie; on failure returns null and says why in `error`.
    static std::unique_ptr<SwfSource> open(const QString& file, bool play, bool loop,
                                           QString* error);

    QSizeF stageSize() const override;
    QColor background() const override { return movie_->background; }
    double frameRate() const override;
    void tick() override;
    bool isStill() const override;
    void paint(QPainter& painter, const QTransform& stageToView) override;

    const swf::Player& player() const { return player_; }

private:
    SwfSource(std::shared_ptr<const swf::Movie> movie, bool play, bool loop);
    bool atLastFrame() const;

    std::shared_ptr<const swf::Movie> movie_;
    swf::Player player_;
    swf::Renderer renderer_;
    bool play_;
    bool loop_;
};
