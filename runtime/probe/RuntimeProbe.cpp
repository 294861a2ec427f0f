// runtime-probe: answers conversion requests on standard input, one line each, so that the
// runtime can be checked against independent references.
//
//   int TEXT      integer text of TEXT (everything after the space that follows "int"), then
//                 integer output
//   add A B       wrapping sum, difference, product of two decimal int32 values
//   sub A B
//   mul A B
//   div A B       real quotient, then real output with the separator "."
//   out HEX       real output of an 80-bit pattern: 20 hexadecimal digits, sign and exponent
//                 first
//
// Each request gets one line: the result, "ERROR: " and the failure message, or
// "ERROR: bad request" for a line that is none of the above (unknown command, wrong number of
// fields, A or B not a plain decimal int32, HEX not 20 hexadecimal digits, a bad escape or
// invalid UTF-8 in TEXT). Fields are separated by single spaces. A line ends at LF; a CR right
// before the LF is dropped.
//
// TEXT and every output are escaped so that a line stays a line: "\\", "\t", "\n", "\r",
// "\xHH" for the other characters below U+0020 and for U+007F, "\uXXXX" for other characters
// outside ASCII in the BMP (lone surrogates included), "\UXXXXXXXX" beyond it (upper-case hex).
// TEXT may also hold raw UTF-8, and its "\xHH" may name any character up to U+00FF.
//   int \x20\x207          -> 7
//   int 7\t                -> ERROR: '7\t' is not a valid integer value
//   int \uFF11             -> ERROR: '\uFF11' is not a valid integer value
//   add 2147483647 1       -> -2147483648
//   div 1 0                -> ERROR: Floating point division by zero
//   out 3FFF8000000000000000 -> 1
//   frob                   -> ERROR: bad request

#include "Exception.h"
#include "Extended.h"
#include "Int32Arithmetic.h"
#include "IntegerText.h"
#include "RealOutput.h"
#include "RealQuotient.h"
#include "Utf.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view badRequest = "ERROR: bad request";

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The value of exactly `count` hexadecimal digits at text[at], if there are.
std::optional<std::uint64_t> hexField(std::string_view text, std::size_t at, std::size_t count) {
    if (text.size() - at < count) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int digit = hexValue(text[at + i]);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value << 4 | static_cast<std::uint64_t>(digit);
    }
    return value;
}

// Decodes escaped TEXT with raw UTF-8 between the escapes; no value when malformed.
std::optional<std::u16string> unescape(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == '\\') {
            if (i + 1 >= text.size()) {
                return std::nullopt;
            }
            const char kind = text[i + 1];
            i += 2;
            std::size_t digits = 0;
            switch (kind) {
            case '\\':
                out += u'\\';
                continue;
            case 't':
                out += u'\t';
                continue;
            case 'n':
                out += u'\n';
                continue;
            case 'r':
                out += u'\r';
                continue;
            case 'x':
                digits = 2;
                break;
            case 'u':
                digits = 4;
                break;
            case 'U':
                digits = 8;
                break;
            default:
                return std::nullopt;
            }
            const std::optional<std::uint64_t> value = hexField(text, i, digits);
            if (!value || *value > 0x10FFFF) {
                return std::nullopt;
            }
            rt::appendUtf16(out, static_cast<char32_t>(*value));
            i += digits;
            continue;
        }
        // Raw UTF-8: shortest form only, no surrogates, nothing past U+10FFFF.
        const std::optional<char32_t> c = rt::nextUtf8(text, i);
        if (!c) {
            return std::nullopt;
        }
        rt::appendUtf16(out, *c);
    }
    return out;
}

void appendHex(std::string& out, std::uint32_t value, int digits) {
    static constexpr char hex[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out += hex[(value >> shift) & 0xF];
    }
}

void appendEscaped(std::string& out, std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const char32_t c = rt::nextCodePoint(text, i);
        if (c == u'\\') {
            out += "\\\\";
        } else if (c == u'\t') {
            out += "\\t";
        } else if (c == u'\n') {
            out += "\\n";
        } else if (c == u'\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            appendHex(out, c, 2);
        } else if (c < 0x7F) {
            out += static_cast<char>(c);
        } else if (c >= 0x10000) {
            out += "\\U";
            appendHex(out, c, 8);
        } else {
            out += "\\u";
            appendHex(out, c, 4);
        }
    }
}

