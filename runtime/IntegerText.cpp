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

} // namespace

std::optional<std::int32_t> tryParseInteger(std::u16string_view text) noexcept {
    const char16_t* p = text.data();
    const char16_t* const end = p + text.size();
    while (p != end && *p == u' ') {
        ++p;
    }
    bool negative = false;
    if (p != end && (*p == u'-' || *p == u'+')) {
        negative = *p == u'-';
        ++p;
    }
    if (p == end) {
        return std::nullopt;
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
        return std::nullopt;
    }
    std::uint32_t value = 0;
    if (hexadecimal) {
        // Invariant: value holds the digits so far and fits 28 bits before each shift.
        for (; p != end; ++p) {
            const int digit = hexDigitValue(*p);
            if (digit < 0 || value > 0x0FFFFFFFu) {
                return std::nullopt;
            }
            value = value << 4 | static_cast<std::uint32_t>(digit);
        }
    } else {
        // Invariant: value <= 214748364 before each step, so value * 10 + 9 <= 2147483649 fits.
        for (; p != end; ++p) {
            const char16_t c = *p;
            if (c < u'0' || c > u'9' || value > 214748364u) {
                return std::nullopt;
            }
            value = value * 10 + static_cast<std::uint32_t>(c - u'0');
        }
        if (value > (negative ? 0x80000000u : 0x7FFFFFFFu)) {
            return std::nullopt;
        }
    }
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

std::int32_t parseInteger(std::u16string_view text) {
    if (const std::optional<std::int32_t> value = tryParseInteger(text)) {
        return *value;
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
