#pragma once

#include "Form.h"

#include <memory>

namespace Ui {
class TForm4;
}

// String joining: the third field shows the first text followed by the second, on every change.
class TForm4 final : public Form {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);
    ~TForm4() override;

    void Edit1Change(QObject* sender);
    void Edit2Change(QObject* sender);
    void Button1Click(QObject* sender);
    void Button2Click(QObject* sender);
    void Button3Click(QObject* sender);

private:
    void join();

    std::unique_ptr<Ui::TForm4> ui;
};

extern TForm4* Form4;
