// String joining as a user meets it: the result follows every keystroke in either field, takes
// whatever the fields hold, and the clear button empties all three fields.

#include "ToolTest.h"
#include "Unit4.h"
#include "WindowTest.h"
#include "WindowsFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tooltest;

namespace {

// Turns a spy's record into the texts the field showed, oldest first. Each recorded emission is a
// list of the signal's arguments, and at(0) is the new text for textChanged, so the spied signal
// must carry at least one argument.
QStringList arguments(const QSignalSpy& spy) {
    QStringList texts;
    for (const QList<QVariant>& call : spy) {
        texts << call.at(0).toString();
    }
    return texts;
}

} // namespace

// Most tests here put a spy on the result field's textChanged, so they check each text it passes
// through and not just the last one. A setText() that leaves the text as it was emits nothing and
// so adds no entry.
class JoiningTest : public WindowTest {
    Q_OBJECT
public:
    JoiningTest() : WindowTest([] { return static_cast<Form*>(Form4); }) {}

private:
    // Borrowed pointers to widgets of Form4, which prepare() looks up; the tests must not delete
    // them.
    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;
    QLineEdit* result = nullptr;

    void prepare() override {
        first = edit(Form4, "Edit1");
        second = edit(Form4, "Edit2");
        result = edit(Form4, "Edit3");
    }

private slots:
    // Four keystrokes give four results: the first two join with an empty second field, the last
    // two add to "ab".
    void everyKeystrokeJoins() {
        QSignalSpy shown(result, &QLineEdit::textChanged);
        type(first, QStringLiteral("ab"));
        type(second, QStringLiteral("cd"));
        QCOMPARE(arguments(shown), QStringList({"a", "ab", "abc", "abcd"}));
    }

    void deletingTheFirstFieldLeavesTheSecond() {
        type(first, QStringLiteral("ab"));
        type(second, QStringLiteral("cd"));
        // Created after the typing, so the record starts from "abcd" and holds just the effect of
        // the two deletions.
        QSignalSpy shown(result, &QLineEdit::textChanged);
        QTest::keyClick(first, Qt::Key_Backspace);
        QTest::keyClick(first, Qt::Key_Backspace);
        QCOMPARE(arguments(shown), QStringList({"acd", "cd"}));
        // Selecting the whole field and deleting it is one change.
        type(first, QStringLiteral("xy"));
        // Typing "xy" recorded "xcd" and "xycd", which are dropped here so that the deletion
        // stands alone.
        shown.clear();
        QTest::keyClick(first, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(first, Qt::Key_Delete);
        QCOMPARE(arguments(shown), QStringList{"cd"});
        QCOMPARE(result->text(), second->text());
    }

    void typedResultStaysUntilTheNextChange() {
        type(first, QStringLiteral("ab"));
        type(second, QStringLiteral("cd"));
        type(result, QStringLiteral("!!"));
        QCOMPARE(result->text(), QStringLiteral("abcd!!"));
        // Nothing in the result field feeds back into the join.
        QCOMPARE(first->text(), QStringLiteral("ab"));
        QCOMPARE(second->text(), QStringLiteral("cd"));
        // The join replaces the whole result, so "!!" disappears and "ab" + "cde" remains.
        type(second, QStringLiteral("e"));
        QCOMPARE(result->text(), QStringLiteral("abcde"));
    }

    void joinsWhateverTheFieldsHold_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        // The locals `first` and `second` are the row's texts and hide the field pointers of the
        // same names. The note goes into the row name only.
        const auto row = [](const char* a, const char* b, const char* note) {
            const QString first = QString::fromUtf8(a);
            const QString second = QString::fromUtf8(b);
            QTest::newRow(qPrintable(QStringLiteral("'%1' + '%2' -> '%3' (%4)")
                                         .arg(first, second, first + second, note)))
                << first << second;
        };
        row("字串", "相加", "Chinese characters");
        // The expected result is "1234", not 46.
        row("12", "34", "digits are not added");
        row(" a ", " b ", "blanks kept");
        // Each of these characters takes two UTF-16 units, so the result has four units and
        // neither pair may be split.
        row("𠀋", "😀", "characters beyond the BMP whole");
    }
    void joinsWhateverTheFieldsHold() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        type(first, a);
        type(second, b);
        QCOMPARE(result->text(), a + b);
    }

    // A pasted text longer than a plain line edit's default limit of 32767 is joined whole.
    void longTextsJoinWhole() {
        const QString pasted(40000, u'字');
        QApplication::clipboard()->setText(pasted);
        // Reading the text back shows whether the clipboard works; without this check the paste
        // would fail for a reason unrelated to joining.
        if (QApplication::clipboard()->text() != pasted) {
            QSKIP("this platform has no clipboard to paste from");
        }
        first->setFocus();
        QTest::keyClick(first, Qt::Key_V, Qt::ControlModifier);
        // One more character at the end proves that the tail survives: the result must have 40001
        // units.
        type(second, QStringLiteral("b"));
        // With the size compared first, a cut text fails with two numbers instead of two very long
        // strings.
        QCOMPARE(result->text().size(), pasted.size() + 1);
        QCOMPARE(result->text(), pasted + u'b');
    }

    // Emptying the result first, then the first field (whose change joins the second text
    // alone), then the second; a field that is already empty changes nothing.
    void clear_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("typedIntoResult");
        QTest::addColumn<QStringList>("resultShows");
        const auto row = [](const char* name, const char* a, const char* b, const char* typed,
                            const QStringList& shows) {
            QTest::newRow(name) << QString::fromUtf8(a) << QString::fromUtf8(b)
                                << QString::fromUtf8(typed) << shows;
        };
        // From "abcd" the result goes to "", then to "cd" when the first field empties, then to ""
        // with the second.
        row("ab, cd: the result shows cd for a moment", "ab", "cd", "", {"", "cd", ""});
        row("only the second field filled", "", "cd", "", {""});
        // Emptying the first field joins two empty texts into a result that is already empty, so
        // no second "" is recorded.
        row("only the first field filled", "ab", "", "", {""});
        row("text typed into the result", "", "", "zz", {""});
        row("all empty: nothing changes", "", "", "", {});
    }
    void clear() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, typedIntoResult);
        QFETCH(QStringList, resultShows);
        type(first, a);
        type(second, b);
        // Typed last, because a later change in either field would join again and overwrite it.
        type(result, typedIntoResult);
        QSignalSpy firstChanges(first, &QLineEdit::textChanged);
        QSignalSpy secondChanges(second, &QLineEdit::textChanged);
        QSignalSpy shown(result, &QLineEdit::textChanged);
        QVERIFY(click(Form4, QStringLiteral("清除字串")));
        QCOMPARE(arguments(shown), resultShows);
        // A filled field must empty in a single change, and an empty one must raise none.
        QCOMPARE(firstChanges.count(), a.isEmpty() ? 0 : 1);
        QCOMPARE(secondChanges.count(), b.isEmpty() ? 0 : 1);
        QCOMPARE(first->text(), QString());
        QCOMPARE(second->text(), QString());
        QCOMPARE(result->text(), QString());
    }
};

QTEST_MAIN(JoiningTest)
#include "tst_joining.moc"
