// Text from outside the program in a message box is shown character for character: markup typed
// into a tool's field, or carried in a failure's own words, is neither formatted nor decoded.

#include "BoxWatcher.h"
#include "CalculatorKeys.h"
#include "Exception.h"
#include "ToolTest.h"
#include "Unit3.h"
#include "Unit5.h"
#include "Unit6.h"
#include "WindowTest.h"
#include "WindowsFixture.h"

#include <QTest>

#include <functional>

using namespace tooltest;

Q_DECLARE_METATYPE(std::function<void(const QString&)>)

namespace {

// Texts that a rich-text reading would change: tags, entities, an image, a line break.
const char* const markup[] = {
    "<b>1</b>", "&lt;5", "&amp;", "<img src=x.png>", "<i>2</i><br>3", "<a href=\"http://x\">4</a>",
};

QString invalidInteger(const QString& text) {
    return QStringLiteral("'%1' is not a valid integer value.").arg(text);
}

// The one box seen, whole: what it was told, its format, and what its label draws.
void checkPlainBox(const BoxWatcher& watcher, const QString& expected) {
    QCOMPARE(watcher.boxes().size(), 1);
    const BoxWatcher::Box& box = watcher.boxes().front();
    QCOMPARE(box.text, expected);
    QCOMPARE(box.shownText, expected);
    QCOMPARE(box.textFormat, Qt::PlainText);
    QCOMPARE(box.labelFormat, Qt::PlainText);
}

} // namespace

class PlainTextTest : public WindowTest {
    Q_OBJECT
private slots:
    // Each tool field that is converted as an integer, with the markup typed into it and the
    // operation that converts it.
    void typedText_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::function<void(const QString&)>>("enter");
        using Enter = std::function<void(const QString&)>;
        // The typed text goes into one field of a two-field window, "2" into the other.
        const auto twoFields = [](Form* (*window)(), const char* typedInto, const char* other,
                                  const QString& operation) -> Enter {
            return [=](const QString& t) {
                QVERIFY(showAndWait(window()));
                type(edit(window(), typedInto), t);
                type(edit(window(), other), QStringLiteral("2"));
                QVERIFY(click(window(), operation));
            };
        };
        // The calculator's keys, the text typed into the display between them.
        const auto keys = [](const char* before, const char* after) -> Enter {
            return [=](const QString& t) {
                QVERIFY(showAndWait(Form5));
                QVERIFY(press(QString::fromUtf8(before)));
                type(edit(Form5, "Edit1"), t);
                QVERIFY(press(QString::fromUtf8(after)));
            };
        };
        const auto form3 = [] { return static_cast<Form*>(Form3); };
        const auto form6 = [] { return static_cast<Form*>(Form6); };
        const std::pair<const char*, Enter> fields[] = {
            {"four operations, first number, +",
             twoFields(form3, "Edit1", "Edit2", QStringLiteral("+"))},
            {"four operations, second number, /",
             twoFields(form3, "Edit2", "Edit1", QStringLiteral("/"))},
            {"calculator display, =", keys("1 *", "=")},
            {"calculator parked operand, =", keys("", "- 7 =")},
            {"comparison, second number",
             twoFields(form6, "Edit3", "Edit1", QStringLiteral("執行判斷"))},
        };
        for (const auto& [where, enter] : fields) {
            for (const char* text : markup) {
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QString::fromUtf8(where),
                                                                      QString::fromUtf8(text))))
                    << QString::fromUtf8(text) << enter;
            }
        }
    }
    void typedText() {
        QFETCH(QString, typed);
        QFETCH(std::function<void(const QString&)>, enter);
        BoxWatcher watcher;
        enter(typed);
        if (QTest::currentTestFailed()) {
            return;
        }
        QTRY_COMPARE(watcher.boxes().size(), 1);
        checkPlainBox(watcher, invalidInteger(typed));
    }

    // A failure's own words, shown by the failure box and by the box for a failure at start-up.
    void failureWords_data() {
        QTest::addColumn<QString>("message");
        for (const char* text : markup) {
            QTest::newRow(text) << QString::fromUtf8(text);
        }
    }
    void failureWords() {
        QFETCH(QString, message);
        const rt::Exception failure(message.toStdU16String());
        {
            BoxWatcher watcher;
            Application::instance().showFailure(failure);
            checkPlainBox(watcher, Application::failureText(message));
        }
        {
            BoxWatcher watcher;
            Application::instance().showStartupFailure(failure);
            QCOMPARE(watcher.boxes().size(), 1);
            const BoxWatcher::Box& box = watcher.boxes().front();
            QVERIFY2(box.text.contains(message), qPrintable(box.text));
            // The label lays the text out in lines; it ends each with "\n" whatever ended it.
            QCOMPARE(box.shownText,
                     QString(box.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            QCOMPARE(box.labelFormat, Qt::PlainText);
        }
    }
};

QTEST_MAIN(PlainTextTest)
#include "tst_plain_text.moc"
