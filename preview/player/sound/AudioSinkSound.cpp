// The sound module: the mixer of swf/sound/ played through Qt Multimedia's QAudioSink.
#include "MovieSound.h"

#include "Mixer.h"

#include <QAudioSink>
#include <QDateTime>
#include <QElapsedTimer>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kRate = 44100;
// The device is asked for about 60 ms of buffer; the server may keep more. What it holds is
// heard late by as much, so the frames are paced by the position played out, and the mixer
// hands the stream's blocks over ahead of their frames (Mixer::setLookAhead).
constexpr int kBufferMs = 60;
// A device that has taken nothing for this long does not pace the frames: the frame rate does.
constexpr int kStallMs = 500;
// What was mixed and is not heard yet is never more than this: a device whose clock says
// otherwise is not believed beyond it.
constexpr int kMaxLagMs = 2000;

// What QAudioSink pulls: the mixer's output, never short, silence when nothing sounds.
class MixerDevice final : public QIODevice {
public:
    explicit MixerDevice(swf::sound::Mixer& mixer) : mixer_(mixer) { lastPull_.start(); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return 1 << 16; }
    bool pulledWithin(int ms) const { return lastPull_.elapsed() < ms; }

protected:
    qint64 readData(char* data, qint64 size) override {
        const qint64 frameBytes = 2 * mixer_.channels();
        const qint64 frames = size / frameBytes;
        mixer_.mix(reinterpret_cast<std::int16_t*>(data), static_cast<std::size_t>(frames));
        lastPull_.restart();
        return frames * frameBytes;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    swf::sound::Mixer& mixer_;
    QElapsedTimer lastPull_;
};

class AudioSinkSound final : public MovieSound {
public:
    AudioSinkSound(std::shared_ptr<const swf::Movie> movie, double frameRate)
        : movie_(std::move(movie)), frameRate_(frameRate) {
        // QUVANTEL_SOUND_SYNC_LOG names a file that gets a line for each frame the stream paces:
        // the root frame entered, the output frames mixed and heard, and the wall clock's time
        // (milliseconds since 1970) to compare with a recording of the output.
        if (const char* log = std::getenv("QUVANTEL_SOUND_SYNC_LOG"); log && *log) {
            syncLog_ = std::fopen(log, "w");
        }
    }
    ~AudioSinkSound() override {
        if (sink_) {
            sink_->stop();
        }
        if (syncLog_) {
            std::fclose(syncLog_);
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

    void frameEntered(int rootFrame, bool rootPlays) override {
        if (!mixer_) {
            return;
        }
        mixer_->frameEntered(rootFrame, rootPlays);
        if (syncLog_ && !failed_ && mixer_->framesUntilNextFrame(lag())) {
            std::fprintf(syncLog_, "%d %llu %llu %lld\n", rootFrame,
                         static_cast<unsigned long long>(mixer_->mixed()),
                         static_cast<unsigned long long>(mixer_->mixed() - lag()),
                         static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
            std::fflush(syncLog_);
        }
    }

    std::optional<std::int64_t> msUntilNextFrame() override {
        if (!mixer_ || failed_ || !running_ || !source_->pulledWithin(kStallMs)) {
            return std::nullopt;
        }
        const std::size_t behind = lag();
        // Look-ahead starts once the server plays: with the first blocks Qt takes already full
        // of the stream, the start of the sound was heard late (a second on the test's null
        // sink), with the blocks after it it was not.
        if (!lookingAhead_ && behind < mixer_->mixed()) {
            lookingAhead_ = true;
            mixer_->setLookAhead(movie_.get());
        }
        const auto frames = mixer_->framesUntilNextFrame(behind);
        if (!frames) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(*frames) * 1000 / mixer_->rate();
    }

private:
    // Output frames mixed and not heard yet: what the device took less the position it has
    // played out (processedUSecs, the server's playing clock).
    std::size_t lag() const {
        const auto heard = static_cast<std::uint64_t>(sink_->processedUSecs()) *
                           static_cast<std::uint64_t>(mixer_->rate()) / 1000000;
        const std::uint64_t mixed = mixer_->mixed();
        const std::uint64_t most = static_cast<std::uint64_t>(mixer_->rate()) * kMaxLagMs / 1000;
        return static_cast<std::size_t>(mixed > heard ? std::min(mixed - heard, most) : 0);
    }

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

    std::shared_ptr<const swf::Movie> movie_;
    double frameRate_;
    std::unique_ptr<swf::sound::Mixer> mixer_;
    std::unique_ptr<MixerDevice> source_;
    std::unique_ptr<QAudioSink> sink_;
    bool failed_ = false;
    bool running_ = true;
    std::FILE* syncLog_ = nullptr;
    bool lookingAhead_ = false;
};

} // namespace

extern "C" Q_DECL_EXPORT MovieSound*
quvantel_movie_sound_create(std::shared_ptr<const swf::Movie> movie, double frameRate) {
    return new AudioSinkSound(std::move(movie), frameRate);
}
