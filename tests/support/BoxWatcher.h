#pragma once

#include <QFont>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

// Finds message boxes as they open (inside their own modal loop), records what they show and
// dismisses them, so that no test is left waiting on a box. Whatever is still open when the
// watcher goes is dismissed too.
class BoxWatcher final : public QObject {
    Q_OBJECT
public:
    struct Box {
        QString title;
        QString text;
        Qt::TextFormat textFormat = Qt::AutoText; // as the box was told
        // What the box's text label lays out and draws, read back as plain text, and the
        // label's own format.
        QString shownText;
        Qt::TextFormat labelFormat = Qt::AutoText;
        QFont font;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QList<QMessageBox::StandardButton> buttons;
        Qt::WindowModality modality = Qt::NonModal;
        QWidget* owner = nullptr;
        bool wasActiveModal = false; // the box blocked input to the other windows
    };

    explicit BoxWatcher(QObject* parent = nullptr);
    ~BoxWatcher() override;

    const QList<Box>& boxes() const { return boxes_; }
    // The texts of the boxes seen, in order.
    QStringList texts() const;
    void clear() { boxes_.clear(); }

private:
    void poll();

    QTimer timer_;
    QList<Box> boxes_;
};
