/*
 * Runs the four-operations window: the constructor ties each button to its handler, and the
 * handlers share no state beyond the texts in the three fields. An operator click reads Edit1 and
 * Edit2, converts both through parseOperands() and writes Edit3 last. A conversion failure leaves
 * the handler as an exception, before that write.
 */
#include "Unit3.h"

#include "Application.h"
#include "Binding.h"
#include "Int32Arithmetic.h"
#include "IntegerText.h"
#include "Operands.h"
#include "RealOutput.h"
#include "RealQuotient.h"
#include "Text.h"
#include "Unit2.h"
#include "ui_Unit3.h"

TForm3* Form3 = nullptr;

TForm3::TForm3(QWidget* parent) : Form(parent), ui(std::make_unique<Ui::TForm3>()) {
    Form3 = this;
    // This creates the widgets, so it must come before the bindings that use ui->Button1 and the
    // rest.
    ui->setupUi(this);
    finishLayout();
    bindClick(ui->Button1, this, &TForm3::Button1Click);
    bindClick(ui->Button2, this, &TForm3::Button2Click);
    bindClick(ui->Button3, this, &TForm3::Button3Click);
    bindClick(ui->Button4, this, &TForm3::Button4Click);
    bindClick(ui->Button5, this, &TForm3::Button5Click);
    bindClick(ui->Button6, this, &TForm3::Button6Click);
    bindClick(ui->Button7, this, &TForm3::Button7Click);
}

// Defined here, where Ui::TForm3 is complete, as unique_ptr needs to delete it.
TForm3::~TForm3() = default;

// Each operator converts the first number, then the second, and writes the result only once
// both conversions and the operation have succeeded; a failure leaves the result as it was.

void TForm3::Button1Click(QObject*) {
    const auto [a, b] = parseOperands(ui->Edit1->text(), ui->Edit2->text());
    ui->Edit3->setText(fromRuntime(rt::formatInteger(rt::wrappingAdd(a, b))));
}

void TForm3::Button2Click(QObject*) {
    const auto [a, b] = parseOperands(ui->Edit1->text(), ui->Edit2->text());
    ui->Edit3->setText(fromRuntime(rt::formatInteger(rt::wrappingSub(a, b))));
}

void TForm3::Button3Click(QObject*) {
    const auto [a, b] = parseOperands(ui->Edit1->text(), ui->Edit2->text());
    ui->Edit3->setText(fromRuntime(rt::formatInteger(rt::wrappingMul(a, b))));
}

void TForm3::Button4Click(QObject*) {
    const auto [a, b] = parseOperands(ui->Edit1->text(), ui->Edit2->text());
    ui->Edit3->setText(fromRuntime(rt::formatReal(rt::realQuotient(a, b))));
}

void TForm3::Button5Click(QObject*) {
    // No change handler is bound to these fields, so emptying one recalculates nothing.
    ui->Edit1->setText(QString());
    ui->Edit2->setText(QString());
    ui->Edit3->setText(QString());
}

void TForm3::Button6Click(QObject*) {
    returnToHub(Form3);
}

void TForm3::Button7Click(QObject*) {
    Application::instance().close(Form3);
}
