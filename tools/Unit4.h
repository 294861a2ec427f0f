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

    void Button1Click(QObject* sender);
    void Button2Click(QObject* sender);

private:
    std::unique_ptr<Ui::TForm4> ui;
};

extern TForm4* Form4;
