#pragma once

#include "Button.h"

#include <QString>

// A bitmap button. Its kind decides its glyph and its role in the window:
//   "yes"    green check mark; the window's default button (Enter)
//   "no"     red no-entry sign; the window's cancel button (Esc)
//   "custom" no glyph, no role
// The glyph is drawn left of the caption with a 4-pixel gap, both centred together.
class BitBtn final : public Button {
    Q_OBJECT
    Q_PROPERTY(QString kind READ kind WRITE setKind)
public:
    explicit BitBtn(QWidget* parent = nullptr);

    QString kind() const { return kind_; }
    void setKind(const QString& kind);

private:
    QString kind_ = QStringLiteral("custom");
};
