// swfsound from outside, movies whose MP3 stream FFmpeg's own SWF writer made, and the
// real-world movies that carry sound.
#include "ActionAssembler.h"
#include "MovieReader.h"
#include "OfflinePlay.h"
#include "PlayerFixtures.h"
#include "SoundFixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

struct ToolRun {
    int exitCode = -1;
    QByteArray err;
};

ToolRun swfsound(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(QUVANTEL_SWFSOUND), args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardError()};
}

std::uint32_t le32(const QByteArray& b, int at) {
    auto u = [&](int i) { return std::uint32_t(static_cast<unsigned char>(b[at + i])); };
    return u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24;
}

// The movie FFmpeg's SWF muxer writes for a 3 s sine; null when ffmpeg cannot make it.
QString ffmpegMovie(const QTemporaryDir& dir, const QStringList& audio) {
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        return {};
    }
    const QString out = dir.filePath(QStringLiteral("tone.swf"));
    QProcess p;
    p.start(ffmpeg, QStringList{"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                "sine=frequency=440:duration=3", "-c:a", "libmp3lame"} +
                        audio + QStringList{out});
    p.waitForFinished(60000);
    return p.exitCode() == 0 && QFile::exists(out) ? out : QString();
}

// The strongest frequency of `mono` (Hz), by a plain DFT over 1 Hz steps from 50 to 2000.
double strongestFrequency(const std::vector<double>& mono, int rate) {
    double best = 0, bestPower = -1;
    for (int f = 50; f <= 2000; ++f) {
        std::complex<double> sum = 0;
        const double w = -2 * M_PI * f / rate;
        for (std::size_t i = 0; i < mono.size(); ++i) {
            sum += mono[i] * std::polar(1.0, w * double(i));
        }
        if (std::norm(sum) > bestPower) {
            bestPower = std::norm(sum);
            best = f;
        }
    }
    return best;
}

