#pragma once

#include <QLabel>

// Static text: a caption with no border, left-aligned. Unlike a plain label it is a control of
// its own: it has a place in the tab order and the arrow keys of a neighbouring button can move
// the focus onto it, but Tab and the mouse never give it the focus.
class StaticText final : public QLabel {
    Q_OBJECT
public:
    explicit StaticText(QWidget* parent = nullptr);

    // The caption, shown as it is (no markup).
    void setText(const QString& text);
};
