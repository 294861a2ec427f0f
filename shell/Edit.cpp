/*
 * Lifts the line edit's default length limit of 32767 characters.
 */
#include "Edit.h"

#include <limits>

Edit::Edit(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(std::numeric_limits<int>::max());
}
