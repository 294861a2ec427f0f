#pragma once

#include "Form.h"

#include <QString>

#include <memory>

namespace Ui {
class TForm5;
}

// The push-button calculator. Its display is an ordinary edit field; the operand and operator
// parked by an operator key are kept in the unit, outside the window, for the whole program.
class TForm5 final : public Form {
    Q_OBJECT
public:
    // The operation an operator key parks for "=".
    enum class Operation { None, Add, Subtract, Multiply, Divide };

    explicit TForm5(QWidget* parent = nullptr);
    ~TForm5() override;

    void Button1Click(QObject* sender);
    void Button2Click(QObject* sender);
    void Button3Click(QObject* sender);
    void Button4Click(QObject* sender);
    void Button5Click(QObject* sender);
    void Button6Click(QObject* sender);
    void Button7Click(QObject* sender);
    void Button8Click(QObject* sender);
    void Button9Click(QObject* sender);
    void Button10Click(QObject* sender);
    void Button11Click(QObject* sender);
    void Button12Click(QObject* sender);
    void Button13Click(QObject* sender);
    void Button14Click(QObject* sender);
    void Button15Click(QObject* sender);
    void Button16Click(QObject* sender);
    void Button17Click(QObject* sender);
    void Button18Click(QObject* sender);

private:
    void appendDigit(const QString& digit);
    void parkOperand(Operation operation);

    std::unique_ptr<Ui::TForm5> ui;
};

extern TForm5* Form5;
