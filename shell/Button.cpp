#include "Button.h"

#include "Form.h"
#include "Panel.h"
#include "StaticText.h"

#include <QKeyEvent>
#include <QPainter>

namespace {

bool plainKey(const QKeyEvent* event) {
    return (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Controls the arrow keys can reach: shown and enabled siblings that take the focus in any
// way, and panels and static text, which take it from the arrow keys alone.
bool reachableByArrows(const QWidget* w) {
    if (!w->isVisible() || !w->isEnabled()) {
        return false;
    }
    return w->focusPolicy() != Qt::NoFocus || qobject_cast<const Panel*>(w) ||
           qobject_cast<const StaticText*>(w);
}

} // namespace

Button::Button(QWidget* parent) : QPushButton(parent) {
    setAutoDefault(false);
}

bool Button::isEnterTarget() const {
    if (hasFocus()) {
        return true;
    }
    const auto* form = qobject_cast<const Form*>(window());
    if (!form || form->defaultButton() != this) {
        return false;
    }
    return !qobject_cast<const Button*>(form->focusWidget());
}

void Button::keyPressEvent(QKeyEvent* event) {
    if (plainKey(event)) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            click();
            return;
        case Qt::Key_Left:
        case Qt::Key_Up:
            moveFocusAmongSiblings(false);
            return;
        case Qt::Key_Right:
        case Qt::Key_Down:
            moveFocusAmongSiblings(true);
            return;
        default:
            break;
        }
    }
    QPushButton::keyPressEvent(event);
}

// The focus chain holds the siblings in tab order; walk it from this button, skipping what is
// not a sibling, until a reachable control turns up (or the walk comes back round).
void Button::moveFocusAmongSiblings(bool forward) {
    QWidget* w = this;
    for (;;) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == this) {
            return;
        }
        if (w->parentWidget() == parentWidget() && reachableByArrows(w)) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void Button::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    if (isEnterTarget()) {
        QPainter painter(this);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void Button::focusInEvent(QFocusEvent* event) {
    QPushButton::focusInEvent(event);
    repaintEnterTargets();
}

void Button::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    repaintEnterTargets();
}

void Button::repaintEnterTargets() {
    update();
    if (auto* form = qobject_cast<Form*>(window()); form && form->defaultButton()) {
        form->defaultButton()->update();
    }
}
