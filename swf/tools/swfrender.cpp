// swfrender MOVIE.swf --ticks T --out FILE.png [--size WxH] [--quality low|high]
//
// Plays T frames of the movie from the start, as the preview player does (the first frame shown
// is tick 1), and writes what is shown then as a PNG: at the stage size, or scaled uniformly
// into WxH and centred; at Flash Player's high quality (anti-aliased, the default) or its low
// one (aliased edges and unsmoothed bitmaps). Exit status 0 when the image was written; 1 with a
// one-line error on standard error otherwise.
#include "ByteReader.h"
#include "MovieReader.h"
#include "Player.h"
#include "Renderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>

#include <cstdio>

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "swfrender: %s\n", qPrintable(message));
    return 1;
}

// The largest image written: 8192 x 8192 pixels of ARGB is 256 MiB.
constexpr int kMaxSide = 8192;

} // namespace

// Qt's own notes (a missing runtime folder, a damaged JPEG) would break the one-line error.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

int main(int argc, char** argv) {
    qInstallMessageHandler(quiet);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString moviePath, outPath;
    long ticks = -1;
    QSize size;
    swf::Renderer::Quality quality = swf::Renderer::Quality::High;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == u"--ticks" && hasValue) {
            bool ok = false;
            ticks = args[++i].toLong(&ok);
            if (!ok || ticks < 1) {
                return fail(QStringLiteral("--ticks needs a whole number of at least 1"));
            }
        } else if (a == u"--out" && hasValue) {
            outPath = args[++i];
        } else if (a == u"--size" && hasValue) {
            const auto m =
                QRegularExpression(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$")).match(args[++i]);
            if (!m.hasMatch()) {
                return fail(QStringLiteral("--size needs WxH, for example 640x480"));
            }
            size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
            if (size.width() < 1 || size.height() < 1 || size.width() > kMaxSide ||
                size.height() > kMaxSide) {
                return fail(QStringLiteral("--size out of range (1 to %1)").arg(kMaxSide));
            }
        } else if (a == u"--quality" && hasValue) {
            const QString q = args[++i];
            if (q == u"low") {
                quality = swf::Renderer::Quality::Low;
            } else if (q != u"high") {
                return fail(QStringLiteral("--quality needs low or high"));
            }
        } else if (!a.startsWith(u"--") && moviePath.isEmpty()) {
            moviePath = a;
        } else {
            return fail(QStringLiteral("usage: swfrender MOVIE.swf --ticks T --out FILE.png "
                                       "[--size WxH] [--quality low|high]"));
        }
    }
    if (moviePath.isEmpty() || outPath.isEmpty() || ticks < 1) {
        return fail(
            QStringLiteral("usage: swfrender MOVIE.swf --ticks T --out FILE.png [--size WxH] "
                           "[--quality low|high]"));
    }
    std::shared_ptr<swf::Movie> movie;
    try {
        movie = std::make_shared<swf::Movie>(swf::readMovieFile(moviePath));
    } catch (const swf::ReadError& e) {
        return fail(QString::fromStdString(e.what()));
    }
    if (size.isEmpty()) {
        const QSizeF stage = movie->stageSizePixels();
        size = QSize(std::clamp(qRound(stage.width()), 1, kMaxSide),
                     std::clamp(qRound(stage.height()), 1, kMaxSide));
    }
    swf::Player player(movie);
    for (long t = 0; t < ticks; ++t) {
        player.tick();
    }
    swf::Renderer renderer(movie);
    renderer.setQuality(quality);
    const QImage image = renderer.renderImage(player.root(), size);
    if (image.isNull() || !image.convertToFormat(QImage::Format_RGB32).save(outPath, "PNG")) {
        return fail(QStringLiteral("%1: cannot write the image").arg(outPath));
    }
    return 0;
}
