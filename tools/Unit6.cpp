/*
 * Compares the numbers typed in Edit1 and Edit3, writing a sign between them to Edit2 and a phrase
 * to Edit4, with further buttons to clear, return or close.
 */
#include "Unit6.h"

#include "Application.h"
#include "Binding.h"
#include "Operands.h"
#include "Unit2.h"
#include "ui_Unit6.h"

TForm6* Form6 = nullptr;

TForm6::TForm6(QWidget* parent) : Form(parent), ui(std::make_unique<Ui::TForm6>()) {
    Form6 = this;
    // Creates the widgets, so it must run before any ui pointer is used, as in the bindings below.
    ui->setupUi(this);
    finishLayout();
    bindClick(ui->Button1, this, &TForm6::Button1Click);
    bindClick(ui->Button2, this, &TForm6::Button2Click);
    bindClick(ui->Button3, this, &TForm6::Button3Click);
    bindClick(ui->Button4, this, &TForm6::Button4Click);
}

// Defined here because unique_ptr needs the complete Ui::TForm6 to delete it, and the header only
// forward-declares that type.
TForm6::~TForm6() = default;

// a is converted before b; the phrase is written before the sign, and neither is written
// unless both numbers converted.
void TForm6::Button1Click(QObject*) {
    const auto [a, b] = parseOperands(ui->Edit1->text(), ui->Edit3->text());
    if (a > b) {
        ui->Edit4->setText(QStringLiteral("比較大"));
        // With 7 and 3, a > b holds, so Edit2 shows ">".
        ui->Edit2->setText(QStringLiteral(">"));
    } else if (a < b) {
        ui->Edit4->setText(QStringLiteral("比較小"));
        ui->Edit2->setText(QStringLiteral("<"));
    } else {
        ui->Edit4->setText(QStringLiteral("剛好等於"));
        ui->Edit2->setText(QStringLiteral("="));
    }
}

void TForm6::Button2Click(QObject*) {
    returnToHub(Form6);
}

void TForm6::Button3Click(QObject*) {
    // Results are cleared with the inputs, so no old verdict outlives its operands.
    ui->Edit1->setText(QString());
    ui->Edit2->setText(QString());
    ui->Edit3->setText(QString());
    ui->Edit4->setText(QString());
}

void TForm6::Button4Click(QObject*) {
    Application::instance().close(Form6);
}
