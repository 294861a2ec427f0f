// The window rules as a user meets them: which windows exist and where they open, the tab
// orders, navigation between the start screen, the hub and the tools, closing, minimising,
// the keys of the start screen and the failure display.

#include "Application.h"
#include "BoxWatcher.h"
#include "Exception.h"
#include "FlashControl.h"
#include "Form.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit5.h"
#include "Unit6.h"
#include "WindowTest.h"
#include "WindowsFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Compares object names exactly and gives null for an unknown one. Most callers use the result
// without a check, so the names in the data tables must match those of the forms.
Form* windowNamed(const QString& name) {
    for (Form* w : Application::instance().windows()) {
        if (w->objectName() == name) {
            return w;
        }
    }
    return nullptr;
}

// Searches the window's whole widget tree, so controls inside panels are found too. A control of
// the right name but another type than T counts as missing. A miss aborts the test program, which
// is why callers use the result unchecked.
template <class T = QWidget> T* control(Form* window, const char* name) {
    auto* c = window->findChild<T*>(QString::fromLatin1(name));
    if (!c) {
        qFatal("no control %s in %s", name, qPrintable(window->objectName()));
    }
    return c;
}

// The names come in the order of windows(), which is creation order and not stacking order;
// expected lists must be written that way. A minimised window still counts as visible.
QStringList visibleWindows() {
    QStringList names;
    for (Form* w : Application::instance().windows()) {
        if (w->isVisible()) {
            names << w->objectName();
        }
    }
    return names;
}

// Gives an empty string while no window is active. Activation arrives from the window system with
// a delay, so callers poll this with QTRY_COMPARE.
QString activeName() {
    QWidget* active = QApplication::activeWindow();
    return active ? active->objectName() : QString();
}

// The event goes straight to the button, and its handler has finished when this returns. Callers
// can therefore check visibility at once, without polling.
void click(Form* window, const char* button) {
    QTest::mouseClick(control(window, button), Qt::LeftButton);
}

} // namespace

// The tests work on the global forms Form1 to Form6. Each shows the windows it needs itself, and
// the lists of visible windows it expects presume that the others are still hidden.
class WindowsTest : public WindowTest {
    Q_OBJECT

private slots:
    void createdInOrderAllHidden() {
        QStringList names;
        for (Form* w : Application::instance().windows()) {
            names << w->objectName();
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
        }
        // The parentheses around the braces are needed: the preprocessor would take the commas in
        // a bare braced list for macro argument separators. A list with one name does without
        // them.
        QCOMPARE(names, QStringList({"Form1", "Form2", "Form3", "Form4", "Form5", "Form6"}));
        QCOMPARE(Application::instance().mainWindow(), Form1);
        QVERIFY(showAndWait(Form1));
        // Showing the main window must not bring any of the others along.
        QCOMPARE(visibleWindows(), QStringList{"Form1"});
    }

