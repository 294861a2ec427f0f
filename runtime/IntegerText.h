#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

// Integer text: the whole text of an edit field -> 32-bit signed integer.
//
// The text is read one UTF-16 unit at a time, and only the single-byte characters named here
// count: a full-width digit, sign or space, a tab or any other character is simply invalid.
//  1. Leading spaces (U+0020 only) are skipped.
//  2. At most one sign, "-" or "+", directly followed by the number.
//  3. "$", "x" or "X", or "0" directly followed by "x" or "X", starts a hexadecimal number of at
//     least one digit 0-9, A-F, a-f; otherwise a decimal number of at least one digit 0-9.
//  4. The number runs to the end of the text; leading zeros are allowed.
//  5. Decimal: the magnitude, gathered unsigned, is at most 2147483647 with no sign or "+" and
//     at most 2147483648 with "-". Before each further digit it must not exceed 214748364.
//  6. Hexadecimal: at most eight significant digits (before each further digit the value must
//     not exceed 0x0FFFFFFF, so leading zeros do not count), taken as a 32-bit two's-complement
//     pattern and negated, wrapping, when the text carries "-".
// Any other text fails with EConvertError "'<text>' is not a valid integer value", the text
// exactly as given: untrimmed, unshortened, whatever it holds.
//
//   "0"            -> 0
//   "123"          -> 123
//   "   -42"       -> -42
//   "+0007"        -> 7
//   "2147483647"   -> 2147483647
//   "-2147483648"  -> -2147483648
//   "$FF"          -> 255
//   "x1f"          -> 31
//   "0X7fffFFFF"   -> 2147483647
//   "-$10"         -> -16
//   "$FFFFFFFF"    -> -1
//   "-$FFFFFFFF"   -> 1
//   "$80000000"    -> -2147483648
//   "-$80000000"   -> -2147483648
//   "-$80000001"   -> 2147483647
//   "$0FFFFFFFF"   -> -1
//   "2147483648"   -> EConvertError "'2147483648' is not a valid integer value"
//   "-2147483649"  -> EConvertError "'-2147483649' is not a valid integer value"
//   "$100000000"   -> EConvertError "'$100000000' is not a valid integer value"
//   ""             -> EConvertError "'' is not a valid integer value"
//   "  "           -> EConvertError "'  ' is not a valid integer value"
//   "-"            -> EConvertError "'-' is not a valid integer value"
//   "$"            -> EConvertError "'$' is not a valid integer value"
//   "0x"           -> EConvertError "'0x' is not a valid integer value"
//   "7 "           -> EConvertError "'7 ' is not a valid integer value"
//   "+-7"          -> EConvertError "'+-7' is not a valid integer value"
//   "- 7"          -> EConvertError "'- 7' is not a valid integer value"
//   "\t7"          -> EConvertError "'\t7' is not a valid integer value"
//   "１"           -> EConvertError "'１' is not a valid integer value"  (U+FF11)
std::int32_t parseInteger(std::u16string_view text);

// The same reading without the failure: no value for an invalid text.
std::optional<std::int32_t> tryParseInteger(std::u16string_view text) noexcept;

// Integer output: decimal digits, "-" in front of a negative number, nothing else.
//   0           -> "0"
//   7           -> "7"
//   -7          -> "-7"
//   2147483647  -> "2147483647"
//   -2147483648 -> "-2147483648"
std::u16string formatInteger(std::int32_t value);

} // namespace rt
