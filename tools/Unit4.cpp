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
    bindClick(ui->Button1, this, &TForm4::Button1Click);
    bindClick(ui->Button2, this, &TForm4::Button2Click);
}

TForm4::~TForm4() = default;

void TForm4::Button1Click(QObject*) {
    Application::instance().hide(Form4);
    Application::instance().show(Form2);
}

void TForm4::Button2Click(QObject*) {
    Application::instance().close(Form4);
}
