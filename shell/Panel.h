#pragma once

#include <QFrame>
#include <QString>

// A panel: button-face background, a raised one-pixel bevel and its caption centred. Like
// static text it sits in the tab order, is reachable by a button's arrow keys, and takes no
// focus by Tab or by the mouse.
class Panel final : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit Panel(QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};
