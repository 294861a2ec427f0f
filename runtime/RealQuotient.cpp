/*
 * Divides two 32-bit integers in extended precision, throwing on a zero divisor before the
 * division can yield infinity or NaN.
 */
#include "RealQuotient.h"

#include "Exception.h"

namespace rt {

Extended realQuotient(std::int32_t dividend, std::int32_t divisor) {
    if (divisor == 0) {
        if (dividend == 0) {
            throw EInvalidOp(u"Invalid floating point operation");
        }
        throw EZeroDivide(u"Floating point division by zero");
    }
    return Extended::fromInt32(dividend) / Extended::fromInt32(divisor);
}

} // namespace rt
