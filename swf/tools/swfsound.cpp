// swfsound MOVIE.swf --frames N --out FILE.wav
//
// Plays N frames of the movie from the start, as the preview player does (at the movie's frame
// rate, every frame loaded), and writes the sound mixed meanwhile as a 44.1 kHz 16-bit stereo
// WAV (see OfflinePlay.h). Exit status 0 when the file was written; 1 with a one-line error on
// standard error otherwise.
#include "MovieReader.h"
#include "OfflinePlay.h"

#include <QGuiApplication>
#include <QSaveFile>

#include <cstdio>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
// An hour of sound is 635 MB of WAV; a longer run is refused rather than filling the disk.
constexpr double kMaxSeconds = 3600;
// As the preview: a larger file is no movie it plays.

int fail(const QString& message) {
    std::fprintf(stderr, "swfsound: %s\n", qPrintable(message));
    return 1;
}

QByteArray le16(int v) {
    QByteArray b(2, '\0');
    b[0] = static_cast<char>(v & 0xFF);
    b[1] = static_cast<char>((v >> 8) & 0xFF);
    return b;
}

QByteArray le32(std::uint32_t v) {
    return le16(static_cast<int>(v & 0xFFFF)) + le16(static_cast<int>(v >> 16));
}

QByteArray wavHeader(std::uint32_t dataBytes) {
    QByteArray h("RIFF");
    h += le32(36 + dataBytes) + "WAVEfmt " + le32(16) + le16(1) + le16(kChannels) + le32(kRate) +
         le32(kRate * kChannels * 2) + le16(kChannels * 2) + le16(16) + "data" + le32(dataBytes);
    return h;
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(quiet);
    // The movie's scripts may measure text in device fonts, which needs a QGuiApplication; the
    // offscreen platform needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString usage = QStringLiteral("usage: swfsound MOVIE.swf --frames N --out FILE.wav");
    QString moviePath, outPath;
    long frames = -1;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == u"--frames" && hasValue) {
            bool ok = false;
            frames = args[++i].toLong(&ok);
            if (!ok || frames < 1) {
                return fail(QStringLiteral("--frames needs a whole number of at least 1"));
            }
        } else if (a == u"--out" && hasValue) {
            outPath = args[++i];
        } else if (!a.startsWith(u"--") && moviePath.isEmpty()) {
            moviePath = a;
        } else {
            return fail(usage);
        }
    }
    if (moviePath.isEmpty() || outPath.isEmpty() || frames < 1) {
        return fail(usage);
    }
    std::shared_ptr<const swf::Movie> movie;
    try {
        movie = std::make_shared<const swf::Movie>(swf::readMovieFile(moviePath));
    } catch (const std::exception& e) {
        return fail(QString::fromStdString(e.what()));
    }
    const double rate = movie->frameRate > 0 ? movie->frameRate : 12;
    if (frames / rate > kMaxSeconds) {
        return fail(QStringLiteral("--frames: more than %1 s of sound").arg(kMaxSeconds));
    }

    std::vector<std::string> warnings;
    const std::vector<std::int16_t> samples =
        swf::sound::playSound(movie, frames, kRate, &warnings);
    for (const std::string& w : warnings) {
        std::fprintf(stderr, "swfsound: warning: %s\n", w.c_str());
    }

    QByteArray data(reinterpret_cast<const char*>(samples.data()),
                    static_cast<qsizetype>(samples.size() * sizeof(std::int16_t)));
    QSaveFile out(outPath);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(wavHeader(static_cast<std::uint32_t>(data.size()))) < 0 || out.write(data) < 0 ||
        !out.commit()) {
        return fail(QStringLiteral("%1: %2").arg(outPath, out.errorString()));
    }
    return 0;
}
