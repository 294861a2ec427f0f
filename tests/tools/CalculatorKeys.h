#pragma once

#include "ToolTest.h"
#include "Unit5.h"

#include <QRegularExpression>

namespace tooltest {

// Presses a key sequence on the calculator, as in "12 + 3 = =": a run of digits presses each
// digit key in turn, "+", "-", "*", "/", "=" and "C" press those keys, and "[text]" types the
// text into the display from the keyboard. False when a key is not on the calculator.
inline bool press(const QString& sequence) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    for (const QString& token : sequence.split(u' ', Qt::SkipEmptyParts)) {
        if (token.startsWith(u'[') && token.endsWith(u']')) {
            type(edit(Form5, "Edit1"), token.mid(1, token.size() - 2));
        } else if (digits.match(token).hasMatch()) {
            for (QChar digit : token) {
                if (!click(Form5, QString(digit))) {
                    return false;
                }
            }
        } else if (!click(Form5, token)) {
            return false;
        }
    }
    return true;
}

} // namespace tooltest
