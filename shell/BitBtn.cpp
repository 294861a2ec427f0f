#include "BitBtn.h"

#include "Form.h"
#include "Glyphs.h"

#include <QtGlobal>

BitBtn::BitBtn(QWidget* parent) : Button(parent) {
    setIconSize(QSize(Glyphs::size, Glyphs::size));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (auto* form = qobject_cast<Form*>(window()); form && modalResult() != 0) {
            form->setModalResult(modalResult());
        }
    });
}

void BitBtn::setKind(const QString& kind) {
    Q_ASSERT_X(kind == u"yes" || kind == u"no" || kind == u"custom", "BitBtn::setKind",
               "kind must be yes, no or custom");
    kind_ = kind;
    setIcon(kind == u"yes" ? Glyphs::yes() : kind == u"no" ? Glyphs::no() : QIcon());
}

int BitBtn::modalResult() const {
    return kind_ == u"yes" ? 6 : kind_ == u"no" ? 7 : 0;
}
