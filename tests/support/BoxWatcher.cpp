#include "BoxWatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTextDocument>

namespace {

// A label draws rich text, and selectable text, through a text document of its own; other
// text it draws as the characters stand.
QString shownText(const QLabel* label) {
    if (const auto* document = label->findChild<QTextDocument*>()) {
        return document->toPlainText();
    }
    return label->text();
}

} // namespace

BoxWatcher::BoxWatcher(QObject* parent) : QObject(parent) {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, &BoxWatcher::poll);
    timer_.start();
}

BoxWatcher::~BoxWatcher() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
            box->done(QMessageBox::Ok);
        }
    }
}

QStringList BoxWatcher::texts() const {
    QStringList result;
    for (const Box& box : boxes_) {
        result << box.text;
    }
    return result;
}

void BoxWatcher::poll() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible()) {
            continue;
        }
        Box seen;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.textFormat = box->textFormat();
        if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            seen.shownText = shownText(label);
            seen.labelFormat = label->textFormat();
        }
        seen.font = box->font();
        seen.icon = box->icon();
        for (QAbstractButton* b : box->buttons()) {
            seen.buttons << box->standardButton(b);
        }
        seen.modality = box->windowModality();
        seen.owner = box->parentWidget();
        seen.wasActiveModal = QApplication::activeModalWidget() == box;
        boxes_ << seen;
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
            ok->click();
        } else {
            box->done(QMessageBox::Ok);
        }
    }
}
