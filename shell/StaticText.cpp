#include "StaticText.h"

StaticText::StaticText(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setAutoFillBackground(true);
    setTextFormat(Qt::PlainText);
    // Click focus lets the form's tab order take this control into the focus chain; the form
    // withdraws the policy once its tab order is set (Form::finishLayout).
    setFocusPolicy(Qt::ClickFocus);
}

// A label that can take the focus lays its text out at once in a text-document control, in
// whatever font it has at that moment (the form's point size, before the pixel height is
// applied) and with the application font before that. Static text draws its caption plainly:
// the text is set while the label takes no focus, and the policy put back.
void StaticText::setText(const QString& text) {
    const Qt::FocusPolicy policy = focusPolicy();
    setFocusPolicy(Qt::NoFocus);
    QLabel::setText(text);
    setFocusPolicy(policy);
}
