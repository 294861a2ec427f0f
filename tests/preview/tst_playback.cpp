// The playback view: the frame clock drives the movie, hiding or minimising pauses it where it
// is, a still movie runs no timer, and ShowAll frames the stage in the background color.

#include "PlaybackView.h"

#include <QPainter>
#include <QTest>

#include <memory>

namespace {

// A movie of `frames` frames at 12 a second that paints its stage red; with `stopAt` it stops
// there, as a stop action would.
class FakeSource final : public FrameSource {
public:
    FakeSource(int frames, int stopAt = -1) : frames_(frames), stopAt_(stopAt) {}

    QSizeF stageSize() const override { return {100, 50}; }
    QColor background() const override { return QColor(0, 0, 255); }
    double frameRate() const override { return 12; }
    void tick() override {
        ++ticks;
        if (!stopped_) {
            frame = (frame + 1) % frames_;
            stopped_ = frame == stopAt_;
        }
    }
    bool isStill() const override { return frames_ == 1 || stopped_; }
    void paint(QPainter& painter, const QTransform& stageToView) override {
        ++paints;
        painter.setTransform(stageToView);
        painter.fillRect(QRectF(QPointF(0, 0), stageSize()), Qt::red);
    }

    int ticks = 0;
    int paints = 0;
    int frame = -1;

private:
    int frames_;
    int stopAt_;
    bool stopped_ = false;
};

} // namespace

class PlaybackTest : public QObject {
    Q_OBJECT
    std::int64_t now = 0;
    std::unique_ptr<QWidget> window;
    PlaybackView* view = nullptr;

    FakeSource* play(int frames, int stopAt = -1) {
        auto source = std::make_unique<FakeSource>(frames, stopAt);
        FakeSource* raw = source.get();
        view->setSource(std::move(source));
        return raw;
    }

private slots:
    void init() {
        now = 1000;
        window = std::make_unique<QWidget>();
        window->resize(300, 300);
        view = new PlaybackView(window.get());
        view->setGeometry(0, 0, 300, 300);
        view->setClock([this] { return now; });
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() { window.reset(); }

    void followsTheClock() {
        FakeSource* movie = play(100);
        QCOMPARE(movie->ticks, 1); // the first frame at once
        QVERIFY(view->isPlaying());
        now += 50;
        view->catchUp();
        QCOMPARE(movie->ticks, 1);
        now += 34; // 84 ms: the second frame is due
        view->catchUp();
        QCOMPARE(movie->ticks, 2);
        // A slow frame: a whole second late, the twelve frames due are taken together.
        now += 1000;
        view->catchUp();
        QCOMPARE(movie->ticks, 14);
        QVERIFY(view->isPlaying());
    }

    void hidingPausesWhereItIs() {
        FakeSource* movie = play(100);
        now += 250;
        view->catchUp();
        QCOMPARE(movie->ticks, 4);
        window->hide();
        QVERIFY(!view->isPlaying());
        now += 10000;
        view->catchUp();
        QCOMPARE(movie->ticks, 4);
        window->show();
        QVERIFY(view->isPlaying());
        QCOMPARE(movie->frame, 3);
        now += 84;
        view->catchUp();
        QCOMPARE(movie->frame, 4); // on from where it was, not from the start
    }

    void minimisingPauses() {
        FakeSource* movie = play(100);
        window->setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(!view->isPlaying());
        now += 5000;
        view->catchUp();
        QCOMPARE(movie->ticks, 1);
        window->setWindowState(Qt::WindowNoState);
        QTRY_VERIFY(view->isPlaying());
    }

    void stillMoviesRunNoTimer() {
        play(1);
        QVERIFY(!view->isPlaying());
        FakeSource* stopping = play(100, 3);
        QVERIFY(view->isPlaying());
        now += 1000;
        view->catchUp();
        QCOMPARE(stopping->frame, 3);
        QVERIFY(!view->isPlaying());
    }

    void showAllInTheBackgroundColor() {
        play(1);
        const QImage shown = view->grab().toImage();
        // A 100 x 50 stage in 300 x 300: scaled by 3, bands of 75 above and below.
        QCOMPARE(shown.pixelColor(150, 10), QColor(0, 0, 255));
        QCOMPARE(shown.pixelColor(150, 290), QColor(0, 0, 255));
        QCOMPARE(shown.pixelColor(150, 150), QColor(Qt::red));
        QCOMPARE(shown.pixelColor(2, 80), QColor(Qt::red));
    }

    void withoutAMovieACalmEmptyArea() {
        QCOMPARE(view->grab().toImage().pixelColor(150, 150), QColor(Qt::white));
        QVERIFY(!view->isPlaying());
    }
};

QTEST_MAIN(PlaybackTest)
#include "tst_playback.moc"
