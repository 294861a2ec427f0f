#pragma once

#include "Application.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QObject>

// Binds a control's event to a window's handler. Every handler of the program is bound here,
// so this is the one place where a failure escaping a handler is caught and shown. Handlers
// have the form `void Button1Click(QObject* sender)`; the sender is the control.
template <class Window>
void bindClick(QAbstractButton* button, Window* window, void (Window::*handler)(QObject*)) {
    QObject::connect(button, &QAbstractButton::clicked, window, [window, handler, button] {
        Application::instance().dispatch([&] { (window->*handler)(button); });
    });
}

template <class Window>
void bindChange(QLineEdit* edit, Window* window, void (Window::*handler)(QObject*)) {
    QObject::connect(edit, &QLineEdit::textChanged, window, [window, handler, edit] {
        Application::instance().dispatch([&] { (window->*handler)(edit); });
    });
}
