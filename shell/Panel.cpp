#include "Panel.h"

#include <QPainter>

Panel::Panel(QWidget* parent) : QFrame(parent) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    setFocusPolicy(Qt::ClickFocus); // withdrawn by Form::finishLayout, see StaticText
}

void Panel::setText(const QString& text) {
    if (text_ != text) {
        text_ = text;
        // The caption is painted, not a label's text: screen readers get it as the name.
        setAccessibleName(text);
        update();
    }
}

void Panel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(rect(), Qt::AlignCenter, text_);
}
