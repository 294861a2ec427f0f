#pragma once

#include "Form.h"

#include <memory>

namespace Ui {
class TForm2;
}

// The tool hub: back to the start screen, or open one of the four tools in front of the hub.
// 個人秘書管理 and 版權宣告 have no handler.
class TForm2 final : public Form {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

    void Button1Click(QObject* sender);
    void Button2Click(QObject* sender);
    void Button3Click(QObject* sender);
    void Button5Click(QObject* sender);
    void Button6Click(QObject* sender);

private:
    std::unique_ptr<Ui::TForm2> ui;
};

extern TForm2* Form2;

// A tool window's way back: the tool is hidden and the hub shown in front.
void returnToHub(Form* tool);
