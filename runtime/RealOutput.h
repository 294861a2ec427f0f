#pragma once

#include "Extended.h"

#include <string>

namespace rt {

// Real output: extended value -> text in the general format with 15 significant digits.
//
// 1. Zero of either sign is "0".
// 2. The magnitude becomes an 18-digit integer D and an exponent P with magnitude ~ 0.D * 10^P:
//    P = floor(e * 19728 / 65536) + 1 from e = floor(log2 |value|) (19728 / 65536 ~ log10 2,
//    a little below it); D is the magnitude scaled by 10^(18 - P) (Extended::scaledByPowerOfTen,
//    every factor rounded), rounded to an integer, ties to even. When D has reached 10^18, D is
//    divided by 10 once and rounded to an integer again, ties to even, and P is raised by one.
//    Far from 1 the estimate can also be one too large, which would leave D below 10^17 and a
//    first digit 0 (2^-681 would print "0.99671949510976E-205"): then P is lowered by one and
//    the magnitude scaled again, so the first digit is never 0.
// 3. The 16th digit of D alone rounds it to 15 digits: 5 or more raises the first 15 digits by
//    one in the last place, a carry out of the first digit leaving "1" and raising P. Trailing
//    zeros are dropped. A value exactly halfway rounds away from zero, and the two roundings can
//    differ from a single correct rounding of the value.
// 4. Fixed notation when -3 <= P <= 15: for P >= 1 the first P digits, padded with "0", then the
//    separator and the other digits if any; for P <= 0 "0", the separator, -P zeros and the
//    digits. Scientific notation otherwise: the first digit, the separator and the other digits
//    if any, "E", "-" when P - 1 is negative (never "+"), then |P - 1| without leading zeros.
//    A negative value gets "-" in front; there is no group separator.
// Every finite pattern is taken for its mathematical value (denormals, pseudo-denormals and
// unnormals alike). Infinity and NaN never come from a quotient; they print "INF", "-INF" and
// "NAN" (any sign).
//
//   -36945 / -44222          -> "0.835443896702999"
//   90113 / 30082            -> "2.99557875141281"   (a correct rounding gives ...280)
//   1 / 4194304 (2^-22)      -> "2.38418579101563E-7" (exactly halfway)
//   1 / 2147483647           -> "4.6566128752458E-10"
//   1 / 2147483648 (2^-31)   -> "4.65661287307739E-10"
//   -2147483648 / -1         -> "2147483648"
//   10 / 4                   -> "2.5"
//   1 / 3                    -> "0.333333333333333"
//   -7 / 2                   -> "-3.5"
//   12 / 2                   -> "6"
//   1 / 2                    -> "0.5"
//   1 / 10000                -> "0.0001"
//   1 / 100000               -> "1E-5"
//   10^15                    -> "1E15"
//   10^15 - 1                -> "999999999999999"
//   1234567890123455         -> "1.23456789012346E15"
//   9999999999999995         -> "1E16"
//   12345678901234549950     -> "1.23456789012346E19" (D / 10 = ...499.5 rounds to even ...500)
//   2^-681                   -> "9.96719495109757E-206"
//   -0                       -> "0"
//   0000 0000000000000001    -> "3.64519953188247E-4951" (smallest denormal)
//   7FFE FFFFFFFFFFFFFFFF    -> "1.18973149535723E4932" (largest finite)
//   7FFF 8000000000000000    -> "INF"
//   2.5 with separator ','   -> "2,5"
std::u16string formatReal(const Extended& value, char16_t decimalSeparator);

// With the process-wide decimal separator.
std::u16string formatReal(const Extended& value);

// The process-wide decimal separator, '.' until set. The window layer sets it from the locale.
void setDecimalSeparator(char16_t separator) noexcept;
char16_t decimalSeparator() noexcept;

} // namespace rt
