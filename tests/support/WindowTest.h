#pragma once

#include "WindowsFixture.h"

#include <QObject>

#include <functional>
#include <memory>

class Form;

// Base of the window tests: every test function starts from fresh windows (with the one the
// test class names shown and active) and fails on any connection warning.
class WindowTest : public QObject {
    Q_OBJECT
protected:
    // `opened` gives the window each test starts with; none by default.
    explicit WindowTest(std::function<Form*()> opened = {});
    // What a test class does with fresh windows before each test function.
    virtual void prepare() {}

private slots:
    void init();
    void cleanup();

private:
    std::function<Form*()> opened_;
    std::unique_ptr<WindowsFixture> fixture_;
};
