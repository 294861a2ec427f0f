#include "SwfSource.h"

#include "ByteReader.h"
#include "MovieReader.h"

#include <QDir>
#include <QFile>
#include <QLibrary>

#include <cstdio>

namespace {

// A movie file larger than this is no preview; the reader caps what it unpacks on its own.
constexpr qint64 maximumFileSize = 256LL * 1024 * 1024;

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
    : movie_(movie), player_(movie), renderer_(movie), play_(play) {
    player_.setLooping(loop);
}

QSizeF SwfSource::stageSize() const {
    return movie_->stageSizePixels();
}

double SwfSource::frameRate() const {
    return movie_->frameRate > 0 ? movie_->frameRate : 12;
}

void SwfSource::tick() {
    if (player_.ticks() > 0 && !play_) {
        return;
    }
    if (sound_) {
        // Script sounds that ended while the last frame played are told before the next.
        for (const MovieSound::Ended& e : sound_->takeEnded()) {
            player_.soundEnded(e.token, e.completed);
        }
    }
    player_.tick();
    passSound();
    if (sound_) {
        sound_->frameEntered(player_.root().frame, !player_.root().stopped);
    }
}

bool SwfSource::hasSound() const {
    if (!movie_->sounds.empty() || movie_->root.streamHead) {
        return true;
    }
    for (const auto& [id, sprite] : movie_->sprites) {
        if (sprite->timeline.streamHead) {
            return true;
        }
    }
    return false;
}

void SwfSource::enableSound(const QString& moduleFolder) {
    if (sound_ || !hasSound()) {
        return;
    }
    // Loaded once and kept for the life of the program: unloading code that Qt Multimedia and
    // FFmpeg registered with is not safe.
    QLibrary module(QDir(moduleFolder).filePath(QStringLiteral("libquvantel-sound.so")));
    auto create = reinterpret_cast<MovieSoundCreate>(module.resolve(kMovieSoundCreateSymbol));
    if (!create) {
        std::fprintf(stderr, "quvantel: preview sound: %s; the movie plays on silently\n",
                     qPrintable(module.errorString()));
        return;
    }
    sound_.reset(create(movie_, frameRate()));
    sound_->setRunning(running_);
    player_.setSoundEvents(true);
}

void SwfSource::passSound() {
    if (sound_) {
        std::vector<swf::SoundEvent> events = player_.takeSoundEvents();
        if (!events.empty()) {
            sound_->handle(events);
        }
    }
}

std::optional<std::int64_t> SwfSource::msUntilNextFrame() {
    return sound_ ? sound_->msUntilNextFrame() : std::nullopt;
}

void SwfSource::setRunning(bool running) {
    running_ = running;
    if (sound_) {
        sound_->setRunning(running);
    }
}

bool SwfSource::isStill() const {
    return (player_.ticks() > 0 && !play_) || player_.isStill();
}

QPointF SwfSource::toTwips(QPointF stage) const {
    return stage * 20.0 + movie_->frameRect.topLeft();
}

bool SwfSource::pointerMove(QPointF stage) {
    const bool changed = player_.pointerMove(toTwips(stage));
    passSound();
    return changed;
}

bool SwfSource::pointerPress(QPointF stage) {
    const bool changed = player_.pointerPress(toTwips(stage));
    passSound();
    return changed;
}

bool SwfSource::pointerRelease(QPointF stage) {
    const bool changed = player_.pointerRelease(toTwips(stage));
    passSound();
    return changed;
}

bool SwfSource::pointerLeave() {
    const bool changed = player_.pointerLeave();
    passSound();
    return changed;
}

bool SwfSource::pointerOverButton() {
    return player_.pointerOverButton();
}

// Qt's key as a movie's scripts name it: Windows virtual-key codes (letters and digits are
// the same in both), and the character typed, when it is one byte.
namespace {

int flashKeyCode(int qtKey) {
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) ||
        qtKey == Qt::Key_Space) {
        return qtKey;
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) {
        return 112 + (qtKey - Qt::Key_F1);
    }
    static const struct {
        int qt, code;
    } kKeys[] = {
        {Qt::Key_Backspace, 8},     {Qt::Key_Tab, 9},         {Qt::Key_Return, 13},
        {Qt::Key_Enter, 13},        {Qt::Key_Shift, 16},      {Qt::Key_Control, 17},
        {Qt::Key_Alt, 18},          {Qt::Key_CapsLock, 20},   {Qt::Key_Escape, 27},
        {Qt::Key_PageUp, 33},       {Qt::Key_PageDown, 34},   {Qt::Key_End, 35},
        {Qt::Key_Home, 36},         {Qt::Key_Left, 37},       {Qt::Key_Up, 38},
        {Qt::Key_Right, 39},        {Qt::Key_Down, 40},       {Qt::Key_Insert, 45},
        {Qt::Key_Delete, 46},       {Qt::Key_NumLock, 144},   {Qt::Key_Semicolon, 186},
        {Qt::Key_Equal, 187},       {Qt::Key_Comma, 188},     {Qt::Key_Minus, 189},
        {Qt::Key_Period, 190},      {Qt::Key_Slash, 191},     {Qt::Key_QuoteLeft, 192},
        {Qt::Key_BracketLeft, 219}, {Qt::Key_Backslash, 220}, {Qt::Key_BracketRight, 221},
        {Qt::Key_Apostrophe, 222},
    };
    for (const auto& k : kKeys) {
        if (k.qt == qtKey) {
            return k.code;
        }
    }
    return 0;
}

int asciiOf(const QString& text) {
    return text.size() == 1 && text[0].unicode() < 256 ? text[0].unicode() : 0;
}

} // namespace

bool SwfSource::keyPress(int qtKey, const QString& text) {
    const int code = flashKeyCode(qtKey);
    const bool changed = code != 0 && player_.keyPress(code, asciiOf(text));
    passSound();
    return changed;
}

bool SwfSource::keysLost() {
    const bool changed = player_.releaseKeys();
    passSound();
    return changed;
}

bool SwfSource::keyRelease(int qtKey, const QString& text) {
    const int code = flashKeyCode(qtKey);
    const bool changed = code != 0 && player_.keyRelease(code, asciiOf(text));
    passSound();
    return changed;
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
