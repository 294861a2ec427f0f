#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include "Button.h"

class QAccessibleInterface;

// The common ground of the program's six windows.
//
// A window is built from its Designer form; finishLayout() then applies what the form cannot
// say in Qt's terms:
//   - the outer rectangle: the form's geometry is the outer window size, its dynamic
//     properties outerLeft/outerTop the place of the outer top-left corner;
//   - fonts in pixels: a widget's dynamic property fontPixels is its character height;
//   - the font-height rule: laid out for a window font 13 pixels high, the child controls'
//     places, sizes and fonts are scaled by measured height / 13 when the font measures other;
//   - the default and cancel buttons: the bitmap buttons of kind Yes and No.
// Closing a window goes through Application::close (the main window ends the program, the
// others are hidden); minimising the main window takes every visible window along.
class Form : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int outerLeft READ outerLeft WRITE setOuterLeft)
    Q_PROPERTY(int outerTop READ outerTop WRITE setOuterTop)
public:
    // The text height, in pixels, of the window font the forms are laid out for.
    static constexpr int designedFontHeight = 13;

    ~Form() override;
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    int outerLeft() const { return outer_.left(); }
    void setOuterLeft(int left) { outer_.moveLeft(left); }
    int outerTop() const { return outer_.top(); }
    void setOuterTop(int top) { outer_.moveTop(top); }
    // The outer window rectangle the window opens at.
    QRect outerRect() const { return outer_; }

    Button* defaultButton() const { return defaultButton_; }

    // Qt's accessibility factory for the windows: each is a frame, named by its caption. (Qt
    // gives a plain top-level widget the role of a client area, which AT-SPI reports as a
    // filler.) Application installs it for the program's life.
    static QAccessibleInterface* accessibleWindow(const QString& className, QObject* object);

    // The height the window font measures on this system.
    int measuredFontHeight() const;
    // Scales every child control's place, size and font by numerator / denominator.
    void scaleControls(int numerator, int denominator);

    // Called by Application::show just before the window becomes visible for the first time.
    // May throw: a failure here is a start-up failure when it happens to the main window.
    virtual void beforeFirstShow() {}
    bool shownBefore() const { return shownBefore_; }
    void markShown() { shownBefore_ = true; }
    // Once the platform reports the window's frame, shrinks the client so that the outer
    // rectangle is the stored one; until then the outer size serves as the client size.
    void fitOuterSize();

protected:
    explicit Form(QWidget* parent = nullptr);
    // To be called by each window's constructor right after setupUi.
    void finishLayout();

    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect outer_;
    QPointer<Button> defaultButton_;
    QPointer<Button> cancelButton_;
    bool shownBefore_ = false;
    bool outerFitted_ = false;
};