TEST(SwfSoundTool, RefusesBadInvocationsWithOneLine) {
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("out.wav"));
    const QString missing = dir.filePath(QStringLiteral("none.swf"));
    QFile junk(dir.filePath(QStringLiteral("junk.swf")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a movie at all");
    junk.close();
    const struct {
        const char* name;
        QStringList args;
    } rows[] = {
        {"no arguments", {}},
        {"no --out", {missing, "--frames", "3"}},
        {"frames 0", {missing, "--frames", "0", "--out", wav}},
        {"missing movie", {missing, "--frames", "3", "--out", wav}},
        {"not a movie", {junk.fileName(), "--frames", "3", "--out", wav}},
    };
    for (const auto& r : rows) {
        const ToolRun run = swfsound(r.args);
        EXPECT_EQ(run.exitCode, 1) << r.name;
        EXPECT_TRUE(run.err.startsWith("swfsound: ")) << r.name << ": " << run.err.constData();
        EXPECT_EQ(run.err.count('\n'), 1) << r.name << ": " << run.err.constData();
        EXPECT_FALSE(QFile::exists(wav)) << r.name;
    }
}

// A script that measures a field's text lays out device fonts: the tool sets up what that needs
// itself, also when the environment names no Qt platform.
TEST(SwfSoundTool, PlaysScriptsThatMeasureDeviceText) {
    using namespace swftest;
    QTemporaryDir dir;
    const QString swf = dir.filePath(QStringLiteral("text.swf"));
    QFile file(swf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(movie(tag(12, ActionAssembler::assemble(
                                 "push 40, 300, 20, 10, 5, 'tf', 6, 'createTextField'; "
                                 "callfunction; pop; push 'tf'; getvariable; push 'text', "
                                 "'Hello'; setmember; push 'w', 'tf'; getvariable; "
                                 "push 'textWidth'; getmember; setvariable")) +
                         showFrame() + end(),
                     8));
    file.close();
    const QString wav = dir.filePath(QStringLiteral("out.wav"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUVANTEL_SWFSOUND), {swf, "--frames", "2", "--out", wav});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    EXPECT_TRUE(QFile::exists(wav));
}

// FFmpeg writes the stream at 44.1 and at 22.05 kHz, one MP3 frame a movie frame (far less than
// the frame rate's share: the stream paces the frames). Each plays as a 440 Hz tone for 3 s
// without a gap from the first frame, ending with the last frame that carries a block.
TEST(SwfSoundTool, PlaysAnMp3StreamInStepWithTheTimeline) {
    for (const QStringList& audio :
         {QStringList{"-ar", "44100"}, QStringList{"-ar", "22050", "-ac", "1"}}) {
        SCOPED_TRACE(audio.join(' ').toStdString());
        QTemporaryDir dir;
        const QString swf = ffmpegMovie(dir, audio);
        if (swf.isEmpty()) {
            GTEST_SKIP() << "ffmpeg with libmp3lame is not installed";
        }
        QFile file(swf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const swf::Movie movie = swf::readMovie(file.readAll());
        ASSERT_TRUE(movie.root.streamHead.has_value());
        int lastBlock = -1;
        double streamSamples = 0, longestBlock = 0; // at 44.1 kHz
        const double toOutput = 44100.0 / movie.root.streamHead->stream.rate;
        for (std::size_t f = 0; f < movie.root.frames.size(); ++f) {
            if (const auto& b = movie.root.frames[f].streamBlock) {
                lastBlock = static_cast<int>(f);
                streamSamples += b->sampleCount * toOutput;
                longestBlock = std::max(longestBlock, b->sampleCount * toOutput);
            }
        }
        ASSERT_GT(lastBlock, 0);
        // The movie holds no frame after its last block; played further, its root would loop and
        // the stream start again.
        const long frames = lastBlock + 1;

        const QString wav = dir.filePath(QStringLiteral("out.wav"));
        const ToolRun run = swfsound({swf, "--frames", QString::number(frames), "--out", wav});
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        QFile out(wav);
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        const QByteArray bytes = out.readAll();
        ASSERT_GE(bytes.size(), 44);
        EXPECT_EQ(bytes.left(4), "RIFF");
        EXPECT_EQ(le32(bytes, 24), 44100u);
        EXPECT_EQ(bytes[22], 2);  // channels
        EXPECT_EQ(bytes[34], 16); // bits
        // The stream paces its frames, then the frame rate the ones after it.
        const std::size_t samples = (bytes.size() - 44) / 4;
        const double frame = 44100 / movie.frameRate;
        EXPECT_NEAR(double(samples), streamSamples + (frames - lastBlock - 1) * frame,
                    longestBlock + frame);
        const auto* pcm = reinterpret_cast<const std::int16_t*>(bytes.constData() + 44);
        std::size_t first = samples, last = 0;
        for (std::size_t i = 0; i < samples; ++i) {
            if (std::abs(pcm[2 * i]) > 300) {
                first = std::min(first, i);
                last = i;
            }
        }
        // LAME's delay (1105 samples at the stream's rate) is in the file, not in its seek fields.
        EXPECT_LT(double(first), frame) << "the tone starts within the first frame";
        EXPECT_NEAR(double(last - first), 3 * 44100, longestBlock) << "three seconds of tone";
        EXPECT_NEAR(double(last), streamSamples, longestBlock)
            << "the tone ends with the last frame that carries a block";
        std::vector<double> middle;
        for (std::size_t i = 44100; i < 44100 + 8820; ++i) {
            middle.push_back(pcm[2 * i]);
        }
        EXPECT_NEAR(strongestFrequency(middle, 44100), 440, 2);
    }
}

// MP3 frames that FFmpeg encodes, as raw bytes; empty when it cannot.
QByteArray ffmpegMp3(const QTemporaryDir& dir) {
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    const QString out = dir.filePath(QStringLiteral("tone.mp3"));
    if (ffmpeg.isEmpty()) {
        return {};
    }
    QProcess p;
    p.start(ffmpeg, {"-nostdin",
                     "-loglevel",
                     "error",
                     "-y",
                     "-f",
                     "lavfi",
                     "-i",
                     "sine=frequency=440:duration=1",
                     "-c:a",
                     "libmp3lame",
                     "-ar",
                     "44100",
                     "-ac",
                     "1",
                     "-write_xing",
                     "0",
                     "-id3v2_version",
                     "0",
                     "-f",
                     "mp3",
                     out});
    p.waitForFinished(60000);
    QFile f(out);
    return p.exitCode() == 0 && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The seek samples of an MP3 sound, and of the block a stream starts at, are dropped from its
// start: the same MP3 played with a seek of 1105 is the one without it, 1105 samples on.
TEST(Mp3Seek, DropsTheSeekSamplesFromTheStart) {
    using namespace swftest;
    QTemporaryDir dir;
    const QByteArray mp3 = ffmpegMp3(dir);
    if (mp3.isEmpty()) {
        GTEST_SKIP() << "ffmpeg with libmp3lame is not installed";
    }
    constexpr int kSeek = 1105;
    auto asEvent = [&](int seek) {
        return defineSound(1, Mp3, Rate44k, true, false, 44100 - seek, u16(seek) + mp3) +
               startSound(1) + showFrame() + end();
    };
    auto asStream = [&](int seek) {
        return streamHead(Mp3, Rate44k, true, false, 3675) +
               streamBlock(u16(44100) + u16(seek) + mp3) + showFrame() + end();
    };
    for (const auto& [name, make] :
         {std::pair<const char*, std::function<QByteArray(int)>>{"event sound", asEvent},
          {"stream", asStream}}) {
        // A structured binding is captured through a plain reference (clang).
        const auto& build = make;
        auto left = [&](int seek) {
            auto m = std::make_shared<const swf::Movie>(
                swf::readMovie(swftest::movie(build(seek), 8, 2000, 2000, 1)));
            const std::vector<std::int16_t> s = swf::sound::playSound(m, 12, 44100, nullptr);
            std::vector<int> l;
            for (std::size_t i = 0; i < s.size(); i += 2) {
                l.push_back(s[i]);
            }
            return l;
        };
        const std::vector<int> plain = left(0), seeked = left(kSeek);
        ASSERT_GT(plain.size(), 30000u) << name;
        int loud = 0;
        for (std::size_t i = 0; i + kSeek < 30000; ++i) {
            ASSERT_EQ(seeked[i], plain[i + kSeek]) << name << ", sample " << i;
            loud += std::abs(plain[i + kSeek]) > 1000;
        }
        EXPECT_GT(loud, 10000) << name << ": the tone is there";
    }
}

// The audio packets of an FLV file FFmpeg writes (FLV carries the same ADPCM, Nellymoser and
// Speex packets as a movie's stream blocks), with the first packet's format byte.
struct FlvAudio {
    int format = -1;
    std::vector<QByteArray> packets;
};

FlvAudio ffmpegFlv(const QTemporaryDir& dir, const QStringList& codec) {
    FlvAudio audio;
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    const QString out = dir.filePath(QStringLiteral("tone.flv"));
    if (ffmpeg.isEmpty()) {
        return audio;
    }
    QProcess p;
    p.start(ffmpeg, QStringList{"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                "sine=frequency=440:duration=1", "-ac", "1"} +
                        codec + QStringList{out});
    p.waitForFinished(60000);
    QFile f(out);
    if (p.exitCode() != 0 || !f.open(QIODevice::ReadOnly)) {
        return audio;
    }
    const QByteArray b = f.readAll();
    auto at = [&](qsizetype i) { return static_cast<unsigned char>(b[i]); };
    // Header of 9 bytes, then tags, each after the 4-byte size of the one before: type, 24-bit
    // size, 7 bytes of time and stream id, the body.
    for (qsizetype i = 13; i + 11 <= b.size();) {
        const int type = at(i);
        const qsizetype size = at(i + 1) << 16 | at(i + 2) << 8 | at(i + 3);
        if (i + 11 + size > b.size()) {
            break;
        }
        if (type == 8 && size > 1) {
            audio.format = at(i + 11);
            audio.packets.push_back(b.mid(i + 12, size - 1));
        }
        i += 11 + size + 4;
    }
    return audio;
}

// ADPCM, Nellymoser and Speex as FFmpeg's encoders write them, one packet a frame of a stream:
// each plays a 440 Hz tone.
TEST(Codecs, DecodeTheirStreamsToTheTone) {
    using namespace swftest;
    const struct {
        const char* name;
        QStringList codec;
    } rows[] = {
        {"ADPCM 22 kHz", {"-c:a", "adpcm_swf", "-ar", "22050"}},
        {"ADPCM 11 kHz", {"-c:a", "adpcm_swf", "-ar", "11025"}},
        {"Nellymoser 8 kHz", {"-c:a", "nellymoser", "-ar", "8000"}},
        {"Nellymoser 16 kHz", {"-c:a", "nellymoser", "-ar", "16000"}},
        {"Nellymoser 22 kHz", {"-c:a", "nellymoser", "-ar", "22050"}},
        {"Speex", {"-c:a", "libspeex", "-ar", "16000"}},
    };
    for (const auto& r : rows) {
        QTemporaryDir dir;
        const FlvAudio audio = ffmpegFlv(dir, r.codec);
        if (audio.packets.empty()) {
            GTEST_SKIP() << "ffmpeg cannot write " << r.name;
        }
        // The FLV format byte is the stream head's format byte.
        QByteArray tags = tag(18, u8(audio.format & 0x0F) + u8(audio.format) + u16(0));
        for (const QByteArray& packet : audio.packets) {
            tags += streamBlock(packet) + showFrame();
        }
        // A second of frames after the packets, for what longer packets carry beyond their own.
        for (int f = 0; f < 12; ++f) {
            tags += showFrame();
        }
        const int frames = static_cast<int>(audio.packets.size()) + 12;
        auto m = std::make_shared<const swf::Movie>(swf::readMovie(
            movie(tags + doAction(stopAction()) + showFrame() + end(), 8, 2000, 2000, frames + 1)));
        std::vector<std::string> warnings;
        const std::vector<std::int16_t> s = swf::sound::playSound(m, frames, 44100, &warnings);
        EXPECT_TRUE(warnings.empty()) << r.name << ": " << warnings.front();
        ASSERT_GT(s.size(), 2u * 30000) << r.name;
        std::vector<double> middle;
        for (std::size_t i = 2 * 13000; i < 2 * (13000 + 8820); i += 2) {
            middle.push_back(s[i]);
        }
        EXPECT_NEAR(strongestFrequency(middle, 44100), 440, 3) << r.name;
    }
}

// Every real-world movie with sound plays 20 s without a crash. Many start their sounds from
// scripts or buttons only, or wait in a preloader the player does not run, and stay silent.
TEST(WildCorpus, MoviesWithSoundPlay) {
    const QDir wild(QStringLiteral(QUVANTEL_SWF_CORPUS "/wild"));
    const QStringList files = wild.entryList({QStringLiteral("*.swf")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        GTEST_SKIP() << "the corpus is not here: " << wild.path().toStdString();
    }
    int withSound = 0, sounding = 0;
    for (const QString& name : files) {
        QFile file(wild.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        std::shared_ptr<const swf::Movie> movie;
        try {
            movie = std::make_shared<const swf::Movie>(swf::readMovie(file.readAll()));
        } catch (const std::exception&) {
            continue; // the one movie nothing of which can be read
        }
        bool streams = movie->root.streamHead.has_value();
        for (const auto& [id, sprite] : movie->sprites) {
            streams = streams || sprite->timeline.streamHead.has_value();
        }
        if (movie->sounds.empty() && !streams) {
            continue;
        }
        ++withSound;
        const long frames = static_cast<long>(20 * movie->frameRate);
        std::vector<std::string> warnings;
        const std::vector<std::int16_t> s = swf::sound::playSound(movie, frames, 44100, &warnings);
        if (std::any_of(s.begin(), s.end(), [](std::int16_t v) { return v != 0; })) {
            ++sounding;
        }
        for (const std::string& w : warnings) {
            std::printf("%s: %s\n", qPrintable(name), w.c_str());
        }
    }
    std::printf("%d real-world movies carry sound, %d of them sound within their first 20 s\n",
                withSound, sounding);
    EXPECT_GT(withSound, 0);
}

} // namespace
