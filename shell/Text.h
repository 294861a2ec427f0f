#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

// The windows hold texts as QString, the runtime as UTF-16 std::u16string: both are the same
// UTF-16 code units, so crossing over copies the units and changes none.
inline std::u16string_view toRuntime(const QString& text) {
    return {QStringView(text).utf16(), static_cast<std::size_t>(text.size())};
}

inline QString fromRuntime(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}
