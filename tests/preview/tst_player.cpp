// The player module's movie: the program's own preview movie read back and played, the play
// and loop flags, and the movie that is missing or damaged.

#include "FlashPlayer.h"
#include "MovieReader.h"
#include "PlaybackView.h"
#include "SwfSource.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// MOVIE_DIR must be a string literal supplied by the build, since it is joined to the rest of the
// path at compile time.
const QString shippedMovie = QStringLiteral(MOVIE_DIR "/flash檔案/mation.swf");

// A file that cannot be opened gives an empty array and no failure here, so it shows only in what
// the caller checks.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The tests climb from the reader through SwfSource to a whole FlashPlayer with its view, so the
// first one to fail hints at the layer to look in.
class PlayerTest : public QObject {
    Q_OBJECT
private slots:
    // What our own SWF writer wrote, the reader reads as it was meant.
    void shippedMovieReadsBack() {
        const swf::Movie movie = swf::readMovie(readAll(shippedMovie));
        QCOMPARE(movie.warnings.size(), size_t(0));
        QCOMPARE(movie.stageSizePixels(), QSizeF(689, 264));
        QCOMPARE(movie.frameRate, 12.0);
        // The tick counts in playAndLoopFlags_data rest on these 60 frames; a movie of another
        // length needs new rows there.
        QCOMPARE(movie.root.length(), 60);
        QCOMPARE(movie.shapes.size(), size_t(2));
        QCOMPARE(movie.morphs.size(), size_t(1));
        QCOMPARE(movie.fonts.size(), size_t(1));
        QCOMPARE(movie.texts.size(), size_t(5));
    }

    void playAndLoopFlags_data() {
        QTest::addColumn<bool>("play");
        QTest::addColumn<bool>("loop");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<int>("frame");
        QTest::addColumn<bool>("still");
        // Frames count from 0 and the first tick enters frame 0, so while looping tick n shows
        // frame (n - 1) % 60: tick 60 shows 59, tick 61 shows 0.
        QTest::newRow("playing, looping: frame 61 is frame 1 again")
            << true << true << 61 << 0 << false;
        // Tick 60 reaches frame 59; the 40 ticks after it must change nothing, and the source must
        // then call itself still.
        QTest::newRow("playing, not looping: holds the last frame")
            << true << false << 100 << 59 << true;
        QTest::newRow("not playing: the first frame only") << false << true << 30 << 0 << true;
    }
    void playAndLoopFlags() {
        QFETCH(bool, play);
        QFETCH(bool, loop);
        QFETCH(int, ticks);
        QFETCH(int, frame);
        QFETCH(bool, still);
        QString error;
        auto source = SwfSource::open(shippedMovie, play, loop, &error);
        QVERIFY2(source, qPrintable(error));
        for (int i = 0; i < ticks; ++i) {
            source->tick();
        }
        QCOMPARE(source->player().root().frame, frame);
        QCOMPARE(source->isStill(), still);
    }

    void unreadableMovies_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not a movie") << QByteArray("hello");
        // An SWF begins with eight bytes of signature, version and length, so twelve bytes leave
        // only four of what follows.
        QTest::newRow("cut inside the header") << readAll(shippedMovie).left(12);
    }
    void unreadableMovies() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("broken.swf"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        // Closing flushes the buffered bytes to disk; without it SwfSource::open could find an
        // empty file.
        f.close();
        QString error;
        QVERIFY(!SwfSource::open(path, true, true, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!SwfSource::open(dir.filePath(QStringLiteral("missing.swf")), true, true, &error));
        QVERIFY(!error.isEmpty());
    }

    // A missing movie leaves a calm empty area and the program going on.
    void playerWithAMissingMovie() {
        QWidget site;
        site.resize(689, 264);
        FlashPlayer player;
        // Loading succeeds although the file does not exist: the path is only taken here, and the
        // failed read shows later as a view without a source.
        QVERIFY(
            player.load({{QStringLiteral("MovieFile"), QStringLiteral("/nonexistent/mation.swf")},
                         {QStringLiteral("Play"), true},
                         {QStringLiteral("Loop"), true}}));
        auto* view = qobject_cast<PlaybackView*>(player.activate(&site));
        QVERIFY(view);
        QCOMPARE(player.activate(&site), view);
        view->resize(689, 264);
        site.show();
        QVERIFY(QTest::qWaitForWindowExposed(&site));
        // A failed read changes nothing that could be polled for, so the event loop simply gets 50
        // ms in which to attempt it.
        QTest::qWait(50);
        QVERIFY(!view->source());
        QVERIFY(!view->isPlaying());
        QCOMPARE(view->grab().toImage().pixelColor(344, 132), QColor(Qt::white));
        player.close();
    }

    void playerWithTheShippedMovie() {
        QWidget site;
        site.resize(689, 264);
        FlashPlayer player;
        QVERIFY(player.load({{QStringLiteral("MovieFile"), shippedMovie},
                             {QStringLiteral("Play"), true},
                             {QStringLiteral("Loop"), true}}));
        auto* view = qobject_cast<PlaybackView*>(player.activate(&site));
        QVERIFY(view);
        // The movie is read once the view has been painted, off the way to the first paint.
        QVERIFY(!view->source());
        view->resize(689, 264);
        site.show();
        QVERIFY(QTest::qWaitForWindowExposed(&site));
        // This polls while events are handled, because the source arrives only after the first
        // paint.
        QTRY_VERIFY(view->source());
        QVERIFY(view->isPlaying());
        // The first frame: the sky's gradient, dark blue at the top.
        const QColor top = view->grab().toImage().pixelColor(344, 2);
        // White and grey have equal red and blue, so the margin of 40 also fails a view that is
        // still empty.
        QVERIFY2(top.blue() > top.red() + 40, qPrintable(top.name()));
        player.close();
    }
};

QTEST_MAIN(PlayerTest)
#include "tst_player.moc"
