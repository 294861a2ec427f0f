#pragma once

// What the tool window tests share: finding the controls a user sees, typing into an edit
// field, clicking a button by its caption, a log of field changes across several fields, and
// the failure boxes a test saw.

#include "Application.h"
#include "BoxWatcher.h"
#include "Form.h"

#include <QAbstractButton>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QObject>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <initializer_list>

namespace tooltest {

inline QLineEdit* edit(Form* window, const char* name) {
    return window->findChild<QLineEdit*>(QString::fromLatin1(name));
}

// The button a user finds by its caption; null when the window has none or several.
inline QAbstractButton* button(Form* window, const QString& caption) {
    QAbstractButton* found = nullptr;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (b->text() == caption) {
            if (found) {
                return nullptr;
            }
            found = b;
        }
    }
    return found;
}

// Clicks the button with that caption with the mouse; false when there is no such button.
inline bool click(Form* window, const QString& caption) {
    QAbstractButton* b = button(window, caption);
    if (!b) {
        return false;
    }
    QTest::mouseClick(b, Qt::LeftButton);
    return true;
}

// Types text at the cursor of an edit field: plain ASCII as key presses, anything else (Chinese
// characters, full-width forms) committed through the input method, as a user's IME does.
inline void type(QLineEdit* field, const QString& text) {
    field->setFocus();
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7F;
    });
    if (ascii) {
        QTest::keyClicks(field, text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(field, &commit);
}

// Every change of the watched fields, in the order they were announced: "Edit3 := 'abc'". A
// change handler bound by the window hears of a change before the log does, so this shows the
// order of the writes only for fields whose changes run no handler.
class ChangeLog {
public:
    ChangeLog(Form* window, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            QLineEdit* field = edit(window, name);
            if (!field) {
                entries_ << QStringLiteral("no field %1").arg(QLatin1String(name));
                continue;
            }
            QObject::connect(field, &QLineEdit::textChanged, &context_,
                             [this, name = QString::fromLatin1(name)](const QString& text) {
                                 entries_ << QStringLiteral("%1 := '%2'").arg(name, text);
                             });
        }
    }
    const QStringList& entries() const { return entries_; }

private:
    QObject context_;
    QStringList entries_;
};

// The texts of the boxes seen. A box that is not the failure display (application title as
// caption, stop icon, one OK button, modal for the whole program) has that said after its text,
// so comparing the list checks every box whole.
inline QStringList boxesSeen(const BoxWatcher& watcher) {
    QStringList result;
    for (const BoxWatcher::Box& box : watcher.boxes()) {
        QString seen = box.text;
        if (box.title != Application::instance().title()) {
            seen += QStringLiteral(" [caption '%1']").arg(box.title);
        }
        if (box.icon != QMessageBox::Critical) {
            seen += QStringLiteral(" [icon %1]").arg(int(box.icon));
        }
        if (box.buttons != QList<QMessageBox::StandardButton>{QMessageBox::Ok}) {
            seen += QStringLiteral(" [%1 buttons, not one OK]").arg(box.buttons.size());
        }
        if (box.modality != Qt::ApplicationModal) {
            seen += QStringLiteral(" [not application modal]");
        }
        result << seen;
    }
    return result;
}

} // namespace tooltest
