#include "WindowsFixture.h"

#include "Form.h"
#include "Program.h"

#include <QApplication>
#include <QTest>

WindowsFixture::WindowsFixture()
    : application_(std::make_unique<Application>(QCoreApplication::applicationFilePath())) {
    QApplication::setQuitOnLastWindowClosed(false);
    Program::createWindows();
}

WindowsFixture::~WindowsFixture() {
    Program::destroyWindows();
}

bool showAndWait(Form* window) {
    Application::instance().show(window);
    return QTest::qWaitForWindowExposed(window) && QTest::qWaitForWindowActive(window);
}
