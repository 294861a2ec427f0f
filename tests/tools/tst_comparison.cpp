// The comparison form as a user meets it: two numbers typed, 執行判斷 pressed, the phrase and
// the sign written in that order, or the failure box with nothing written; the clear button.

#include "ToolTest.h"
#include "Unit6.h"
#include "WindowTest.h"
#include "WindowsFixture.h"

#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace tooltest;

// Each row of compare() fixes both the texts written and the order of the writes, while the later
// tests check what a second comparison and the clear button do to fields that are already filled.
class ComparisonTest : public WindowTest {
    Q_OBJECT
public:
    // The lambda reads Form6 when it is called, so the pointer need not be set yet when this
    // object is constructed.
    ComparisonTest() : WindowTest([] { return static_cast<Form*>(Form6); }) {}

private:
private slots:
    // The sign and phrase fields start with what the user typed there, which a comparison
    // replaces and a failure leaves.
    void compare_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QStringList>("boxes");
        // Makes blanks visible in row names: an empty text shows as '' and " 7" as ' 7', while 5
        // stays bare.
        const auto quoted = [](const QString& t) {
            return t.isEmpty() || t.contains(u' ') ? u'\'' + t + u'\'' : t;
        };
        // Builds a row that must succeed. For 5 and 3 the expected writes are Edit4 := '比較大', then
        // Edit2 := '>', and no box.
        const auto shows = [&](const char* a, const char* b, const char* sign, const char* phrase,
                               const char* note = nullptr) {
            const QString name =
                QStringLiteral("%1 vs %2 -> %3 %4")
                    .arg(quoted(QString::fromUtf8(a)), quoted(QString::fromUtf8(b)),
                         QString::fromUtf8(sign), QString::fromUtf8(phrase));
            QTest::newRow(qPrintable(note ? name + QStringLiteral(" (%1)").arg(note) : name))
                << QString::fromUtf8(a) << QString::fromUtf8(b)
                << QStringList{QStringLiteral("Edit4 := '%1'").arg(QString::fromUtf8(phrase)),
                               QStringLiteral("Edit2 := '%1'").arg(QString::fromUtf8(sign))}
                << QStringList();
        };
        // Builds a row that must fail: the box quotes `named`, and the empty change list means
        // that no field may be written.
        const auto fails = [&](const char* a, const char* b, const char* named,
                               const char* note = nullptr) {
            const QString box =
                QStringLiteral("'%1' is not a valid integer value.").arg(QString::fromUtf8(named));
            const QString name =
                QStringLiteral("%1 vs %2 -> %3")
                    .arg(quoted(QString::fromUtf8(a)), quoted(QString::fromUtf8(b)), box);
            QTest::newRow(qPrintable(note ? name + QStringLiteral(" (%1)").arg(note) : name))
                << QString::fromUtf8(a) << QString::fromUtf8(b) << QStringList()
                << QStringList{box};
        };

        shows("5", "3", ">", "比較大");
        shows("-1", "1", "<", "比較小");
        shows("7", "7", "=", "剛好等於");
        // Subtracting these two in 32 bits would wrap to 1 and suggest ">", so the row tells a
        // true comparison from a subtraction.
        shows("-2147483648", "2147483647", "<", "比較小", "signed comparison");
        // Read as unsigned, the first number would be 4294967295 and the sign would be ">".
        shows("$FFFFFFFF", "0", "<", "比較小", "$FFFFFFFF is -1");
        shows("$10", "16", "=", "剛好等於", "hexadecimal integer text");
        shows(" 7", "7", "=", "剛好等於", "a leading space is skipped");

        fails("", "", "", "nothing is written");
        fails("7 ", "7", "7 ", "named with its trailing space");
        // Both texts are bad, yet exactly one box is expected, so the second is not reported after
        // the first fails.
        fails("abc", "xyz", "abc", "a is converted first");
        fails("5", "xyz", "xyz");
        fails("五", "5", "五");
    }
    void compare() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QStringList, changes);
        QFETCH(QStringList, boxes);
        type(edit(Form6, "Edit1"), a);
        // The sign and phrase fields get text no comparison writes, so both writes are real
        // changes.
        type(edit(Form6, "Edit2"), QStringLiteral("?"));
        type(edit(Form6, "Edit3"), b);
        type(edit(Form6, "Edit4"), QStringLiteral("typed"));
        // The log starts after the typing, so its entries come from the button alone.
        ChangeLog log(Form6, {"Edit1", "Edit2", "Edit3", "Edit4"});
        BoxWatcher watcher;
        QVERIFY(click(Form6, QStringLiteral("執行判斷")));
        QCOMPARE(boxesSeen(watcher), boxes);
        QCOMPARE(log.entries(), changes);
    }

    // A second comparison replaces the first one's sign and phrase.
    void compareAgain() {
        type(edit(Form6, "Edit1"), QStringLiteral("5"));
        type(edit(Form6, "Edit3"), QStringLiteral("3"));
        QVERIFY(click(Form6, QStringLiteral("執行判斷")));
        QLineEdit* b = edit(Form6, "Edit3");
        // type() adds to what a field holds, so the 3 is deleted first; otherwise the field would
        // read 39 rather than 9.
        QTest::keyClick(b, Qt::Key_Backspace);
        type(b, QStringLiteral("9"));
        QVERIFY(click(Form6, QStringLiteral("執行判斷")));
        QCOMPARE(edit(Form6, "Edit2")->text(), QStringLiteral("<"));
        QCOMPARE(edit(Form6, "Edit4")->text(), QStringLiteral("比較小"));
    }

    void clearEmptiesTheFourFieldsInOrder() {
        type(edit(Form6, "Edit1"), QStringLiteral("5"));
        type(edit(Form6, "Edit3"), QStringLiteral("3"));
        // The comparison fills Edit2 and Edit4, so each of the four fields has text to lose when
        // the clear button is pressed.
        QVERIFY(click(Form6, QStringLiteral("執行判斷")));
        ChangeLog log(Form6, {"Edit1", "Edit2", "Edit3", "Edit4"});
        QVERIFY(click(Form6, QStringLiteral("清除數值")));
        QCOMPARE(log.entries(),
                 QStringList({"Edit1 := ''", "Edit2 := ''", "Edit3 := ''", "Edit4 := ''"}));
    }
};

QTEST_MAIN(ComparisonTest)
#include "tst_comparison.moc"
