// The calculator as the program starts, before any operator key: this process presses none
// before its one test, so the parked texts are the program's initial ones.

#include "CalculatorKeys.h"
#include "ToolTest.h"
#include "Unit5.h"
#include "WindowTest.h"
#include "WindowsFixture.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tooltest;

class CalculatorStartTest : public WindowTest {
    Q_OBJECT
public:
    CalculatorStartTest() : WindowTest([] { return static_cast<Form*>(Form5); }) {}

private:
private slots:
    void equalsBeforeAnyOperatorDoesNothing() {
        QLineEdit* display = edit(Form5, "Edit1");
        BoxWatcher watcher;
        QVERIFY(press(QStringLiteral("12")));
        QSignalSpy changes(display, &QLineEdit::textChanged);
        QVERIFY(press(QStringLiteral("= =")));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(display->text(), QStringLiteral("12"));
        // Typed letters are not converted either, and C parks nothing.
        QVERIFY(press(QStringLiteral("C [abc] =")));
        QCOMPARE(display->text(), QStringLiteral("abc"));
        QCOMPARE(boxesSeen(watcher), QStringList());
        // The first operator key starts the calculator working.
        QVERIFY(press(QStringLiteral("C 12 + 3 =")));
        QCOMPARE(display->text(), QStringLiteral("15"));
        QCOMPARE(boxesSeen(watcher), QStringList());
    }
};

QTEST_MAIN(CalculatorStartTest)
#include "tst_calculator_start.moc"
