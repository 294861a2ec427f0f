// The four-operations form as a user meets it: two numbers typed, an operator button pressed,
// the result or the failure box; the clear button; the locale's decimal separator.

#include "BoxWatcher.h"
#include "ToolTest.h"
#include "Unit3.h"
#include "WindowTest.h"
#include "WindowsFixture.h"

#include <QEvent>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <memory>

using namespace tooltest;

namespace {

// "2147483647 + 1 -> -2147483648", a number quoted when it is empty or holds a space.
QString rowName(const char* a, const char* op, const char* b, const QString& outcome,
                const char* note) {
    const auto number = [](const char* text) {
        const QString t = QString::fromUtf8(text);
        return t.isEmpty() || t.contains(u' ') ? u'\'' + t + u'\'' : t;
    };
    QString name =
        QStringLiteral("%1 %2 %3 -> %4").arg(number(a), QString::fromUtf8(op), number(b), outcome);
    if (note) {
        name += QStringLiteral(" (%1)").arg(QString::fromUtf8(note));
    }
    return name;
}

} // namespace

class ArithmeticTest : public WindowTest {
    Q_OBJECT
public:
    ArithmeticTest() : WindowTest([] { return static_cast<Form*>(Form3); }) {}

private:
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
    void operations_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("result");
        const auto row = [](const char* a, const char* op, const char* b, const char* result,
                            const char* note = nullptr) {
            QTest::newRow(qPrintable(rowName(a, op, b, QString::fromUtf8(result), note)))
                << QString::fromUtf8(a) << QString::fromUtf8(op) << QString::fromUtf8(b)
                << QString::fromUtf8(result);
        };
        row("2", "+", "3", "5");
        row("7", "-", "9", "-2", "first minus second");
        row("6", "*", "-7", "-42");
        row("12", "/", "2", "6", "an exact quotient has no fraction");
        row("2", "/", "8", "0.25", "first divided by second");

        row("2147483647", "+", "1", "-2147483648");
        row("-2147483648", "-", "1", "2147483647");
        row("65536", "*", "65536", "0");
        row("-2147483648", "/", "-1", "2147483648", "the quotient is real and does not wrap");

        row("10", "/", "4", "2.5");
        row("1", "/", "3", "0.333333333333333");
        row("-7", "/", "2", "-3.5");
        row("1", "/", "2147483647", "4.6566128752458E-10");
        row("-36945", "/", "-44222", "0.835443896702999", "extended precision");
        row(" $10", "+", "0x10", "32", "integer text");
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
        const auto row = [](const char* a, const char* op, const char* b, const QString& message,
                            const char* note = nullptr) {
            QTest::newRow(qPrintable(rowName(a, op, b, message, note)))
                << QString::fromUtf8(a) << QString::fromUtf8(op) << QString::fromUtf8(b) << message;
        };
        const auto bad = [](const char* text) {
            return QStringLiteral("'%1' is not a valid integer value.")
                .arg(QString::fromUtf8(text));
        };
        for (const char* op : {"+", "-", "*", "/"}) {
            row("", op, "", bad(""), "empty fields: the first is named");
        }
        row("abc", "+", "xyz", bad("abc"), "the first is converted first");
        row("5", "*", "xyz", bad("xyz"));
        row("7 ", "-", "1", bad("7 "), "named with its trailing space");
        row("2147483648", "+", "0", bad("2147483648"));
        row("五𠀋", "+", "1", bad("五𠀋"));
        row("abc", "/", "0", bad("abc"), "converted before dividing");
        row("0", "/", "abc", bad("abc"), "converted before dividing");
        row("1", "/", "0", QStringLiteral("Floating point division by zero."));
        row("-2147483648", "/", "0", QStringLiteral("Floating point division by zero."));
        row("0", "/", "0", QStringLiteral("Invalid floating point operation."));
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
