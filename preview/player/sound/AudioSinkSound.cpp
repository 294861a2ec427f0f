// The sound module: the mixer of swf/sound/ played through Qt Multimedia's QAudioSink.
#include "MovieSound.h"

#include "Mixer.h"

#include <QAudioSink>
#include <QElapsedTimer>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kRate = 44100;
// The device is asked for about 60 ms of buffer: the picture runs ahead of what is heard by
// that much and kAheadMs (the mixer fills what the device takes), over a frame at 12 fps.
constexpr int kBufferMs = 60;
// A stream that paces the frames is kept queued this far beyond the most the device takes at
// once, so that its next block is there before the device asks for it.
constexpr int kAheadMs = 50;
// A device that has taken nothing for this long does not pace the frames: the frame rate does.
constexpr int kStallMs = 500;

// What QAudioSink pulls: the mixer's output, never short, silence when nothing sounds.
class MixerDevice final : public QIODevice {
public:
    explicit MixerDevice(swf::sound::Mixer& mixer) : mixer_(mixer) { lastPull_.start(); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return 1 << 16; }
    bool pulledWithin(int ms) const { return lastPull_.elapsed() < ms; }
    // The most the device has taken at once: the stream must stay queued beyond it.
    std::size_t largestPull() const { return largestPull_; }

protected:
    qint64 readData(char* data, qint64 size) override {
        const qint64 frameBytes = 2 * mixer_.channels();
        const qint64 frames = size / frameBytes;
        mixer_.mix(reinterpret_cast<std::int16_t*>(data), static_cast<std::size_t>(frames));
        lastPull_.restart();
        largestPull_ = std::max(largestPull_, static_cast<std::size_t>(frames));
        return frames * frameBytes;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    swf::sound::Mixer& mixer_;
    QElapsedTimer lastPull_;
    std::size_t largestPull_ = 0;
};

class AudioSinkSound final : public MovieSound {
public:
    AudioSinkSound(std::shared_ptr<const void> movie, double frameRate)
        : movie_(std::move(movie)), frameRate_(frameRate) {}
    ~AudioSinkSound() override {
        if (sink_) {
            sink_->stop();
        }
    }

    void handle(const std::vector<swf::SoundEvent>& events) override {
        if (failed_) {
            return;
        }
        if (!sink_ && !open()) {
            return;
        }
        for (const swf::SoundEvent& e : events) {
            mixer_->handle(e);
        }
        for (const std::string& w : mixer_->takeWarnings()) {
            std::fprintf(stderr, "quvantel: preview sound: %s\n", w.c_str());
        }
    }

    std::vector<Ended> takeEnded() override {
        std::vector<Ended> out;
        if (mixer_) {
            for (const swf::sound::Mixer::Ended& e : mixer_->takeEnded()) {
                out.push_back({e.token, e.completed});
            }
        }
        return out;
    }

    void setRunning(bool running) override {
        running_ = running;
        if (!sink_) {
            return;
        }
        if (running && sink_->state() == QAudio::SuspendedState) {
            sink_->resume();
        } else if (!running && sink_->state() != QAudio::SuspendedState &&
                   sink_->state() != QAudio::StoppedState) {
            sink_->suspend();
        }
    }

    void frameEntered() override {
        if (mixer_) {
            mixer_->frameEntered();
        }
    }

    std::optional<std::int64_t> msUntilNextFrame() override {
        if (!mixer_ || failed_ || !running_ || !source_->pulledWithin(kStallMs)) {
            return std::nullopt;
        }
        const std::size_t ahead =
            source_->largestPull() + static_cast<std::size_t>(mixer_->rate()) * kAheadMs / 1000;
        const auto frames = mixer_->framesUntilNextFrame(ahead);
        if (!frames) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(*frames) * 1000 / mixer_->rate();
    }

private:
    bool open() {
        // Qt Multimedia's own notes while it looks for a server (a failed connect) would make
        // a second line beside the one this says; they are held back for that moment only.
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        qInstallMessageHandler(previous);
        if (device.isNull()) {
            return fail("no sound device; the movie plays on silently");
        }
        QAudioFormat format;
        format.setSampleRate(kRate);
        format.setChannelCount(2);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format)) {
            format.setSampleRate(device.preferredFormat().sampleRate());
        }
        mixer_ = std::make_unique<swf::sound::Mixer>(format.sampleRate(), format.channelCount());
        mixer_->setFrameRate(frameRate_);
        source_ = std::make_unique<MixerDevice>(*mixer_);
        source_->open(QIODevice::ReadOnly);
        sink_ = std::make_unique<QAudioSink>(device, format);
        sink_->setBufferSize(format.bytesForDuration(kBufferMs * 1000));
        sink_->start(source_.get());
        if (sink_->error() != QAudio::NoError) {
            return fail("the sound device refused to play; the movie plays on silently");
        }
        QObject::connect(
            sink_.get(), &QAudioSink::stateChanged, sink_.get(), [this](QAudio::State) {
                if (sink_->error() == QAudio::OpenError || sink_->error() == QAudio::FatalError) {
                    fail("the sound device failed; the movie plays on silently");
                }
            });
        if (!running_) {
            sink_->suspend();
        }
        return true;
    }

    bool fail(const char* why) {
        if (!failed_) {
            std::fprintf(stderr, "quvantel: preview sound: %s\n", why);
        }
        failed_ = true;
        return false;
    }

    std::shared_ptr<const void> movie_;
    double frameRate_;
    std::unique_ptr<swf::sound::Mixer> mixer_;
    std::unique_ptr<MixerDevice> source_;
    std::unique_ptr<QAudioSink> sink_;
    bool failed_ = false;
    bool running_ = true;
};

} // namespace

extern "C" Q_DECL_EXPORT MovieSound* quvantel_movie_sound_create(std::shared_ptr<const void> movie,
                                                                 double frameRate) {
    return new AudioSinkSound(std::move(movie), frameRate);
}
