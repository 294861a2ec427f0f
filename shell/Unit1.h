#pragma once

#include "Form.h"

#include <memory>

namespace Ui {
class TForm1;
}

// The start screen and main window: a greeting, the preview, and the ways into the hub, out
// of the program and to the maker's note. Enter clicks the focused button or else 進入系統;
// Esc clicks 關閉系統 wherever the focus is.
class TForm1 final : public Form {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    void BitBtn1Click(QObject* sender);
    void BitBtn2Click(QObject* sender);
    void BitBtn3Click(QObject* sender);

    void beforeFirstShow() override;

private:
    std::unique_ptr<Ui::TForm1> ui;
};

extern TForm1* Form1;
