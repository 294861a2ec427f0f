/*
 * Gives each kind its glyph; the Enter and Esc roles are assigned separately, when
 * Form::finishLayout reads the kind.
 */
#include "BitBtn.h"

#include "Glyphs.h"

BitBtn::BitBtn(QWidget* parent) : Button(parent) {
    setIconSize(QSize(Glyphs::size, Glyphs::size));
}

void BitBtn::setKind(Kind kind) {
    kind_ = kind;
    switch (kind) {
    case Kind::Yes:
        setIcon(Glyphs::yes());
        break;
    case Kind::No:
        setIcon(Glyphs::no());
        break;
    case Kind::Custom:
        setIcon(QIcon());
        break;
    }
}
