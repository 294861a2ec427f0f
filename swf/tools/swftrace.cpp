// swftrace MOVIE.swf [--frames N]
//
// Plays N frames of the movie from the start (11 when not given: ten seconds of a 1 fps movie
// after its first frame) with its scripts, and prints each trace() line on standard output as
// UTF-8, exactly as the script gave it. fscommand("quit") ends the run with the frame it was
// called in. Other fscommand and getURL requests, which are never carried out, and warnings go
// to standard error. Exit status 0; 1 with a one-line error on standard error when the movie
// cannot be read.
#include "ByteReader.h"
#include "MovieReader.h"
#include "TraceRun.h"

#include <QGuiApplication>

#include <cstdio>

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "swftrace: %s\n", qPrintable(message));
    return 1;
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

const char kUsage[] = "usage: swftrace MOVIE.swf [--frames N]";

} // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(quiet);
    // Text fields measure device fonts, which needs a QGuiApplication; the offscreen platform
    // needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString moviePath;
    long frames = 11;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--frames" && i + 1 < args.size()) {
            bool ok = false;
            frames = args[++i].toLong(&ok);
            if (!ok || frames < 1 || frames > 10'000'000) {
                return fail(QStringLiteral("--frames needs a whole number from 1 to 10000000"));
            }
        } else if (!a.startsWith(u"--") && moviePath.isEmpty()) {
            moviePath = a;
        } else {
            return fail(QString::fromLatin1(kUsage));
        }
    }
    if (moviePath.isEmpty()) {
        return fail(QString::fromLatin1(kUsage));
    }
    std::shared_ptr<swf::Movie> movie;
    try {
        movie = std::make_shared<swf::Movie>(swf::readMovieFile(moviePath));
    } catch (const swf::ReadError& e) {
        return fail(QString::fromStdString(e.what()));
    }
    swf::TraceRunEvents events;
    events.fsCommand = [](const QString& command, const QString& a) {
        std::fprintf(stderr, "fscommand: %s %s\n", qPrintable(command), qPrintable(a));
    };
    events.getUrl = [](const QString& url, const QString& target) {
        std::fprintf(stderr, "getURL (refused): %s %s\n", qPrintable(url), qPrintable(target));
    };
    events.warning = [](const std::string& message) {
        std::fprintf(stderr, "warning: %s\n", message.c_str());
    };
    const swf::TraceRun run = swf::traceRun(movie, static_cast<int>(frames), events);
    std::fwrite(run.output.constData(), 1, static_cast<std::size_t>(run.output.size()), stdout);
    return 0;
}
