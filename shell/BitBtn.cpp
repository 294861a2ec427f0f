#include "BitBtn.h"

#include "Glyphs.h"

#include <QtGlobal>

BitBtn::BitBtn(QWidget* parent) : Button(parent) {
    setIconSize(QSize(Glyphs::size, Glyphs::size));
}

void BitBtn::setKind(const QString& kind) {
    Q_ASSERT_X(kind == u"yes" || kind == u"no" || kind == u"custom", "BitBtn::setKind",
               "kind must be yes, no or custom");
    kind_ = kind;
    setIcon(kind == u"yes" ? Glyphs::yes() : kind == u"no" ? Glyphs::no() : QIcon());
}
