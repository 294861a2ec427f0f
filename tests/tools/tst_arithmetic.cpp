// The four-operations form as a user meets it: two numbers typed, an operator button pressed,
// the result or the failure box; the clear button; the locale's decimal separator.

#include "BoxWatcher.h"
#include "ToolTest.h"
#include "Unit3.h"
#include "WindowsFixture.h"

#include <QEvent>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <memory>

using namespace tooltest;

class ArithmeticTest : public QObject {
    Q_OBJECT
    std::unique_ptr<WindowsFixture> fixture;

    // Types the two numbers and a previous result, then presses the operator.
    void calculate(const QString& a, const QString& op, const QString& b, BoxWatcher& watcher,
                   QStringList* changes = nullptr) {
        type(edit(Form3, "Edit1"), a);
        type(edit(Form3, "Edit2"), b);
        type(edit(Form3, "Edit3"), QStringLiteral("old"));
        ChangeLog log(Form3, {"Edit1", "Edit2", "Edit3"});
        watcher.clear();
        QVERIFY2(click(Form3, op), qPrintable(op));
        if (changes) {
            *changes = log.entries();
        }
    }

private slots:
    void init() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QObject::connect")));
        fixture = std::make_unique<WindowsFixture>();
        QVERIFY(showAndWait(Form3));
    }
    void cleanup() { fixture.reset(); }

    void operations_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("result");

        QTest::newRow("2 + 3 -> 5") << "2"
                                    << "+"
                                    << "3"
                                    << "5";
        QTest::newRow("7 - 9 -> -2 (first minus second)") << "7"
                                                          << "-"
                                                          << "9"
                                                          << "-2";
        QTest::newRow("6 * -7 -> -42") << "6"
                                       << "*"
                                       << "-7"
                                       << "-42";
        QTest::newRow("12 / 2 -> 6 (exact quotient, no fraction)") << "12"
                                                                   << "/"
                                                                   << "2"
                                                                   << "6";
        QTest::newRow("2 / 8 -> 0.25 (first divided by second)") << "2"
                                                                 << "/"
                                                                 << "8"
                                                                 << "0.25";

        QTest::newRow("2147483647 + 1 -> -2147483648") << "2147483647"
                                                       << "+"
                                                       << "1"
                                                       << "-2147483648";
        QTest::newRow("-2147483648 - 1 -> 2147483647") << "-2147483648"
                                                       << "-"
                                                       << "1"
                                                       << "2147483647";
        QTest::newRow("65536 * 65536 -> 0") << "65536"
                                            << "*"
                                            << "65536"
                                            << "0";
        QTest::newRow("-2147483648 / -1 -> 2147483648 (real, no wrap)") << "-2147483648"
                                                                        << "/"
                                                                        << "-1"
                                                                        << "2147483648";

        QTest::newRow("10 / 4 -> 2.5") << "10"
                                       << "/"
                                       << "4"
                                       << "2.5";
        QTest::newRow("1 / 3 -> 0.333333333333333") << "1"
                                                    << "/"
                                                    << "3"
                                                    << "0.333333333333333";
        QTest::newRow("-7 / 2 -> -3.5") << "-7"
                                        << "/"
                                        << "2"
                                        << "-3.5";
        QTest::newRow("1 / 2147483647 -> 4.6566128752458E-10") << "1"
                                                               << "/"
                                                               << "2147483647"
                                                               << "4.6566128752458E-10";
        QTest::newRow("-36945 / -44222 -> 0.835443896702999 (extended quotient)")
            << "-36945"
            << "/"
            << "-44222"
            << "0.835443896702999";

        QTest::newRow("' $10' + 0x10 -> 32 (integer text)") << " $10"
                                                            << "+"
                                                            << "0x10"
                                                            << "32";
    }
    // The result replaces what the field held, written once.
    void operations() {
        QFETCH(QString, a);
        QFETCH(QString, op);
        QFETCH(QString, b);
        QFETCH(QString, result);
        BoxWatcher watcher;
        QStringList changes;
        calculate(a, op, b, watcher, &changes);
        QCOMPARE(boxesSeen(watcher), QStringList());
        QCOMPARE(changes, QStringList{QStringLiteral("Edit3 := '%1'").arg(result)});
        QCOMPARE(edit(Form3, "Edit1")->text(), a);
        QCOMPARE(edit(Form3, "Edit2")->text(), b);
        QCOMPARE(edit(Form3, "Edit3")->text(), result);
    }

    void failedOperations_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("message");

        for (const char* op : {"+", "-", "*", "/"}) {
            QTest::addRow("'' %s '' -> the empty first field", op)
                << "" << op << ""
                << "'' is not a valid integer value.";
        }
        QTest::newRow("abc + xyz -> names the first") << "abc"
                                                      << "+"
                                                      << "xyz"
                                                      << "'abc' is not a valid integer value.";
        QTest::newRow("5 * xyz -> names the second") << "5"
                                                     << "*"
                                                     << "xyz"
                                                     << "'xyz' is not a valid integer value.";
        QTest::newRow("'7 ' - 1 -> the text with its trailing space")
            << "7 "
            << "-"
            << "1"
            << "'7 ' is not a valid integer value.";
        QTest::newRow("2147483648 + 0 -> out of range")
            << "2147483648"
            << "+"
            << "0"
            << "'2147483648' is not a valid integer value.";
        QTest::newRow("五𠀋 + 1 -> Chinese text named whole")
            << "五𠀋"
            << "+"
            << "1"
            << "'五𠀋' is not a valid integer value.";
        QTest::newRow("abc / 0 -> converted before dividing")
            << "abc"
            << "/"
            << "0"
            << "'abc' is not a valid integer value.";
        QTest::newRow("0 / abc -> converted before dividing")
            << "0"
            << "/"
            << "abc"
            << "'abc' is not a valid integer value.";
        QTest::newRow("1 / 0 -> division by zero") << "1"
                                                   << "/"
                                                   << "0"
                                                   << "Floating point division by zero.";
        QTest::newRow("-2147483648 / 0 -> division by zero") << "-2147483648"
                                                             << "/"
                                                             << "0"
                                                             << "Floating point division by zero.";
        QTest::newRow("0 / 0 -> invalid operation") << "0"
                                                    << "/"
                                                    << "0"
                                                    << "Invalid floating point operation.";
    }
    // One box; nothing written, not even for a moment; the fields as they were.
    void failedOperations() {
        QFETCH(QString, a);
        QFETCH(QString, op);
        QFETCH(QString, b);
        QFETCH(QString, message);
        BoxWatcher watcher;
        QStringList changes;
        calculate(a, op, b, watcher, &changes);
        QCOMPARE(boxesSeen(watcher), QStringList{message});
        QCOMPARE(changes, QStringList());
        QCOMPARE(edit(Form3, "Edit1")->text(), a);
        QCOMPARE(edit(Form3, "Edit2")->text(), b);
        QCOMPARE(edit(Form3, "Edit3")->text(), QStringLiteral("old"));
    }

    // After OK the form takes the corrected number at once, and a division after a failed one
    // works normally.
    void usableAfterFailure() {
        BoxWatcher watcher;
        calculate(QStringLiteral("1"), QStringLiteral("/"), QStringLiteral("0"), watcher);
        QCOMPARE(boxesSeen(watcher), QStringList{"Floating point division by zero."});
        QTRY_COMPARE(QApplication::activeWindow(), Form3);
        QLineEdit* second = edit(Form3, "Edit2");
        QTest::keyClick(second, Qt::Key_Backspace);
        type(second, QStringLiteral("8"));
        QVERIFY(click(Form3, QStringLiteral("/")));
        QCOMPARE(edit(Form3, "Edit3")->text(), QStringLiteral("0.125"));
        QCOMPARE(boxesSeen(watcher), QStringList{"Floating point division by zero."});
    }

    void clearEmptiesTheFieldsInOrder() {
        type(edit(Form3, "Edit1"), QStringLiteral("12"));
        type(edit(Form3, "Edit2"), QStringLiteral("3"));
        QVERIFY(click(Form3, QStringLiteral("*")));
        QCOMPARE(edit(Form3, "Edit3")->text(), QStringLiteral("36"));
        ChangeLog log(Form3, {"Edit1", "Edit2", "Edit3"});
        QVERIFY(click(Form3, QStringLiteral("清除數字")));
        QCOMPARE(log.entries(), QStringList({"Edit1 := ''", "Edit2 := ''", "Edit3 := ''"}));
    }

    // The separator is the locale's, read again when the regional settings change.
    void decimalSeparatorFollowsTheLocale() {
        const QLocale before;
        auto restore = qScopeGuard([&] {
            QLocale::setDefault(before);
            QEvent change(QEvent::LocaleChange);
            QCoreApplication::sendEvent(qApp, &change);
        });
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QEvent change(QEvent::LocaleChange);
        QCoreApplication::sendEvent(qApp, &change);

        BoxWatcher watcher;
        calculate(QStringLiteral("10"), QStringLiteral("/"), QStringLiteral("4"), watcher);
        QCOMPARE(edit(Form3, "Edit3")->text(), QStringLiteral("2,5"));
        QVERIFY(click(Form3, QStringLiteral("+")));
        QCOMPARE(edit(Form3, "Edit3")->text(), QStringLiteral("14"));

        restore.dismiss();
        QLocale::setDefault(before);
        QCoreApplication::sendEvent(qApp, &change);
        QVERIFY(click(Form3, QStringLiteral("/")));
        QCOMPARE(edit(Form3, "Edit3")->text(), QStringLiteral("2.5"));
        QCOMPARE(boxesSeen(watcher), QStringList());
    }
};

QTEST_MAIN(ArithmeticTest)
#include "tst_arithmetic.moc"
