/*
 * Builds the start screen and ties its three buttons to handlers, which switch windows through the
 * application object.
 */
#include "Unit1.h"

#include "Application.h"
#include "Binding.h"
#include "Unit2.h"
#include "ui_Unit1.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* parent) : Form(parent), ui(std::make_unique<Ui::TForm1>()) {
    Form1 = this;
    ui->setupUi(this);
    // Must follow setupUi, since it works on the controls created there.
    finishLayout();
    bindClick(ui->BitBtn1, this, &TForm1::BitBtn1Click);
    bindClick(ui->BitBtn2, this, &TForm1::BitBtn2Click);
    bindClick(ui->BitBtn3, this, &TForm1::BitBtn3Click);
}

// Defaulted here because unique_ptr needs the complete Ui::TForm1 to delete it, and the header
// only declares that type.
TForm1::~TForm1() = default;

void TForm1::beforeFirstShow() {
    ui->ShockwaveFlash1->activate();
}

void TForm1::BitBtn1Click(QObject*) {
    Application::instance().hide(Form1);
    Application::instance().show(Form2);
}

void TForm1::BitBtn2Click(QObject*) {
    Application::instance().close(Form1);
}

// The maker's note, owned by the start screen, which waits until it is dismissed.
void TForm1::BitBtn3Click(QObject*) {
    Application::messageBox(this, QStringLiteral("Merivond資管系"), QStringLiteral("Ostrabe"),
                            QMessageBox::Warning);
}
