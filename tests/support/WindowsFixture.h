#pragma once

#include "Application.h"

#include <memory>

// The application object and the six windows, as start-up leaves them before the start screen
// is shown. Tests make one per test function (init/cleanup), so every test starts from fresh
// windows.
class WindowsFixture {
public:
    WindowsFixture();
    ~WindowsFixture();
    WindowsFixture(const WindowsFixture&) = delete;
    WindowsFixture& operator=(const WindowsFixture&) = delete;

    Application& application() { return *application_; }

private:
    std::unique_ptr<Application> application_;
};

// Shows a window through the window rules and waits until it is exposed and active.
bool showAndWait(class Form* window);
