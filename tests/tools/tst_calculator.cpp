// The calculator as a user meets it: key sequences and what the display shows after them, the
// failure boxes, and the parked operation surviving a trip back to the hub.

#include "CalculatorKeys.h"
#include "ToolTest.h"
#include "Unit2.h"
#include "Unit5.h"
#include "WindowTest.h"
#include "WindowsFixture.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tooltest;

// Every sequence here presses an operator key before "=", so none depends on what an earlier
// test left parked.
class CalculatorTest : public WindowTest {
    Q_OBJECT
public:
    CalculatorTest() : WindowTest([] { return static_cast<Form*>(Form5); }) {}

private:
private slots:
    void sequences_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QStringList>("boxes");
        const QStringList none;
        const auto row = [&](const char* keys, const char* display, const QStringList& boxes,
                             const char* note = nullptr) {
            const QString name = boxes.isEmpty()
                                     ? QStringLiteral("%1 -> %2").arg(keys, display)
                                     : QStringLiteral("%1 -> box %2").arg(keys, boxes.join(u' '));
            QTest::newRow(qPrintable(note ? name + QStringLiteral(" (%1)").arg(note) : name))
                << keys << display << boxes;
        };
        const auto bad = [](const char* text) {
            return QStringList{QStringLiteral("'%1' is not a valid integer value.").arg(text)};
        };

        row("12 + 3 =", "15", none);
        row("12 + 3 = =", "27", none, "= repeats with the parked operand");
        row("12 + 3 = = =", "39", none);
        row("9 - 3 =", "6", none);
        row("9 - 3 = =", "3", none, "parked minus display: 9 - 6");
        row("9 - 3 = = =", "6", none);
        row("3 - 9 =", "-6", none);
        row("6 * 7 =", "42", none);
        row("8 / 2 =", "4", none, "parked divided by display");
        row("7 / 2 =", "3.5", none);
        row("1 / 3 =", "0.333333333333333", none);
        row("2147483647 + 1 =", "-2147483648", none);
        row("65536 * 65536 =", "0", none);
        row("[-2147483648] / [-1] =", "2147483648", none, "typed; the quotient does not wrap");
        row("1 / 2147483647 =", "4.6566128752458E-10", none);

        row("007", "007", none, "leading zeros stay");
        row("007 + 1 =", "8", none);
        row("12 + 3 = 1", "151", none, "a digit appends to a result");
        row("[abc] 1", "abc1", none, "a digit appends to typed letters");
        row("5 + 3 * 2 =", "6", none, "an operator key parks, it does not calculate");
        row("12 + 3 C 4 =", "16", none, "C clears only the display");

        row("+ 5 =", "5", bad(""), "the operand parked from an empty display");
        row("5 + C =", "", bad(""), "the empty display");
        row("5 + * 3 =", "3", bad(""), "the second operator parks the emptied display");
        row("[abc] + 5 =", "5", bad("abc"));
        row("[x] + [y] =", "y", bad("y"), "the display is converted first");
        row("7 / 2 = =", "3.5", bad("3.5"), "a fraction is no integer text");
        row("1 / 2147483647 = =", "4.6566128752458E-10", bad("4.6566128752458E-10"));
        row("8 / 0 =", "0", {"Floating point division by zero."});
        row("0 / 0 =", "0", {"Invalid floating point operation."});
        row("8 / 0 = C 2 =", "4", {"Floating point division by zero."},
            "a failure leaves the parked operation");
    }
    void sequences() {
        QFETCH(QString, keys);
        QFETCH(QString, display);
        QFETCH(QStringList, boxes);
        BoxWatcher watcher;
        QVERIFY2(press(keys), qPrintable(keys));
        QCOMPARE(boxesSeen(watcher), boxes);
        QCOMPARE(edit(Form5, "Edit1")->text(), display);
    }

    // A failing "=" writes nothing to the display, not even for a moment.
    void failureWritesNothing() {
        QVERIFY(press(QStringLiteral("7 / 2 =")));
        QLineEdit* display = edit(Form5, "Edit1");
        QSignalSpy changes(display, &QLineEdit::textChanged);
        BoxWatcher watcher;
        QVERIFY(press(QStringLiteral("=")));
        QCOMPARE(boxesSeen(watcher), QStringList{"'3.5' is not a valid integer value."});
        QCOMPARE(changes.count(), 0);
        QCOMPARE(display->text(), QStringLiteral("3.5"));
    }

    void doubleClickOnADigitAppendsTwice() {
        QVERIFY(press(QStringLiteral("4")));
        QAbstractButton* seven = button(Form5, QStringLiteral("7"));
        QVERIFY(seven);
        // Through the window, as the window system delivers it: press, release, press, release.
        QTest::mouseDClick(Form5->windowHandle(), Qt::LeftButton, {},
                           seven->mapTo(Form5, seven->rect().center()));
        QCOMPARE(edit(Form5, "Edit1")->text(), QStringLiteral("477"));
    }

    // The window is only hidden: the display and the parked operation are there on return.
    void parkedOperationSurvivesLeaving_data() {
        QTest::addColumn<QString>("leave");
        QTest::newRow("回Quvantel") << "回Quvantel";
        QTest::newRow("離開") << "離開";
    }
    void parkedOperationSurvivesLeaving() {
        QFETCH(QString, leave);
        QVERIFY(showAndWait(Form2));
        QVERIFY(click(Form2, QStringLiteral("簡易計算機")));
        QVERIFY(press(QStringLiteral("12 + 3 =")));
        QVERIFY(click(Form5, leave));
        QVERIFY(!Form5->isVisible());
        QVERIFY(click(Form2, QStringLiteral("簡易計算機")));
        QVERIFY(QTest::qWaitForWindowExposed(Form5));
        QCOMPARE(edit(Form5, "Edit1")->text(), QStringLiteral("15"));
        QVERIFY(press(QStringLiteral("=")));
        QCOMPARE(edit(Form5, "Edit1")->text(), QStringLiteral("27"));
    }
};

QTEST_MAIN(CalculatorTest)
#include "tst_calculator.moc"