    void captionPlaceAndSize_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("outer");
        QTest::newRow("Form1") << "Form1"
                               << "主表單(Quvantel系統)" << QRect(209, 110, 696, 540);
        QTest::newRow("Form2") << "Form2"
                               << "Quvantel區" << QRect(204, 157, 729, 480);
        QTest::newRow("Form3") << "Form3"
                               << "簡易四則運算處理區" << QRect(407, 370, 496, 400);
        QTest::newRow("Form4") << "Form4"
                               << "字串相加處理區" << QRect(212, 270, 696, 480);
        QTest::newRow("Form5") << "Form5"
                               << "簡易計算機小程式" << QRect(192, 207, 696, 480);
        QTest::newRow("Form6") << "Form6"
                               << "判斷大小程式" << QRect(285, 266, 648, 460);
    }
    void captionPlaceAndSize() {
        QFETCH(QString, window);
        QFETCH(QString, caption);
        QFETCH(QRect, outer);
        Form* w = windowNamed(window);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), caption);
        QVERIFY(showAndWait(w));
        // The outer rectangle is the stored one; the client is what the frame leaves of it.
        QCOMPARE(w->frameGeometry(), outer);
        // The frame's margins are known only once the window is on the screen, so this follows
        // showAndWait. With 4 pixels on every side, for example, Form1's 696 x 540 would leave a
        // client of 688 x 532.
        const QMargins frame = w->windowHandle()->frameMargins();
        QCOMPARE(w->geometry().size(), outer.size().shrunkBy(frame));
    }

    // Tab from the first control that takes the focus and round again.
    void tabOrder_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("Form1: preview, then the buttons; static text and panels skipped")
            << "Form1" << QStringList{"ShockwaveFlash1", "BitBtn1", "BitBtn2", "BitBtn3"};
        QTest::newRow("Form2: the panel's buttons first")
            << "Form2" << QStringList{"Button1", "Button2", "Button3", "Button4",
                                      "Button5", "Button6", "Button7"};
        QTest::newRow("Form3") << "Form3" << QStringList{"Edit1",   "Edit2",   "Edit3",   "Button1",
                                                         "Button2", "Button3", "Button4", "Button5",
                                                         "Button6", "Button7"};
        QTest::newRow("Form4") << "Form4" << QStringList{"Edit1",   "Edit2",   "Edit3",
                                                         "Button1", "Button2", "Button3"};
        // The field comes first, then Button1 to Button18 in numeric order, 19 stops in all.
        QStringList calculator{"Edit1"};
        for (int i = 1; i <= 18; ++i) {
            calculator << QStringLiteral("Button%1").arg(i);
        }
        QTest::newRow("Form5") << "Form5" << calculator;
        QTest::newRow("Form6: compare, back, clear, leave")
            << "Form6" << QStringList{"Edit1",   "Edit2",   "Edit3",   "Edit4",
                                      "Button1", "Button2", "Button3", "Button4"};
    }
    void tabOrder() {
        QFETCH(QString, window);
        QFETCH(QStringList, order);
        Form* w = windowNamed(window);
        QVERIFY(showAndWait(w));
        // First activation puts the focus on the first control in tab order that takes it.
        QTRY_VERIFY(w->focusWidget());
        QStringList walked{w->focusWidget()->objectName()};
        // One Tab per control is one more than needed to reach the last, so the walk ends where it
        // began: Form1's four stops give five names, the first one twice.
        for (qsizetype i = 0; i < order.size(); ++i) {
            // The focused widget is looked up anew for every key, because the previous Tab has
            // moved the focus.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(walked, order + QStringList{order.first()});
        // Shift+Tab walks back.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        // The walk ended on the first control, so a single step back must wrap round to the last.
        QCOMPARE(QApplication::focusWidget()->objectName(), order.last());
    }

    void tabIntoEditSelectsClickDoesNot() {
        QVERIFY(showAndWait(Form3));
        auto* edit1 = control<QLineEdit>(Form3, "Edit1");
        auto* edit2 = control<QLineEdit>(Form3, "Edit2");
        edit1->setText(QStringLiteral("123"));
        edit2->setText(QStringLiteral("456"));
        // Focus starts on the first field so that the Tab is a real move between the two; setting
        // the focus directly on the second would not test the keyboard path.
        edit1->setFocus();
        QTest::keyClick(edit1, Qt::Key_Tab);
        QVERIFY(edit2->hasFocus());
        QCOMPARE(edit2->selectedText(), QStringLiteral("456"));
        QTest::mouseClick(edit1, Qt::LeftButton);
        QVERIFY(edit1->hasFocus());
        // The click puts the cursor into the text and must leave nothing selected, even though the
        // field had a text and gained the focus.
        QCOMPARE(edit1->selectedText(), QString());
    }

    // Arrow keys move among the children of one parent and also stop at panels and static text,
    // which Tab passes over. The key is stored as int because the value streamed into a row must
    // have exactly its column's type.
    void arrowKeysMoveAmongSiblings_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("to");
        QTest::newRow("Form1 BitBtn2 Right -> Panel1")
            << "Form1"
            << "BitBtn2" << int(Qt::Key_Right) << "Panel1";
        QTest::newRow("Form1 BitBtn1 Left -> preview")
            << "Form1"
            << "BitBtn1" << int(Qt::Key_Left) << "ShockwaveFlash1";
        // BitBtn3 is the last sibling in the order, so Down continues with the first one.
        QTest::newRow("Form1 BitBtn3 Down -> StaticText1 (wraps)")
            << "Form1"
            << "BitBtn3" << int(Qt::Key_Down) << "StaticText1";
        QTest::newRow("Form1 BitBtn3 Up -> Panel2") << "Form1"
                                                    << "BitBtn3" << int(Qt::Key_Up) << "Panel2";
        // Button4 is the last button in its panel. The move wraps inside the panel and doesn't go
        // on to Button5, which belongs to the form.
        QTest::newRow("Form2 Button4 Right -> Button1 (within the panel)")
            << "Form2"
            << "Button4" << int(Qt::Key_Right) << "Button1";
        QTest::newRow("Form2 Button5 Right -> Button6")
            << "Form2"
            << "Button5" << int(Qt::Key_Right) << "Button6";
        // Seen from the form, the panel is one sibling: Left from Button5 lands on the panel
        // itself and not on a button inside it.
        QTest::newRow("Form2 Button5 Left -> Panel1") << "Form2"
                                                      << "Button5" << int(Qt::Key_Left) << "Panel1";
        QTest::newRow("Form6 Button1 Right -> Button2 (tab order)")
            << "Form6"
            << "Button1" << int(Qt::Key_Right) << "Button2";
        QTest::newRow("Form6 Button1 Left -> Edit4") << "Form6"
                                                     << "Button1" << int(Qt::Key_Left) << "Edit4";
    }
    void arrowKeysMoveAmongSiblings() {
        QFETCH(QString, window);
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(QString, to);
        Form* w = windowNamed(window);
        QVERIFY(showAndWait(w));
        auto* start = control(w, qPrintable(from));
        start->setFocus();
        // The key must not be sent before the focus has settled, or the move would start from
        // another control.
        QTRY_VERIFY(start->hasFocus());
        QTest::keyClick(start, Qt::Key(key));
        QCOMPARE(QApplication::focusWidget()->objectName(), to);
    }

    void buttonsClickOnMouseSpaceEnterAndTwiceOnDoubleClick() {
        QVERIFY(showAndWait(Form2));
        auto* button = control<QAbstractButton>(Form2, "Button7"); // no handler: nothing happens
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        button->setFocus();
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(button, Qt::Key_Space);
        QTest::keyClick(button, Qt::Key_Return);
        // The keypad's Enter is a key code of its own, so it is tried separately from Return.
        QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
        // One mouse click and three keys make four clicks.
        QCOMPARE(clicks.count(), 4);
        // Through the window, so the platform's own double-click detection takes part.
        QTest::mouseDClick(button->window()->windowHandle(), Qt::LeftButton, {},
                           button->mapTo(button->window(), button->rect().center()));
        // A double click counts as two full clicks, which takes the total from 4 to 6.
        QCOMPARE(clicks.count(), 6);
        QCOMPARE(visibleWindows(), QStringList{"Form2"});
    }

    void editChangesOnlyOnRealChange() {
        auto* edit = control<QLineEdit>(Form3, "Edit1");
        QSignalSpy changes(edit, &QLineEdit::textChanged);
        edit->setText(QStringLiteral("a"));
        edit->setText(QStringLiteral("a"));
        edit->setText(QString());
        edit->setText(QString());
        // Of the four calls only two alter the text: empty to "a" and "a" to empty. Setting the
        // same text again must stay silent.
        QCOMPARE(changes.count(), 2);
        // A QLineEdit stops at 32767 characters by default; 70000 shows that the form's field has
        // that limit raised.
        const QString long70k(70000, u'字');
        edit->setText(long70k);
        QCOMPARE(edit->text(), long70k);
    }

    // Each row names the hub button that opens a tool, and the tool's own two buttons that lead
    // back to the hub. The hub itself always stays open behind the tool.
    void navigation_data() {
        QTest::addColumn<QString>("hubButton");
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("back");
        QTest::addColumn<QString>("leave");
        QTest::newRow("四則運算") << "Button2"
                                  << "Form3"
                                  << "Button6"
                                  << "Button7";
        QTest::newRow("字串相加") << "Button3"
                                  << "Form4"
                                  << "Button1"
                                  << "Button2";
        QTest::newRow("簡易計算機") << "Button5"
                                    << "Form5"
                                    << "Button17"
                                    << "Button18";
        QTest::newRow("判斷大小") << "Button6"
                                  << "Form6"
                                  << "Button2"
                                  << "Button4";
    }
    void navigation() {
        QFETCH(QString, hubButton);
        QFETCH(QString, tool);
        QFETCH(QString, back);
        QFETCH(QString, leave);
        Form* w = windowNamed(tool);
        QVERIFY(showAndWait(Form1));
        click(Form1, "BitBtn1");
        QCOMPARE(visibleWindows(), QStringList{"Form2"});
        // Visibility changes at once and is compared directly, but activation has to be waited
        // for.
        QTRY_COMPARE(activeName(), QStringLiteral("Form2"));

        click(Form2, qPrintable(hubButton));
        QCOMPARE(visibleWindows(), QStringList({"Form2", tool}));
        QTRY_COMPARE(activeName(), tool);

        // Field texts survive leaving and coming back.
        auto* edit = control<QLineEdit>(w, "Edit1");
        // The text is set by hand and looked up again after the round trip; it survives only if
        // the tool is hidden and not destroyed or reset.
        edit->setText(QStringLiteral("留下"));
        click(w, qPrintable(back));
        QCOMPARE(visibleWindows(), QStringList{"Form2"});
        QTRY_COMPARE(activeName(), QStringLiteral("Form2"));

        click(Form2, qPrintable(hubButton));
        QTRY_COMPARE(activeName(), tool);
        QCOMPARE(edit->text(), QStringLiteral("留下"));
        click(w, qPrintable(leave));
        QCOMPARE(visibleWindows(), QStringList{"Form2"});
        // The tool's leave button closes just that tool. The program must still be running with
        // the hub in front.
        QVERIFY(!Application::instance().terminated());

        // The hub's own way back hides the hub and shows the start screen again.
        click(Form2, "Button1");
        QCOMPARE(visibleWindows(), QStringList{"Form1"});
        QTRY_COMPARE(activeName(), QStringLiteral("Form1"));
    }

    // The preview is activated on the first showing and then left running.
    void previewLivesThroughHideAndShow() {
        auto* preview = control<FlashControl>(Form1, "ShockwaveFlash1");
        QVERIFY(!preview->isActive());
        QVERIFY(showAndWait(Form1));
        QVERIFY(preview->isActive());
        // A QPointer turns null when its widget is destroyed. That exposes a player that was
        // dropped while the form was hidden, where a plain pointer would dangle.
        const QPointer<QWidget> player = preview->playerWindow();
        // The player's window sits at the preview's origin and fills it completely.
        QCOMPARE(player->geometry(), QRect(QPoint(0, 0), preview->size()));
        click(Form1, "BitBtn1");
        QVERIFY(!Form1->isVisible());
        click(Form2, "Button1");
        QVERIFY(Form1->isVisible());
        QCOMPARE(preview->playerWindow(), player.data());
        // The null test matters: if the player had been destroyed, both sides of the comparison
        // above could be null and still be equal.
        QVERIFY(player && player->isVisible());
    }

    void hubButtonsWithoutHandlerDoNothing() {
        QVERIFY(showAndWait(Form2));
        // Clicks on these two must neither open a tool nor hide the hub.
        click(Form2, "Button4");
        click(Form2, "Button7");
        QCOMPARE(visibleWindows(), QStringList{"Form2"});
    }

    void toolsStackAndHubLeavesThemOpen() {
        QVERIFY(showAndWait(Form2));
        click(Form2, "Button5");
        click(Form2, "Button6");
        // Opening a second tool leaves the first one open; the names are in creation order, while
        // the stacking has Form6 in front.
        QCOMPARE(visibleWindows(), QStringList({"Form2", "Form5", "Form6"}));
        QTRY_COMPARE(activeName(), QStringLiteral("Form6"));
        // Closing the front tool hands activation to the next window in stacking order: the
        // hub, raised just before the comparison form.
        Form6->close();
        QCOMPARE(visibleWindows(), QStringList({"Form2", "Form5"}));
        QTRY_COMPARE(activeName(), QStringLiteral("Form2"));
        Form2->close();
        // With the hub closed too, Form5 is the one window left to take the activation.
        QTRY_COMPARE(activeName(), QStringLiteral("Form5"));
        // Back to the start screen: the hub goes, the calculator stays.
        Application::instance().show(Form2);
        click(Form2, "Button1");
        QCOMPARE(visibleWindows(), QStringList({"Form1", "Form5"}));
    }

    void closingAWindow_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("ends");
        // The main window is the exception: closing it ends the program, while closing any other
        // just hides that one.
        QTest::newRow("Form1 ends the program") << "Form1" << true;
        for (const char* name : {"Form2", "Form3", "Form4", "Form5", "Form6"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 is hidden").arg(QLatin1String(name))))
                << name << false;
        }
    }
    void closingAWindow() {
        QFETCH(QString, window);
        QFETCH(bool, ends);
        // With all six windows open, whatever is missing afterwards must have gone because of the
        // close.
        for (Form* w : Application::instance().windows()) {
            QVERIFY(showAndWait(w));
        }
        // The title bar's close button and Alt+F4 reach the window as a close request.
        windowNamed(window)->close();
        QCOMPARE(Application::instance().terminated(), ends);
        // Stays empty when the program ends, since closing the main window must take every other
        // window off the screen.
        QStringList expected;
        if (!ends) {
            expected = {"Form1", "Form2", "Form3", "Form4", "Form5", "Form6"};
            expected.removeAll(window);
        }
        QCOMPARE(visibleWindows(), expected);
    }

    void closingTheLastWindowLeavesTheProgramRunning() {
        // Entering the hub hides the start screen, so closing the hub leaves nothing visible at
        // all. The program ends through its main window and not because the last window went.
        QVERIFY(showAndWait(Form1));
        click(Form1, "BitBtn1");
        Form2->close();
        QCOMPARE(visibleWindows(), QStringList{});
        QVERIFY(!Application::instance().terminated());
    }

    void minimisingTheStartScreenTakesEveryWindowAlong() {
        QVERIFY(showAndWait(Form1));
        QVERIFY(showAndWait(Form2));
        QVERIFY(showAndWait(Form5));
        Form1->setWindowState(Qt::WindowMinimized);
        // The change spreads through the window system, so the first window is waited for and the
        // other must have followed by then.
        QTRY_VERIFY(Form2->isMinimized());
        QVERIFY(Form5->isMinimized());
        Form1->setWindowState(Qt::WindowNoState);
        // Restoring the start screen must bring back the windows it took along, without a click on
        // each.
        QTRY_VERIFY(!Form2->isMinimized());
        QVERIFY(!Form5->isMinimized());
        // Any other window minimises alone.
        Form5->setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(Form5->isMinimized());
        QVERIFY(!Form1->isMinimized());
        QVERIFY(!Form2->isMinimized());
    }

    // Enter clicks the focused button or else the default button; Esc the cancel button.
    void startScreenKeys_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("visibleAfter");
        QTest::addColumn<bool>("ends");
        QTest::addColumn<QStringList>("boxes");
        // Serves both as the empty list of windows and as the empty list of boxes.
        const QStringList none;
        QTest::newRow("Enter on BitBtn1 enters the hub")
            << "BitBtn1" << int(Qt::Key_Return) << QStringList{"Form2"} << false << none;
        QTest::newRow("Enter on BitBtn2 ends")
            << "BitBtn2" << int(Qt::Key_Return) << none << true << none;
        QTest::newRow("Enter on BitBtn3 shows the note")
            << "BitBtn3" << int(Qt::Key_Return) << QStringList{"Form1"} << false
            << QStringList{"Ostrabe"};
        // The preview is no button, so Enter falls through to the default button, BitBtn1, and the
        // hub opens.
        QTest::newRow("Enter on the preview clicks the default")
            << "ShockwaveFlash1" << int(Qt::Key_Return) << QStringList{"Form2"} << false << none;
        QTest::newRow("keypad Enter on the panel clicks the default")
            << "Panel1" << int(Qt::Key_Enter) << QStringList{"Form2"} << false << none;
        // Esc must reach the cancel button from any control, including the other buttons and a
        // panel.
        for (const char* focus : {"BitBtn1", "BitBtn2", "BitBtn3", "ShockwaveFlash1", "Panel2"}) {
            QTest::newRow(qPrintable(QStringLiteral("Esc on %1 ends").arg(QLatin1String(focus))))
                << focus << int(Qt::Key_Escape) << none << true << none;
        }
    }
    void startScreenKeys() {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(QStringList, visibleAfter);
        QFETCH(bool, ends);
        QFETCH(QStringList, boxes);
        QVERIFY(showAndWait(Form1));
        QWidget* target = control(Form1, qPrintable(focus));
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        // Enter on BitBtn3 opens a modal box inside the key event. The watcher has to be there
        // before the key is sent, or nothing would record the box and keyClick would not return.
        BoxWatcher watcher;
        // A real keypad Enter carries the keypad modifier, so the simulated one does too.
        QTest::keyClick(target, Qt::Key(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        // Rows without boxes are compared as well, so an unexpected message fails the test.
        QCOMPARE(watcher.texts(), boxes);
        QCOMPARE(visibleWindows(), visibleAfter);
        QCOMPARE(Application::instance().terminated(), ends);
    }

    void makersNote() {
        QVERIFY(showAndWait(Form1));
        BoxWatcher watcher;
        click(Form1, "BitBtn3");
        QCOMPARE(watcher.boxes().size(), 1);
        const BoxWatcher::Box& note = watcher.boxes().first();
        QCOMPARE(note.title, QStringLiteral("Merivond資管系"));
        QCOMPARE(note.text, QStringLiteral("Ostrabe"));
        QCOMPARE(note.icon, QMessageBox::Warning);
        QCOMPARE(note.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
        // The box belongs to the start screen, which keeps it in front of that window and lets the
        // activation return there when it closes.
        QCOMPARE(note.owner, Form1);
        QCOMPARE(visibleWindows(), QStringList{"Form1"});
        QTRY_COMPARE(activeName(), QStringLiteral("Form1"));
    }

    void enterTargetIsFramed() {
        QVERIFY(showAndWait(Form1));
        auto* yes = control<Button>(Form1, "BitBtn1");
        auto* custom = control<Button>(Form1, "BitBtn3");
        // With the focus on a control that is no button, the default button is the one Enter would
        // click, so it carries the mark.
        control(Form1, "ShockwaveFlash1")->setFocus();
        QTRY_VERIFY(yes->isEnterTarget());
        QVERIFY(!custom->isEnterTarget());
        custom->setFocus();
        // A focused button takes the mark over from the default; the two never carry it together.
        QTRY_VERIFY(custom->isEnterTarget());
        QVERIFY(!yes->isEnterTarget());
        // The frame is drawn: the button's corner pixel is black only while it is the target.
        QTRY_COMPARE(custom->grab().toImage().pixelColor(0, 0), QColor(Qt::black));
        // The counterpart shows that black comes from the frame and is not the usual color of a
        // button's corner.
        QVERIFY(yes->grab().toImage().pixelColor(0, 0) != QColor(Qt::black));
    }

    void failureDisplay() {
        QVERIFY(showAndWait(Form3));
        auto* edit = control<QLineEdit>(Form3, "Edit3");
        BoxWatcher watcher;
        // dispatch has to catch what the handler throws and show it in a box; an exception that
        // got through would break off the test. The text is set before the throw to show that
        // finished work is not undone.
        Application::instance().dispatch([&] {
            edit->setText(QStringLiteral("done before"));
            throw rt::EConvertError(u"'abc' is not a valid integer value");
        });
        QCOMPARE(watcher.boxes().size(), 1);
        const BoxWatcher::Box& box = watcher.boxes().first();
        QCOMPARE(box.title, Application::instance().title());
        // The message passes through the failure text rule, which adds the stop because it ends in
        // a letter.
        QCOMPARE(box.text, QStringLiteral("'abc' is not a valid integer value."));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
        QCOMPARE(box.modality, Qt::ApplicationModal);
        QVERIFY(box.wasActiveModal);
        QCOMPARE(edit->text(), QStringLiteral("done before"));
        // Once the box is gone, the window the user was working in must be active again.
        QTRY_COMPARE(activeName(), QStringLiteral("Form3"));
    }
};

QTEST_MAIN(WindowsTest)
#include "tst_windows.moc"
