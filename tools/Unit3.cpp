#include "Unit3.h"

#include "Application.h"
#include "Binding.h"
#include "Unit2.h"
#include "ui_Unit3.h"

TForm3* Form3 = nullptr;

TForm3::TForm3(QWidget* parent) : Form(parent), ui(std::make_unique<Ui::TForm3>()) {
    Form3 = this;
    ui->setupUi(this);
    finishLayout();
    bindClick(ui->Button6, this, &TForm3::Button6Click);
    bindClick(ui->Button7, this, &TForm3::Button7Click);
}

TForm3::~TForm3() = default;

void TForm3::Button6Click(QObject*) {
    Application::instance().hide(Form3);
    Application::instance().show(Form2);
}

void TForm3::Button7Click(QObject*) {
    Application::instance().close(Form3);
}
