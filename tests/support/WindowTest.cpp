#include "WindowTest.h"

#include <QRegularExpression>
#include <QTest>

WindowTest::WindowTest(std::function<Form*()> opened) : opened_(std::move(opened)) {}

void WindowTest::init() {
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QObject::connect")));
    fixture_ = std::make_unique<WindowsFixture>();
    if (opened_) {
        QVERIFY(showAndWait(opened_()));
    }
    prepare();
}

void WindowTest::cleanup() {
    fixture_.reset();
}
