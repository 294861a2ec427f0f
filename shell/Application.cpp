/*
 * Keeps the windows in two lists, one in creation order, whose first entry is the main window, and
 * one in stacking order with the front window first. Showing or activating a window moves it to
 * the front of the second list, which hiding then searches for the next window to activate.
 * Closing or minimising the main window acts on the others through the first list. Failures are
 * turned into text by static helpers and end in one modal message box.
 */
#include "Application.h"

#include "Fonts.h"
#include "Form.h"
#include "Glyphs.h"
#include "ModuleLocation.h"
#include "RealOutput.h"
#include "Text.h"

#include "Exception.h"

#include <QAccessible>
#include <QApplication>
#include <QLocale>
#include <QtGlobal>

#include <algorithm>

namespace {
Application* theApplication = nullptr;
}

// The QApplication must already exist, because the event filter is installed on it.
Application::Application(const QString& executablePath) : title_(titleFromPath(executablePath)) {
    Q_ASSERT_X(!theApplication, "Application", "there is one application object");
    theApplication = this;
    Fonts::installSubstitutions();
    QAccessible::installFactory(&Form::accessibleWindow);
    // Each window is given the icon itself, not through the application's icon: Qt puts an
    // application-wide icon on a window twice as it makes the window (once as the platform
    // window is created, once more from the widget), converting every size both times, and a
    // window's own icon once.
    icon_ = Glyphs::application();
    readDecimalSeparator();
    qApp->installEventFilter(this);
}

Application::~Application() {
    qApp->removeEventFilter(this);
    QAccessible::removeFactory(&Form::accessibleWindow);
    theApplication = nullptr;
}

Application& Application::instance() {
    Q_ASSERT_X(theApplication, "Application::instance", "no application object");
    return *theApplication;
}

QString Application::titleFromPath(const QString& path) {
    // lastIndexOf gives -1 when a separator is absent, so a bare file name starts at index 0 and
    // is kept whole.
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    QString name = path.mid(slash + 1);
    // The first dot cuts, not the last: "TOOL.v2.exe" becomes "TOOL" here and "Tool" below.
    if (const qsizetype dot = name.indexOf(u'.'); dot >= 0) {
        name.truncate(dot);
    }
    if (name.size() > 1) {
        name = name.left(1) + name.mid(1).toLower();
    }
    return name;
}

void Application::addWindow(Form* window) {
    window->setWindowIcon(icon_);
    windows_.append(window);
    // A new window joins at the bottom of the stacking order until it is shown or activated.
    stacking_.append(window);
    window->installEventFilter(this);
}

void Application::removeWindow(Form* window) {
    windows_.removeAll(window);
    stacking_.removeAll(window);
}

void Application::bringToFront(Form* window) {
    // Removing first keeps a single entry per window, so repeated calls for the same window leave
    // the order unchanged.
    stacking_.removeAll(window);
    stacking_.prepend(window);
}

void Application::show(Form* window) {
    if (!window->isVisible()) {
        if (!window->shownBefore()) {
            window->beforeFirstShow();
            // Marked only after beforeFirstShow returns: if that throws, the window stays hidden
            // and the next show runs it again.
            window->markShown();
            window->move(window->outerRect().topLeft());
            window->resize(window->outerRect().size());
        }
        window->show();
        // Has an effect only once the platform reports the frame; otherwise the window's later
        // move and resize events try again.
        window->fitOuterSize();
    }
    if (!(window->windowState() & Qt::WindowMinimized)) {
        window->raise();
    }
    window->activateWindow();
    bringToFront(window);
}

void Application::hide(Form* window) {
    // Read before hiding, since hiding the window can itself change which one is active.
    const bool wasActive = QApplication::activeWindow() == window;
    window->hide();
    if (!wasActive) {
        return;
    }
    for (Form* other : std::as_const(stacking_)) {
        if (other != window && other->isVisible() && other->isEnabled()) {
            other->activateWindow();
            // This reorders the list being walked, so the loop must be left straight afterwards.
            bringToFront(other);
            return;
        }
    }
}

void Application::close(Form* window) {
    if (window != mainWindow()) {
        hide(window);
        return;
    }
    terminated_ = true;
    for (Form* w : std::as_const(windows_)) {
        w->hide();
    }
    emit ended();
}

