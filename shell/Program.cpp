#include "Program.h"

#include "Application.h"
#include "Fonts.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit5.h"
#include "Unit6.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>

namespace {

// The window's program-wide reference is set by its constructor before the form is built, and
// cleared here when building fails.
template <class Window> void createWindow(Window*& reference) {
    try {
        new Window();
    } catch (...) {
        reference = nullptr;
        throw;
    }
    Application::instance().addWindow(reference);
}

template <class Window> void destroyWindow(Window*& reference) {
    if (reference) {
        Application::instance().removeWindow(reference);
        delete reference;
        reference = nullptr;
    }
}

// While the windows are built, the application font is the window font. Qt lays out an edit
// field's empty text in the application font inside its constructor, before the field takes
// the form's font; with the two the same, that layout reuses the font the forms load anyway
// instead of loading the desktop's font only to drop it. The desktop's font is back once the
// windows are built (or their building fails), for the message boxes and everything after.
class WindowFontWhileBuilding {
public:
    WindowFontWhileBuilding() : desktopFont_(QApplication::font()) {
        QApplication::setFont(Fonts::window());
    }
    ~WindowFontWhileBuilding() { QApplication::setFont(desktopFont_); }
    WindowFontWhileBuilding(const WindowFontWhileBuilding&) = delete;
    WindowFontWhileBuilding& operator=(const WindowFontWhileBuilding&) = delete;

private:
    QFont desktopFont_;
};

} // namespace

namespace Program {

void createWindows() {
    const WindowFontWhileBuilding windowFont;
    createWindow(Form1);
    createWindow(Form2);
    createWindow(Form3);
    createWindow(Form4);
    createWindow(Form5);
    createWindow(Form6);
}

void destroyWindows() {
    destroyWindow(Form1);
    destroyWindow(Form2);
    destroyWindow(Form3);
    destroyWindow(Form4);
    destroyWindow(Form5);
    destroyWindow(Form6);
}

int run() {
    QCoreApplication::setOrganizationName(QStringLiteral("Quvantel"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quvantel"));
    QApplication::setQuitOnLastWindowClosed(false);
    Application application(QCoreApplication::applicationFilePath());
    try {
        createWindows();
        application.show(Form1);
    } catch (const std::exception& failure) {
        application.showStartupFailure(failure);
        destroyWindows();
        return 1;
    }
    // The main loop runs until the start screen is closed (or the session ends the program).
    if (!application.terminated()) {
        QEventLoop loop;
        QObject::connect(&application, &Application::ended, &loop, [&loop] { loop.exit(0); });
        loop.exec();
    }
    destroyWindows();
    return 0;
}

} // namespace Program
