#include "Exception.h"

namespace rt {

#if defined(_MSC_VER)
extern "C" void* _ReturnAddress();
#pragma intrinsic(_ReturnAddress)
#define RT_RETURN_ADDRESS() _ReturnAddress()
#define RT_NOINLINE __declspec(noinline)
#else
#define RT_RETURN_ADDRESS() __builtin_return_address(0)
#define RT_NOINLINE __attribute__((noinline))
#endif

RT_NOINLINE Exception::Exception(std::u16string message)
    : message_(std::move(message)), utf8_(toUtf8(message_)), raisedAt_(RT_RETURN_ADDRESS()) {}

Exception::~Exception() = default;

std::string toUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string fromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        int extra = b < 0x80           ? 0
                    : (b >> 5) == 0x6  ? 1
                    : (b >> 4) == 0xE  ? 2
                    : (b >> 3) == 0x1E ? 3
                                       : -1;
        char32_t c = extra == 0   ? b
                     : extra == 1 ? (b & 0x1F)
                     : extra == 2 ? (b & 0x0F)
                                  : (b & 0x07);
        bool ok = extra >= 0;
        if (ok) {
            for (int k = 1; k <= extra; ++k) {
                if (i + k >= text.size()) {
                    ok = false;
                    break;
                }
                const auto t = static_cast<unsigned char>(text[i + k]);
                if ((t & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                c = (c << 6) | (t & 0x3F);
            }
        }
        // Reject overlong forms, surrogates and values past U+10FFFF.
        static constexpr char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (ok && (c < minimum[static_cast<std::size_t>(extra)] || (c >= 0xD800 && c <= 0xDFFF) ||
                   c > 0x10FFFF)) {
            ok = false;
        }
        if (!ok) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

} // namespace rt
