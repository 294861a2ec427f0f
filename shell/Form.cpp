#include "Form.h"

#include "Application.h"
#include "BitBtn.h"
#include "Fonts.h"
#include "Panel.h"
#include "StaticText.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QWindow>

namespace {

// Rounded n * numerator / denominator, halves away from zero.
int scaled(int n, int numerator, int denominator) {
    const long long product = static_cast<long long>(n) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : -((-product + half) / denominator));
}

// The form's font in pixels, drawn in the installed faces its face name stands for.
void applyPixelFont(QWidget* w, int pixels) {
    QFont font = Fonts::resolved(w->font());
    font.setPixelSize(pixels);
    w->setFont(font);
}

} // namespace

Form::Form(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_QuitOnClose, false);
}

Form::~Form() = default;

void Form::finishLayout() {
    outer_.setSize(size());
    // Pixel heights, on the window (already applied as the form set it, see event(); again in
    // case the form gave it before the font) and then on each control that names a font.
    const auto children = findChildren<QWidget*>();
    if (const QVariant px = property("fontPixels"); px.isValid()) {
        applyPixelFont(this, px.toInt());
    }
    for (QWidget* w : children) {
        if (const QVariant px = w->property("fontPixels"); px.isValid()) {
            applyPixelFont(w, px.toInt());
        }
    }
    for (QWidget* w : children) {
        // Panels and static text entered the tab order with click focus; from now on neither
        // Tab nor the mouse gives them the focus (a button's arrow keys still can).
        if (qobject_cast<Panel*>(w) || qobject_cast<StaticText*>(w)) {
            w->setFocusPolicy(Qt::NoFocus);
        }
        if (auto* b = qobject_cast<BitBtn*>(w)) {
            if (b->kind() == BitBtn::Kind::Yes) {
                defaultButton_ = b;
            } else if (b->kind() == BitBtn::Kind::No) {
                cancelButton_ = b;
            }
        }
    }
    if (const int measured = measuredFontHeight(); measured != designedFontHeight) {
        scaleControls(measured, designedFontHeight);
    }
    resize(outer_.size());
}

QAccessibleInterface* Form::accessibleWindow(const QString&, QObject* object) {
    if (auto* form = qobject_cast<Form*>(object); form && form->isWindow()) {
        return new QAccessibleWidget(form, QAccessible::Window);
    }
    return nullptr;
}

int Form::measuredFontHeight() const {
    return QFontMetrics(font()).height();
}

void Form::scaleControls(int numerator, int denominator) {
    for (QWidget* w : findChildren<QWidget*>()) {
        const QRect g = w->geometry();
        w->setGeometry(scaled(g.x(), numerator, denominator), scaled(g.y(), numerator, denominator),
                       scaled(g.width(), numerator, denominator),
                       scaled(g.height(), numerator, denominator));
        if (w->testAttribute(Qt::WA_SetFont)) {
            QFont font = w->font();
            if (font.pixelSize() > 0) {
                font.setPixelSize(scaled(font.pixelSize(), numerator, denominator));
            } else {
                font.setPointSizeF(font.pointSizeF() * numerator / denominator);
            }
            w->setFont(font);
        }
    }
}

bool Form::event(QEvent* event) {
    // The form gives the window's pixel height right after its font and before it builds the
    // controls: applied at once, the controls are made in the window font they will show
    // (an edit lays its text out as it is made, in the font it has then).
    if (event->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == "fontPixels") {
        if (const QVariant px = property("fontPixels"); px.isValid()) {
            applyPixelFont(this, px.toInt());
        }
    }
    return QWidget::event(event);
}

void Form::closeEvent(QCloseEvent* event) {
    // The title bar's close button, Alt+F4 and the window menu's Close all arrive here.
    event->ignore();
    Application::instance().close(this);
}

void Form::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        Application::instance().windowStateChanged(this, change->oldState(), windowState());
    }
}

void Form::keyPressEvent(QKeyEvent* event) {
    // Keys no control kept: Enter clicks the default button, Esc the cancel button.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (plain && enter && defaultButton_ && defaultButton_->isVisible() &&
        defaultButton_->isEnabled()) {
        defaultButton_->click();
        return;
    }
    if (plain && event->key() == Qt::Key_Escape && cancelButton_ && cancelButton_->isVisible() &&
        cancelButton_->isEnabled()) {
        cancelButton_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Called after the first showing and on the moves and resizes that follow it, since a window
// manager reports the frame only once it has framed the window. Done once: later the user's own
// moves and sizes stand.
void Form::fitOuterSize() {
    if (outerFitted_ || !isVisible() || !windowHandle()) {
        return;
    }
    const QMargins frame = windowHandle()->frameMargins();
    if (frame.isNull()) {
        return;
    }
    outerFitted_ = true;
    resize(outer_.width() - frame.left() - frame.right(),
           outer_.height() - frame.top() - frame.bottom());
    move(outer_.topLeft());
}

void Form::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    fitOuterSize();
}

void Form::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitOuterSize();
}
