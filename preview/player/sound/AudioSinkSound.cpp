// The sound module: the mixer of swf/sound/ played through Qt Multimedia's QAudioSink.
#include "MovieSound.h"

#include "Mixer.h"

#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kRate = 44100;
// The device is asked for about 60 ms of buffer: the picture runs ahead of what is heard by
// that much (the mixer fills what the device takes), under one frame of a 12 fps movie.
constexpr int kBufferMs = 60;

// What QAudioSink pulls: the mixer's output, never short, silence when nothing sounds.
class MixerDevice final : public QIODevice {
public:
    explicit MixerDevice(swf::sound::Mixer& mixer) : mixer_(mixer) {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return 1 << 16; }

protected:
    qint64 readData(char* data, qint64 size) override {
        const qint64 frameBytes = 2 * mixer_.channels();
        const qint64 frames = size / frameBytes;
        mixer_.mix(reinterpret_cast<std::int16_t*>(data), static_cast<std::size_t>(frames));
        return frames * frameBytes;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    swf::sound::Mixer& mixer_;
};

class AudioSinkSound final : public MovieSound {
public:
    explicit AudioSinkSound(std::shared_ptr<const void> movie) : movie_(std::move(movie)) {}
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

    std::int64_t clockMs(std::int64_t monotonicMs) override {
        const bool live = sink_ && running_ && !failed_ && sink_->state() != QAudio::StoppedState &&
                          sink_->state() != QAudio::SuspendedState;
        const std::int64_t played = live ? sink_->processedUSecs() / 1000 : 0;
        if (live != live_ || !started_) {
            // Switching between the two clocks: the new one continues from the last value.
            base_ = last_ - (live ? played : monotonicMs);
            live_ = live;
            started_ = true;
        }
        last_ = std::max(last_, (live ? played : monotonicMs) + base_);
        return last_;
    }

private:
    bool open() {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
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
        source_ = std::make_unique<MixerDevice>(*mixer_);
        source_->open(QIODevice::ReadOnly);
        sink_ = std::make_unique<QAudioSink>(device, format);
        sink_->setBufferSize(format.bytesForDuration(kBufferMs * 1000));
        sink_->start(source_.get());
        if (sink_->error() != QAudio::NoError) {
            return fail("the sound device refused to play; the movie plays on silently");
        }
        QObject::connect(sink_.get(), &QAudioSink::stateChanged, sink_.get(),
                         [this](QAudio::State) {
                             if (sink_->error() == QAudio::OpenError ||
                                 sink_->error() == QAudio::FatalError) {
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
    std::unique_ptr<swf::sound::Mixer> mixer_;
    std::unique_ptr<MixerDevice> source_;
    std::unique_ptr<QAudioSink> sink_;
    bool failed_ = false;
    bool running_ = true;
    bool live_ = false;
    bool started_ = false;
    std::int64_t base_ = 0;
    std::int64_t last_ = 0;
};

} // namespace

extern "C" Q_DECL_EXPORT MovieSound* quvantel_movie_sound_create(std::shared_ptr<const void> movie) {
    return new AudioSinkSound(std::move(movie));
}
