#pragma once

#include "Button.h"

// A bitmap button. Its kind decides its glyph and its role in the window:
//   Yes     green check mark; the window's default button (Enter)
//   No      red no-entry sign; the window's cancel button (Esc)
//   Custom  no glyph, no role
// The glyph is drawn left of the caption with a 4-pixel gap, both centred together.
class BitBtn final : public Button {
    Q_OBJECT
    Q_PROPERTY(Kind kind READ kind WRITE setKind)
public:
    // A form names the kind by its enumerator: "Yes", "No" or "Custom".
    enum class Kind { Yes, No, Custom };
    Q_ENUM(Kind)

    explicit BitBtn(QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    void setKind(Kind kind);

private:
    Kind kind_ = Kind::Custom;
};
