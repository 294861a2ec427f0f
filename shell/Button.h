#pragma once

#include <QPushButton>

// A push button. It clicks on the mouse, on Space and on Enter while it has the focus; a
// double-click counts as two clicks. While it has the focus the arrow keys move the focus to
// the previous or next sibling control in tab order, panels and static text included. The
// button that Enter would click is drawn with an extra one-pixel black frame.
class Button : public QPushButton {
    Q_OBJECT
public:
    explicit Button(QWidget* parent = nullptr);

    // True when Enter pressed now in this button's window would click this button.
    bool isEnterTarget() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void moveFocusAmongSiblings(bool forward);
    void repaintEnterTargets();
};