void Application::windowStateChanged(Form* window, Qt::WindowStates before, Qt::WindowStates now) {
    if (window != mainWindow()) {
        return;
    }
    const bool wasMinimised = before & Qt::WindowMinimized;
    const bool isMinimised = now & Qt::WindowMinimized;
    if (isMinimised && !wasMinimised) {
        for (Form* w : std::as_const(windows_)) {
            // Windows already minimised are not recorded, so restoring the main window leaves them
            // minimised.
            if (w != window && w->isVisible() && !(w->windowState() & Qt::WindowMinimized)) {
                minimisedWithMain_.append(w);
                w->setWindowState(w->windowState() | Qt::WindowMinimized);
            }
        }
    } else if (wasMinimised && !isMinimised) {
        // The list is emptied before any window is restored, so the next minimising starts a fresh
        // one. Its guarded pointers turn null for windows destroyed meanwhile.
        const auto restore = std::exchange(minimisedWithMain_, {});
        for (const QPointer<Form>& w : restore) {
            if (w && w->isVisible()) {
                w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
            }
        }
    }
}

QString Application::failureText(const QString& message) {
    // 0x2E is the full stop itself. "Stop!" ends in 0x21 and stays as it is, while "Ready?" ends
    // in 0x3F and becomes "Ready?.".
    if (message.isEmpty() || message.back().unicode() <= 0x2E) {
        return message;
    }
    return message + u'.';
}

QString Application::messageOf(const std::exception& failure) {
    if (const auto* own = dynamic_cast<const rt::Exception*>(&failure)) {
        return fromRuntime(own->message());
    }
    return QString::fromUtf8(failure.what());
}

void Application::messageBox(QWidget* owner, const QString& caption, const QString& text,
                             QMessageBox::Icon icon) {
    // A guarded pointer, because exec runs its own event loop, in which the window may be
    // destroyed.
    const QPointer<QWidget> active = QApplication::activeWindow();
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
    // The text quotes what the user typed, a file's name or a failure's own words: it is shown
    // as it stands, never read as markup.
    box.setTextFormat(Qt::PlainText);
    if (theApplication) {
        box.setWindowIcon(theApplication->icon_);
    }
    box.setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    box.exec();
    if (active && active->isVisible()) {
        active->activateWindow();
    }
}

void Application::showFailure(const std::exception& failure) {
    messageBox(nullptr, title_, failureText(messageOf(failure)), QMessageBox::Critical);
}

void Application::showUnknownFailure() {
    showFailure(rt::Exception(u"Unknown failure"));
}

QString Application::startupFailureText(const QString& kind, const QString& module, quintptr offset,
                                        const QString& message) {
    // Padded to at least eight digits: 0x1A2B gives "00001A2B".
    const QString location = QStringLiteral("%1").arg(offset, 8, 16, QLatin1Char('0')).toUpper();
    const QString stop =
        !message.isEmpty() && !message.endsWith(u'.') ? QStringLiteral(".") : QString();
    // The multi-argument arg fills all places in one pass, so a "%1" inside the message is not
    // replaced in turn.
    return QStringLiteral("Exception %1 in module %2 at %3.\r\n%4%5\r\n")
        .arg(kind, module, location, message, stop);
}

void Application::showStartupFailure(const std::exception& failure) {
    const auto* own = dynamic_cast<const rt::Exception*>(&failure);
    // Only an rt::Exception carries the place it was raised; for other failures a null address is
    // looked up.
    const ModuleLocation where = locateCode(own ? own->raisedAt() : nullptr);
    const QString kind = own ? QString::fromLatin1(own->kindName()) : QStringLiteral("Exception");
    messageBox(nullptr, QStringLiteral("Application Error"),
               startupFailureText(kind, where.moduleName, where.offset, messageOf(failure)),
               QMessageBox::Critical);
}

void Application::readDecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    rt::setDecimalSeparator(point.isEmpty() ? u'.' : point.front().unicode());
}

bool Application::eventFilter(QObject* watched, QEvent* event) {
    // A filter on the application object sees events for other objects too, hence the check that
    // the change is addressed to qApp itself.
    if (event->type() == QEvent::LocaleChange && watched == qApp) {
        readDecimalSeparator();
    } else if (event->type() == QEvent::WindowActivate) {
        if (auto* form = qobject_cast<Form*>(watched); form && windows_.contains(form)) {
            bringToFront(form);
        }
    }
    // Events are only observed here and still reach their receivers.
    return QObject::eventFilter(watched, event);
}
