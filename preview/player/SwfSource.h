#pragma once

#include "FrameSource.h"
#include "MovieSound.h"

#include "Player.h"
#include "Renderer.h"

#include <QString>

#include <memory>

// A Flash movie as a frame source: the reader's movie played by the SWF player and drawn by
// its renderer. `play` off shows the first frame only; `loop` off holds the last frame of the
// root timeline once reached, while its sprites play on. The pointer works the movie's buttons
// whether it plays or not.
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
    bool pointerMove(QPointF stage) override;
    bool pointerPress(QPointF stage) override;
    bool pointerRelease(QPointF stage) override;
    bool pointerLeave() override;
    bool pointerOverButton() override;
    bool keyPress(int qtKey, const QString& text) override;
    bool keyRelease(int qtKey, const QString& text) override;
    bool keysLost() override;
    std::optional<std::int64_t> msUntilNextFrame() override;
    void setRunning(bool running) override;

    // Plays the movie's sound from now on, when it has any: loads the sound module that lies in
    // `moduleFolder`. Without the module, or when it fails, the movie plays on silently and
    // one line on standard error says why.
    void enableSound(const QString& moduleFolder);
    bool hasSound() const;

    const swf::Player& player() const { return player_; }

private:
    SwfSource(std::shared_ptr<const swf::Movie> movie, bool play, bool loop);
    QPointF toTwips(QPointF stage) const;
    void passSound();

    std::shared_ptr<const swf::Movie> movie_;
    swf::Player player_;
    swf::Renderer renderer_;
    bool play_;
    std::unique_ptr<MovieSound> sound_;
    bool running_ = true;
};