// A plain decimal int32: optional "-", then digits, nothing else.
std::optional<std::int32_t> decimalField(std::string_view field) {
    if (field.empty() || field[0] == '+') {
        return std::nullopt;
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size()) {
        return std::nullopt;
    }
    return value;
}

void answerOperation(std::string& out, std::string_view command, std::string_view arguments) {
    const std::size_t space = arguments.find(' ');
    if (space == std::string_view::npos) {
        out += badRequest;
        return;
    }
    const std::optional<std::int32_t> a = decimalField(arguments.substr(0, space));
    const std::optional<std::int32_t> b = decimalField(arguments.substr(space + 1));
    if (!a || !b) {
        out += badRequest;
        return;
    }
    std::u16string result;
    if (command == "add") {
        result = rt::formatInteger(rt::wrappingAdd(*a, *b));
    } else if (command == "sub") {
        result = rt::formatInteger(rt::wrappingSub(*a, *b));
    } else if (command == "mul") {
        result = rt::formatInteger(rt::wrappingMul(*a, *b));
    } else {
        try {
            result = rt::formatReal(rt::realQuotient(*a, *b), u'.');
        } catch (const rt::Exception& failure) {
            out += "ERROR: ";
            appendEscaped(out, failure.message());
            return;
        }
    }
    appendEscaped(out, result);
}

void answer(std::string& out, std::string_view line) {
    const std::size_t space = line.find(' ');
    const std::string_view command = line.substr(0, space);
    const std::string_view rest =
        space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    if (space == std::string_view::npos) {
        out += badRequest;
    } else if (command == "int") {
        const std::optional<std::u16string> text = unescape(rest);
        if (!text) {
            out += badRequest;
            return;
        }
        try {
            appendEscaped(out, rt::formatInteger(rt::parseInteger(*text)));
        } catch (const rt::Exception& failure) {
            out += "ERROR: ";
            appendEscaped(out, failure.message());
        }
    } else if (command == "add" || command == "sub" || command == "mul" || command == "div") {
        answerOperation(out, command, rest);
    } else if (command == "out") {
        const std::optional<std::uint64_t> signExponent = hexField(rest, 0, 4);
        const std::optional<std::uint64_t> significand = hexField(rest, 4, 16);
        if (rest.size() != 20 || !signExponent || !significand) {
            out += badRequest;
            return;
        }
        const rt::Extended value =
            rt::Extended::fromBits(static_cast<std::uint16_t>(*signExponent), *significand);
        appendEscaped(out, rt::formatReal(value, u'.'));
    } else {
        out += badRequest;
    }
}

} // namespace

int main() {
    constexpr std::size_t chunk = 1 << 16;
    std::string input;
    std::string output;
    output.reserve(2 * chunk);
    char buffer[chunk];
    std::size_t start = 0;
    bool atEnd = false;
    while (!atEnd) {
        const std::size_t got = std::fread(buffer, 1, chunk, stdin);
        atEnd = got < chunk;
        input.append(buffer, got);
        for (;;) {
            std::size_t newline = input.find('\n', start);
            if (newline == std::string::npos) {
                if (!atEnd || start == input.size()) {
                    break;
                }
                newline = input.size(); // a last line without LF
            }
            std::string_view line(input.data() + start, newline - start);
            if (!line.empty() && line.back() == '\r' && newline < input.size()) {
                line.remove_suffix(1);
            }
            answer(output, line);
            output += '\n';
            start = newline + 1;
            if (start > input.size()) {
                break;
            }
        }
        input.erase(0, start < input.size() ? start : input.size());
        start = 0;
        if (output.size() >= chunk) {
            std::fwrite(output.data(), 1, output.size(), stdout);
            output.clear();
        }
    }
    std::fwrite(output.data(), 1, output.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
