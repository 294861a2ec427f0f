#include "Unit5.h"

#include "Application.h"
#include "Binding.h"
#include "Int32Arithmetic.h"
#include "IntegerText.h"
#include "Operands.h"
#include "RealOutput.h"
#include "RealQuotient.h"
#include "Text.h"
#include "Unit2.h"
#include "ui_Unit5.h"

TForm5* Form5 = nullptr;

namespace {
// The display text as it stood when an operator key was last pressed, unconverted.
QString StoredOperand;
// The last operator key; none until the first operator key.
TForm5::Operation StoredOperation = TForm5::Operation::None;
} // namespace

TForm5::TForm5(QWidget* parent) : Form(parent), ui(std::make_unique<Ui::TForm5>()) {
    Form5 = this;
    ui->setupUi(this);
    finishLayout();
    bindClick(ui->Button1, this, &TForm5::Button1Click);
    bindClick(ui->Button2, this, &TForm5::Button2Click);
    bindClick(ui->Button3, this, &TForm5::Button3Click);
    bindClick(ui->Button4, this, &TForm5::Button4Click);
    bindClick(ui->Button5, this, &TForm5::Button5Click);
    bindClick(ui->Button6, this, &TForm5::Button6Click);
    bindClick(ui->Button7, this, &TForm5::Button7Click);
    bindClick(ui->Button8, this, &TForm5::Button8Click);
    bindClick(ui->Button9, this, &TForm5::Button9Click);
    bindClick(ui->Button10, this, &TForm5::Button10Click);
    bindClick(ui->Button11, this, &TForm5::Button11Click);
    bindClick(ui->Button12, this, &TForm5::Button12Click);
    bindClick(ui->Button13, this, &TForm5::Button13Click);
    bindClick(ui->Button14, this, &TForm5::Button14Click);
    bindClick(ui->Button15, this, &TForm5::Button15Click);
    bindClick(ui->Button16, this, &TForm5::Button16Click);
    bindClick(ui->Button17, this, &TForm5::Button17Click);
    bindClick(ui->Button18, this, &TForm5::Button18Click);
}

TForm5::~TForm5() = default;

// Whatever the display holds, a result or letters the user typed, gets the digit appended.
void TForm5::appendDigit(const QString& digit) {
    ui->Edit1->setText(ui->Edit1->text() + digit);
}

// An operator key straight after another parks the now empty display and replaces the code.
void TForm5::parkOperand(Operation operation) {
    StoredOperand = ui->Edit1->text();
    ui->Edit1->setText(QString());
    StoredOperation = operation;
}

void TForm5::Button1Click(QObject*) {
    appendDigit(QStringLiteral("1"));
}

void TForm5::Button2Click(QObject*) {
    appendDigit(QStringLiteral("2"));
}

void TForm5::Button3Click(QObject*) {
    appendDigit(QStringLiteral("3"));
}

void TForm5::Button4Click(QObject*) {
    appendDigit(QStringLiteral("4"));
}

void TForm5::Button5Click(QObject*) {
    appendDigit(QStringLiteral("5"));
}

void TForm5::Button6Click(QObject*) {
    appendDigit(QStringLiteral("6"));
}

void TForm5::Button7Click(QObject*) {
    appendDigit(QStringLiteral("7"));
}

void TForm5::Button8Click(QObject*) {
    appendDigit(QStringLiteral("8"));
}

void TForm5::Button9Click(QObject*) {
    appendDigit(QStringLiteral("9"));
}

void TForm5::Button10Click(QObject*) {
    appendDigit(QStringLiteral("0"));
}

void TForm5::Button11Click(QObject*) {
    parkOperand(Operation::Add);
}

void TForm5::Button12Click(QObject*) {
    parkOperand(Operation::Subtract);
}

void TForm5::Button13Click(QObject*) {
    parkOperand(Operation::Multiply);
}

void TForm5::Button14Click(QObject*) {
    parkOperand(Operation::Divide);
}

// The display is converted before the parked operand, so when both are bad the failure names
// the display. Neither the parked operand nor the operation changes, so a further "=" repeats
// the operation on the new display; with no operator parked yet nothing happens.
void TForm5::Button15Click(QObject*) {
    if (StoredOperation == Operation::None) {
        return;
    }
    const auto [d, s] = parseOperands(ui->Edit1->text(), StoredOperand);
    switch (StoredOperation) {
    case Operation::None:
        break;
    case Operation::Add:
        ui->Edit1->setText(fromRuntime(rt::formatInteger(rt::wrappingAdd(d, s))));
        break;
    case Operation::Subtract:
        ui->Edit1->setText(fromRuntime(rt::formatInteger(rt::wrappingSub(s, d))));
        break;
    case Operation::Multiply:
        ui->Edit1->setText(fromRuntime(rt::formatInteger(rt::wrappingMul(d, s))));
        break;
    case Operation::Divide:
        ui->Edit1->setText(fromRuntime(rt::formatReal(rt::realQuotient(s, d))));
        break;
    }
}

void TForm5::Button16Click(QObject*) {
    ui->Edit1->setText(QString());
}

void TForm5::Button17Click(QObject*) {
    returnToHub(Form5);
}

void TForm5::Button18Click(QObject*) {
    Application::instance().close(Form5);
}
