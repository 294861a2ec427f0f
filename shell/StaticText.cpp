#include "StaticText.h"

StaticText::StaticText(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setAutoFillBackground(true);
    // Click focus lets the form's tab order take this control into the focus chain; the form
    // withdraws the policy once its tab order is set (Form::finishLayout).
    setFocusPolicy(Qt::ClickFocus);
}
