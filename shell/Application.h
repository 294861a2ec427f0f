#pragma once

#include <QIcon>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <utility>

class Form;

// The application object: the program's title, its six windows and the rules for showing,
// hiding and closing them, and the failure displays. One exists for the program's life.
//
// Linux has no hidden application window: each visible window has its own taskbar entry, and
// all of them carry the program's class name, so a dock groups them as one program.
class Application final : public QObject {
    Q_OBJECT
public:
    // Installs the font substitutions and the windows' accessibility, and reads the locale's
    // decimal separator.
    explicit Application(const QString& executablePath);
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application& instance();

    // The executable's file name after its last "/" (or "\"), cut before its first ".", every
    // character after the first in lower case: "/opt/bin/QUVANTEL.EXE" -> "Quvantel".
    static QString titleFromPath(const QString& path);
    const QString& title() const { return title_; }

    // Windows in creation order; the first added is the main window.
    void addWindow(Form* window);
    void removeWindow(Form* window);
    Form* mainWindow() const { return windows_.isEmpty() ? nullptr : windows_.first(); }
    const QList<Form*>& windows() const { return windows_; }

    // Makes the window visible if hidden (its first showing may throw), then raises and
    // activates it. A minimised window stays minimised and only becomes active.
    void show(Form* window);
    // Makes the window invisible; if it was active, the first other visible, enabled window
    // of the program in stacking order becomes active.
    void hide(Form* window);
    // The main window ends the program, every window vanishing at once; any other is hidden.
    void close(Form* window);
    bool terminated() const { return terminated_; }

signals:
    // The program is to end: the main loop leaves when this is emitted.
    void ended();

public:
    // Minimising the main window minimises every visible window; restoring it restores them.
    void windowStateChanged(Form* window, Qt::WindowStates before, Qt::WindowStates now);

    // A message box with one OK button, modal for its owner's window (or, without an owner,
    // for the whole program). The text is shown as plain text, character for character. Returns
    // when it is dismissed; the window that was active before is active again.
    static void messageBox(QWidget* owner, const QString& caption, const QString& text,
                           QMessageBox::Icon icon);

    // The text a failure display shows: the message with "." added unless it is empty or ends
    // in a control character, a space or one of "!" ... "." (0x21 to 0x2E).
    static QString failureText(const QString& message);
    // The failure's message: an rt::Exception's own text, or what() read as UTF-8.
    static QString messageOf(const std::exception& failure);
    // Shows a failure that escaped an event handler: application title as caption, stop icon,
    // one OK button, modal for the whole program. Returns when the user has dismissed it.
    void showFailure(const std::exception& failure);

    // "Exception %s in module %s at %p.\r\n%s%s\r\n": kind, module file name, code location as
    // eight upper-case hex digits from the module's start, message, "." unless it has one.
    static QString startupFailureText(const QString& kind, const QString& module, quintptr offset,
                                      const QString& message);
    // The "Application Error" box for a failure while the program starts.
    void showStartupFailure(const std::exception& failure);

    // Runs an event handler. A failure escaping it ends the handler there and is shown; it
    // never travels on into Qt's event delivery.
    template <class Handler> void dispatch(Handler&& handler) noexcept {
        try {
            std::forward<Handler>(handler)();
        } catch (const std::exception& failure) {
            showFailure(failure);
        } catch (...) {
            showUnknownFailure();
        }
    }

    // Reads the decimal separator from the locale into the numeric output.
    static void readDecimalSeparator();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showUnknownFailure();
    void bringToFront(Form* window);

    QString title_;
    QIcon icon_; // MAINICON, given to each window and message box
    QList<Form*> windows_;
    QList<Form*> stacking_; // front is top
    QList<QPointer<Form>> minimisedWithMain_;
    bool terminated_ = false;
};
