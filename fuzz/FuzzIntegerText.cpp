// Fuzzes integer text: the parser must never crash and must agree, value or exact message, with
// a second and deliberately plain reading of the rules written here with std::string and
// 64-bit arithmetic: trim, take the sign and prefix, check the digit set, drop leading zeros,
// count the digits, convert.
//
// Each input is read twice: as UTF-8 (so full-width and other characters beyond ASCII come in)
// and as UTF-16LE code units (lone surrogates and any unit at all).

#include "Exception.h"
#include "IntegerText.h"
#include "Utf.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

std::optional<std::int32_t> plainReading(std::u16string_view text) {
    std::string s;
    for (const char16_t c : text) {
        if (c > 0x7F) {
            return std::nullopt; // only single-byte characters can take part in a number
        }
        s += static_cast<char>(c);
    }
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) {
        return std::nullopt;
    }
    s.erase(0, first);
    bool negative = false;
    if (s[0] == '-' || s[0] == '+') {
        negative = s[0] == '-';
        s.erase(0, 1);
    }
    bool hexadecimal = true;
    if (s.starts_with("0x") || s.starts_with("0X")) {
        s.erase(0, 2);
    } else if (s.starts_with("$") || s.starts_with("x") || s.starts_with("X")) {
        s.erase(0, 1);
    } else {
        hexadecimal = false;
    }
    const char* digits = hexadecimal ? "0123456789abcdefABCDEF" : "0123456789";
    if (s.empty() || s.find_first_not_of(digits) != std::string::npos) {
        return std::nullopt;
    }
    const std::size_t significant = s.find_first_not_of('0');
    s.erase(0, significant == std::string::npos ? s.size() - 1 : significant);
    if (hexadecimal) {
        if (s.size() > 8) {
            return std::nullopt;
        }
        const auto pattern = static_cast<std::uint32_t>(std::stoul(s, nullptr, 16));
        return static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
    }
    if (s.size() > 10) {
        return std::nullopt;
    }
    const long long value = negative ? -std::stoll(s) : std::stoll(s);
    if (value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

[[noreturn]] void disagree(std::u16string_view text, const char* what) {
    std::fprintf(stderr, "integer text disagrees with the plain reading (%s) on:", what);
    for (const char16_t c : text) {
        std::fprintf(stderr, " %04X", static_cast<unsigned>(c));
    }
    std::fprintf(stderr, "\n");
    std::abort();
}

void check(std::u16string_view text) {
    const std::optional<std::int32_t> expected = plainReading(text);
    if (rt::tryParseInteger(text) != expected) {
        disagree(text, "tryParseInteger");
    }
    try {
        const std::int32_t value = rt::parseInteger(text);
        if (!expected || value != *expected) {
            disagree(text, "value");
        }
    } catch (const rt::EConvertError& failure) {
        if (expected) {
            disagree(text, "rejected");
        }
        const std::u16string message =
            u"'" + std::u16string(text) + u"' is not a valid integer value";
        if (failure.message() != message) {
            disagree(text, "message");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    check(rt::fromUtf8(bytes));
    std::u16string units;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        units += static_cast<char16_t>(data[i] | data[i + 1] << 8);
    }
    check(units);
    return 0;
}
