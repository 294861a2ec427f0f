#pragma once

#include "Form.h"

#include <memory>

namespace Ui {
class TForm5;
}

// The push-button calculator.
class TForm5 final : public Form {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);
    ~TForm5() override;

    void Button17Click(QObject* sender);
    void Button18Click(QObject* sender);

private:
    std::unique_ptr<Ui::TForm5> ui;
};

extern TForm5* Form5;
