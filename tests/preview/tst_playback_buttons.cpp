// A movie's button in the playback view, worked with the mouse: its states drawn on hover and
// press with no timer running, the pointing hand over it, and its release setting the stopped
// movie playing again.

#include "PlaybackView.h"
#include "PlayerFixtures.h"
#include "SwfSource.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using namespace swftest;

// A 100 x 50 px stage, white, stopped in its first frame. The button covers the stage's left
// 50 x 50 px: red up, green over, blue down; its release plays on to the second frame, which
// covers the right half in yellow.
QByteArray buttonMovie() {
    const QByteArray shapes = rectangleShape(1, 0, 0, 1000, 1000, bytes({255, 0, 0})) +
                              rectangleShape(2, 0, 0, 1000, 1000, bytes({0, 255, 0})) +
                              rectangleShape(3, 0, 0, 1000, 1000, bytes({0, 0, 255})) +
                              rectangleShape(4, 1000, 0, 2000, 1000, bytes({255, 255, 0}));
    const QByteArray button =
        defineButton2(20, {{1, 1, 1}, {2, 2, 1}, {4, 3, 1}, {8, 1, 1}}, {{0x008, playAction()}});
    const QByteArray background = tag(9, bytes({255, 255, 255}));
    const QByteArray tags = background + shapes + button + place(20, 1) + doAction(stopAction()) +
                            showFrame() + place(4, 2) + showFrame() + end();
    return movie(tags, 8, 2000, 1000, 2);
}

class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

} // namespace

class PlaybackButtonsTest : public QObject {
    Q_OBJECT
    std::int64_t now = 1000;
    QTemporaryDir dir;
    std::unique_ptr<QWidget> window;
    PlaybackView* view = nullptr;
    PaintCounter counter;

    // The stage is 100 x 50 in the 300 x 300 view: scaled by 3, 75 px down. The button's
    // middle is at (75, 150) in the view, a point beside it at (225, 150).
    QColor shownAt(int x, int y) { return view->grab().toImage().pixelColor(x, y); }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        QFile file(dir.filePath(QStringLiteral("button.swf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(buttonMovie());
    }

    void init() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QObject::connect")));
        window = std::make_unique<QWidget>();
        window->resize(300, 300);
        view = new PlaybackView(window.get());
        view->setGeometry(0, 0, 300, 300);
        view->setClock([this] { return now; });
        view->installEventFilter(&counter);
        QString error;
        auto source =
            SwfSource::open(dir.filePath(QStringLiteral("button.swf")), true, true, &error);
        QVERIFY2(source, qPrintable(error));
        view->setSource(std::move(source));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() { window.reset(); }

    void hoverAndPressRepaintAStillMovie() {
        QVERIFY(!view->isPlaying());
        QCOMPARE(shownAt(75, 150), QColor(Qt::red));
        QCOMPARE(view->cursor().shape(), Qt::ArrowCursor);

        QTest::mouseMove(view, QPoint(225, 150));
        QCOMPARE(view->cursor().shape(), Qt::ArrowCursor);
        const int before = counter.paints;
        QTest::mouseMove(view, QPoint(75, 150));
        QTRY_VERIFY(counter.paints > before);
        QCOMPARE(shownAt(75, 150), QColor(Qt::green));
        QCOMPARE(view->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(!view->isPlaying());

        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(75, 150));
        QCOMPARE(shownAt(75, 150), QColor(Qt::blue));
        QVERIFY(!view->isPlaying());

        // Dragged off while pressed, the push button shows over; back on it, down again.
        QTest::mouseMove(view, QPoint(225, 150));
        QCOMPARE(shownAt(75, 150), QColor(Qt::green));
        QCOMPARE(view->cursor().shape(), Qt::ArrowCursor);
        QTest::mouseMove(view, QPoint(80, 140));
        QCOMPARE(shownAt(75, 150), QColor(Qt::blue));
    }

    void releaseSetsTheMoviePlaying() {
        QCOMPARE(shownAt(225, 150), QColor(Qt::white));
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(75, 150));
        QVERIFY(view->isPlaying());
        now += 84;
        view->catchUp();
        QCOMPARE(shownAt(225, 150), QColor(Qt::yellow));
        QCOMPARE(shownAt(75, 150), QColor(Qt::green)); // the pointer is still over it
    }

    void aClickBesideTheButtonDoesNothing() {
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(225, 150));
        QVERIFY(!view->isPlaying());
        QCOMPARE(shownAt(75, 150), QColor(Qt::red));
    }
};

QTEST_MAIN(PlaybackButtonsTest)
#include "tst_playback_buttons.moc"
