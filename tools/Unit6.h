#pragma once

#include "Form.h"

#include <memory>

namespace Ui {
class TForm6;
}

// Comparison of two integers, shown as a sign and a phrase.
class TForm6 final : public Form {
    Q_OBJECT
public:
    explicit TForm6(QWidget* parent = nullptr);
    ~TForm6() override;

    void Button1Click(QObject* sender);
    void Button2Click(QObject* sender);
    void Button3Click(QObject* sender);
    void Button4Click(QObject* sender);

private:
    std::unique_ptr<Ui::TForm6> ui;
};

extern TForm6* Form6;
