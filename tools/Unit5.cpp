#include "Unit5.h"

#include "Application.h"
#include "Binding.h"
#include "Unit2.h"
#include "ui_Unit5.h"

TForm5* Form5 = nullptr;

TForm5::TForm5(QWidget* parent) : Form(parent), ui(std::make_unique<Ui::TForm5>()) {
    Form5 = this;
    ui->setupUi(this);
    finishLayout();
    bindClick(ui->Button17, this, &TForm5::Button17Click);
    bindClick(ui->Button18, this, &TForm5::Button18Click);
}

TForm5::~TForm5() = default;

void TForm5::Button17Click(QObject*) {
    Application::instance().hide(Form5);
    Application::instance().show(Form2);
}

void TForm5::Button18Click(QObject*) {
    Application::instance().close(Form5);
}
