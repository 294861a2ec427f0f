// The program's main sequence end to end: a normal end, and the start-up failures of the
// preview control with the "Application Error" box and exit code 1.

#include "Application.h"
#include "BoxWatcher.h"
#include "PlayerLocator.h"
#include "Program.h"
#include "Unit1.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <link.h>

namespace {

// True when `offset` from the start of the main program lies in one of its code segments.
bool inMainProgramCode(quintptr offset) {
    // Carries the offset into the callback and the answer back out through its void pointer, since
    // a lambda without captures is needed to pass as a C function pointer.
    struct Query {
        quintptr offset;
        bool found = false;
    } query{offset};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* q = static_cast<Query*>(data);
            // The loader reports the main program with an empty name. Returning 0 goes on to the
            // next module.
            if (info->dlpi_name && *info->dlpi_name) {
                return 0; // not the main program
            }
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                // p_vaddr counts from the module's load base, like the offset, so the two compare
                // directly without adding the base. The end of the segment is exclusive.
                if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) &&
                    q->offset >= segment.p_vaddr && q->offset < segment.p_vaddr + segment.p_memsz) {
                    q->found = true;
                }
            }
            // Any non-zero value stops the iteration; the main program has been examined and no
            // library needs a look.
            return 1;
        },
        &query);
    return query.found;
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test. It removes the movie an earlier test stored and its
    // search paths, which would otherwise steer the next start-up.
    void init() {
        // A default-constructed QSettings takes its location from the organization name, so this
        // comes before the first use.
        QCoreApplication::setOrganizationName(QStringLiteral("Quvantel"));
        QSettings().remove(QStringLiteral("Preview/Movie"));
        PlayerLocator::setSearchPaths({});
    }

    // The windows are built in the window font; the desktop's font is the application's
    // again once the program runs, and in the box of a start-up that fails.
    void normalEndExitsWithZero() {
        const QFont desktopFont = QApplication::font();
        QStringList visibleAtStart;
        QRect startScreen;
        QFont fontWhileRunning;
        // The timer fires once the event loop inside Program::run turns. The lambda only records
        // and closes Form1; the checks wait until run returns, because a failed check in here
        // would leave just the lambda and skip the close that ends the loop.
        QTimer::singleShot(0, [&] {
            fontWhileRunning = QApplication::font();
            for (QWidget* w : Application::instance().windows()) {
                if (w->isVisible()) {
                    visibleAtStart << w->objectName();
                }
            }
            startScreen = Form1->frameGeometry();
            Form1->close();
        });
        QCOMPARE(Program::run(), 0);
        QCOMPARE(visibleAtStart, QStringList{"Form1"});
        QCOMPARE(startScreen, QRect(209, 110, 696, 540));
        QCOMPARE(fontWhileRunning, desktopFont);
        // The global pointer must be cleared as well, so that nothing reaches a destroyed window
        // after the run.
        QCOMPARE(Form1, nullptr);
    }

    void missingPlayerEndsWithOne() {
        const QFont desktopFont = QApplication::font();
        QTemporaryDir empty;
        // An empty folder as the only search path makes sure no player is found, whatever the
        // machine has installed.
        PlayerLocator::setSearchPaths({empty.path()});
        // Must exist before run starts, because the box opens and closes while run is still
        // executing.
        BoxWatcher watcher;
        QCOMPARE(Program::run(), 1);
        QCOMPARE(watcher.boxes().size(), 1);
        const BoxWatcher::Box& box = watcher.boxes().first();
        QCOMPARE(box.title, QStringLiteral("Application Error"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
        // The address changes with every build, so the pattern captures its eight digits and
        // leaves the value to the check below.
        const QRegularExpression format(
            QStringLiteral("^Exception EOleSysError in module tst_startup at ([0-9A-F]{8})\\.\r\n"
                           "Class not registered\\.\r\n$"));
        const auto match = format.match(box.text);
        QVERIFY2(match.hasMatch(), qPrintable(box.text));
        QVERIFY(inMainProgramCode(match.captured(1).toULongLong(nullptr, 16)));
        QCOMPARE(box.font, desktopFont);
        QCOMPARE(QApplication::font(), desktopFont);
        QCOMPARE(Form1, nullptr);
    }

    void playerThatFailsActivationEndsWithOne_data() {
        QTest::addColumn<QString>("movie");
        QTest::addColumn<QString>("message");
        QTest::newRow("refuses its state") << "refuse.swf"
                                           << "OLE control activation failed";
        QTest::newRow("has no window") << "nowindow.swf"
                                       << "Could not obtain OLE control window handle";
    }
    void playerThatFailsActivationEndsWithOne() {
        QFETCH(QString, movie);
        QFETCH(QString, message);
        PlayerLocator::setSearchPaths({QStringLiteral(TEST_PLAYER_DIR)});
        // The stored setting selects the movie, and the movie's name selects the way the test
        // player fails.
        QSettings().setValue(QStringLiteral("Preview/Movie"), movie);
        BoxWatcher watcher;
        QCOMPARE(Program::run(), 1);
        QCOMPARE(watcher.boxes().size(), 1);
        // The message goes into the pattern unescaped; the rows hold just letters and spaces, so
        // nothing in them acts as a regular expression.
        const QRegularExpression format(
            QStringLiteral(
                "^Exception EOleError in module tst_startup at [0-9A-F]{8}\\.\r\n%1\\.\r\n$")
                .arg(message));
        QVERIFY2(format.match(watcher.boxes().first().text).hasMatch(),
                 qPrintable(watcher.boxes().first().text));
        QCOMPARE(Form1, nullptr);
    }
};

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
