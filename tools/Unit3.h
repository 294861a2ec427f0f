/*
 * Declares the four-operations window, its click handlers and the global pointer that its
 * constructor sets.
 */
#pragma once

#include "Form.h"

#include <memory>

namespace Ui {
class TForm3;
}

// The four-operations form: two integers, one of + - * /, the result below.
class TForm3 final : public Form {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);
    // Must stay out of line: Ui::TForm3 is incomplete here, and unique_ptr cannot delete an
    // incomplete type.
    ~TForm3() override;

    void Button1Click(QObject* sender);
    void Button2Click(QObject* sender);
    void Button3Click(QObject* sender);
    void Button4Click(QObject* sender);
    void Button5Click(QObject* sender);
    void Button6Click(QObject* sender);
    void Button7Click(QObject* sender);

private:
    std::unique_ptr<Ui::TForm3> ui;
};

extern TForm3* Form3;
