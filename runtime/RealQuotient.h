#pragma once

#include "Extended.h"

#include <cstdint>

namespace rt {

// Real quotient: both integers widened exactly to extended precision, then divided, the
// quotient rounded once to nearest, ties to even, at 64 bits (see Extended). Computed in
// integers, so no floating-point state is read or left behind.
// A zero divisor fails: EZeroDivide "Floating point division by zero" when the dividend is not
// 0, EInvalidOp "Invalid floating point operation" for 0 / 0.
//   10 / 4                  -> 4000 A000000000000000  (2.5)
//   1 / 3                   -> 3FFD AAAAAAAAAAAAAAAB
//   -36945 / -44222         -> 3FFE D5DFA6B5FB7033AF
//   -2147483648 / -1        -> 401E 8000000000000000  (2147483648, no wrap)
//   0 / -5                  -> 8000 0000000000000000  (-0)
//   1 / 0                   -> EZeroDivide "Floating point division by zero"
//   0 / 0                   -> EInvalidOp "Invalid floating point operation"
Extended realQuotient(std::int32_t dividend, std::int32_t divisor);

} // namespace rt
