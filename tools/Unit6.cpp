#include "Unit6.h"

#include "Application.h"
#include "Binding.h"
#include "Unit2.h"
#include "ui_Unit6.h"

TForm6* Form6 = nullptr;

TForm6::TForm6(QWidget* parent) : Form(parent), ui(std::make_unique<Ui::TForm6>()) {
    Form6 = this;
    ui->setupUi(this);
    finishLayout();
    bindClick(ui->Button2, this, &TForm6::Button2Click);
    bindClick(ui->Button4, this, &TForm6::Button4Click);
}

TForm6::~TForm6() = default;

void TForm6::Button2Click(QObject*) {
    Application::instance().hide(Form6);
    Application::instance().show(Form2);
}

void TForm6::Button4Click(QObject*) {
    Application::instance().close(Form6);
}
