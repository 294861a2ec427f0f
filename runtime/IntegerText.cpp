#include "IntegerText.h"

#include "Exception.h"

namespace rt {

namespace {

int hexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    return -1;
}

// The reading itself. It reports through a bool and an out-parameter: a returned std::optional
// would go through memory, a store-to-load stall that costs more than the digits.
bool parse(std::u16string_view text, std::int32_t& result) noexcept {
    const char16_t* p = text.data();
    const char16_t* const end = p + text.size();
    while (p != end && *p == u' ') {
        ++p;
    }
    if (p == end) {
        return false;
    }
    // Without a branch: the sign is as likely one way as the other.
    const bool negative = *p == u'-';
    p += negative || *p == u'+' ? 1 : 0;
    if (p == end) {
        return false;
    }
    bool hexadecimal = false;
    if (*p == u'$' || *p == u'x' || *p == u'X') {
        hexadecimal = true;
        ++p;
    } else if (*p == u'0' && end - p >= 2 && (p[1] == u'x' || p[1] == u'X')) {
        hexadecimal = true;
        p += 2;
    }
    if (p == end) {
        return false;
    }
    std::uint32_t magnitude = 0;
    if (hexadecimal) {
        // Invariant: magnitude holds the digits so far and fits 28 bits before each shift.
        for (; p != end; ++p) {
            const int digit = hexDigitValue(*p);
            if (digit < 0 || magnitude > 0x0FFFFFFFu) {
                return false;
            }
            magnitude = magnitude << 4 | static_cast<std::uint32_t>(digit);
        }
    } else {
        // The test "at most 214748364 before each further digit" followed by the range check
        // is the range check alone on a number of at most ten significant digits: any text it
        // stops is at least 2147483650. Ten digits stay below 10^10 < 2^64, and past ten the
        // 64-bit value may wrap (defined for unsigned), since the text fails anyway.
        while (p != end && *p == u'0') {
            ++p;
        }
        const char16_t* const significant = p;
        std::uint64_t value = 0;
        for (; p != end; ++p) {
            const auto digit = static_cast<std::uint32_t>(*p) - u'0';
            if (digit > 9) {
                return false;
            }
            value = value * 10 + digit;
        }
        if (p - significant > 10 || value > (negative ? 0x80000000u : 0x7FFFFFFFu)) {
            return false;
        }
        magnitude = static_cast<std::uint32_t>(value);
    }
    result = static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
    return true;
}

} // namespace

std::optional<std::int32_t> tryParseInteger(std::u16string_view text) noexcept {
    std::int32_t value;
    if (parse(text, value)) {
        return value;
    }
    return std::nullopt;
}

std::int32_t parseInteger(std::u16string_view text) {
    std::int32_t value;
    if (parse(text, value)) {
        return value;
    }
    std::u16string message;
    message.reserve(text.size() + 32);
    message += u'\'';
    message += text;
    message += u"' is not a valid integer value";
    throw EConvertError(std::move(message));
}

std::u16string formatInteger(std::int32_t value) {
    char16_t buffer[11];
    char16_t* p = buffer + 11;
    std::uint32_t magnitude =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    do {
        *--p = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        *--p = u'-';
    }
    return std::u16string(p, buffer + 11);
}

} // namespace rt
