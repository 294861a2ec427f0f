#include "Unit4.h"

#include "Application.h"
#include "Binding.h"
#include "Unit2.h"
#include "ui_Unit4.h"

TForm4* Form4 = nullptr;

TForm4::TForm4(QWidget* parent) : Form(parent), ui(std::make_unique<Ui::TForm4>()) {
    Form4 = this;
    ui->setupUi(this);
    finishLayout();
    bindChange(ui->Edit1, this, &TForm4::Edit1Change);
    bindChange(ui->Edit2, this, &TForm4::Edit2Change);
    bindClick(ui->Button1, this, &TForm4::Button1Click);
    bindClick(ui->Button2, this, &TForm4::Button2Click);
    bindClick(ui->Button3, this, &TForm4::Button3Click);
}

TForm4::~TForm4() = default;

// The texts are joined as they stand, nothing between them, nothing trimmed.
void TForm4::join() {
    ui->Edit3->setText(ui->Edit1->text() + ui->Edit2->text());
}

void TForm4::Edit1Change(QObject*) {
    join();
}

void TForm4::Edit2Change(QObject*) {
    join();
}

void TForm4::Button1Click(QObject*) {
    returnToHub(Form4);
}

void TForm4::Button2Click(QObject*) {
    Application::instance().close(Form4);
}

// Emptying the first field joins again, so the result shows the second text until that is
// emptied too; a field that is already empty raises no change.
void TForm4::Button3Click(QObject*) {
    ui->Edit3->setText(QString());
    ui->Edit1->setText(QString());
    ui->Edit2->setText(QString());
}
