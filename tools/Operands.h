#pragma once

#include "IntegerText.h"
#include "Text.h"

#include <QString>

#include <cstdint>

// The two integers an operation takes, converted from the texts that hold them.
struct Operands {
    std::int32_t first;
    std::int32_t second;
};

// Converts `first`, then `second`: when both are bad, the failure names `first`. Throws the
// runtime's conversion failure, so a failing operation writes nothing.
inline Operands parseOperands(const QString& first, const QString& second) {
    const std::int32_t a = rt::parseInteger(toRuntime(first));
    const std::int32_t b = rt::parseInteger(toRuntime(second));
    return {a, b};
}
