/*
 * Builds the tool hub and moves between it, the start screen and the tools. The hub and the start
 * screen replace each other, while a tool opens with the hub still shown behind it. returnToHub is
 * the way back, hiding the tool before showing the hub.
 */
#include "Unit2.h"

#include "Application.h"
#include "Binding.h"
#include "Unit1.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit5.h"
#include "Unit6.h"
#include "ui_Unit2.h"

TForm2* Form2 = nullptr;

TForm2::TForm2(QWidget* parent) : Form(parent), ui(std::make_unique<Ui::TForm2>()) {
    Form2 = this;
    ui->setupUi(this);
    finishLayout();
    bindClick(ui->Button1, this, &TForm2::Button1Click);
    bindClick(ui->Button2, this, &TForm2::Button2Click);
    bindClick(ui->Button3, this, &TForm2::Button3Click);
    bindClick(ui->Button5, this, &TForm2::Button5Click);
    bindClick(ui->Button6, this, &TForm2::Button6Click);
}

// Needs the complete Ui::TForm2, which only this source file includes.
TForm2::~TForm2() = default;

void returnToHub(Form* tool) {
    Application::instance().hide(tool);
    Application::instance().show(Form2);
}

void TForm2::Button1Click(QObject*) {
    Application::instance().hide(Form2);
    Application::instance().show(Form1);
}

void TForm2::Button2Click(QObject*) {
    // The hub is shown first so that the tool, shown after it, ends up in front.
    Application::instance().show(Form2);
    Application::instance().show(Form3);
}

void TForm2::Button3Click(QObject*) {
    Application::instance().show(Form2);
    Application::instance().show(Form4);
}

void TForm2::Button5Click(QObject*) {
    Application::instance().show(Form2);
    Application::instance().show(Form5);
}

void TForm2::Button6Click(QObject*) {
    Application::instance().show(Form2);
    Application::instance().show(Form6);
}
