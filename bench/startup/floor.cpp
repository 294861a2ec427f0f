// The floor of the start-up benchmark: about the least a Qt 6 Widgets program with six windows
// and Traditional Chinese captions can do. It creates the six windows, each with a label and a
// button, shows the first and runs the event loop.

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <memory>
#include <vector>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const char16_t* const captions[] = {u"主表單(系統)",   u"工具區",     u"四則運算處理區",
                                        u"字串相加處理區", u"簡易計算機", u"判斷大小程式"};
    std::vector<std::unique_ptr<QWidget>> windows;
    for (const char16_t* caption : captions) {
        auto window = std::make_unique<QWidget>();
        window->setWindowTitle(QString::fromUtf16(caption));
        window->resize(696, 540);
        (new QLabel(QStringLiteral("希望您用的開心"), window.get()))->move(8, 16);
        (new QPushButton(QStringLiteral("進入系統"), window.get()))->setGeometry(488, 448, 97, 41);
        windows.push_back(std::move(window));
    }
    windows.front()->show();
    return application.exec();
}
