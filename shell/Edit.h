#pragma once

#include <QLineEdit>

// A single-line edit box. It holds text of any length; textChanged fires at once, inside the
// write, and only when the text really changes (a write of the same text is no change).
// Entering it with Tab selects its whole text, clicking into it does not.
class Edit final : public QLineEdit {
    Q_OBJECT
public:
    explicit Edit(QWidget* parent = nullptr);
};
