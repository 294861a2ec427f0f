/*
 * Converts text between UTF-16 and UTF-8, one code point at a time. Both directions loop over a
 * decoder that advances an index held by the caller. The UTF-16 decoder passes lone surrogates
 * through and leaves their replacement to toUtf8, whereas the UTF-8 decoder refuses bad bytes and
 * leaves fromUtf8 to step over them.
 */
#include "Utf.h"

#include <cassert>

namespace rt {

namespace {

bool isHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
bool isSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

} // namespace

char32_t nextCodePoint(std::u16string_view text, std::size_t& at) {
    assert(at < text.size() && "nextCodePoint past the end");
    const char32_t c = text[at++];
    // The bound is tested before the second unit is read, so a high surrogate at the end of the
    // text is returned alone.
    if (isHighSurrogate(c) && at < text.size() && isLowSurrogate(text[at])) {
        return 0x10000 + ((c - 0xD800) << 10) + (text[at++] - 0xDC00);
    }
    return c;
}

std::optional<char32_t> nextUtf8(std::string_view text, std::size_t& at) {
    assert(at < text.size() && "nextUtf8 past the end");
    const auto b = static_cast<unsigned char>(text[at]);
    const int extra = b < 0x80             ? 0
                      : (b & 0xE0) == 0xC0 ? 1
                      : (b & 0xF0) == 0xE0 ? 2
                      : (b & 0xF8) == 0xF0 ? 3
                                           : -1;
    // Refuses a stray continuation byte as well as a sequence cut off by the end of the text, so
    // the loop below stays in bounds.
    if (extra < 0 || text.size() - at <= static_cast<std::size_t>(extra)) {
        return std::nullopt;
    }
    // The mask keeps the payload of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // further bytes.
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto t = static_cast<unsigned char>(text[at + static_cast<std::size_t>(k)]);
        if ((t & 0xC0) != 0x80) {
            return std::nullopt;
        }
        c = c << 6 | (t & 0x3F);
    }
    // Smallest code point for each length: C0 80 decodes to 0, below 0x80, and is refused as
    // overlong.
    static constexpr char32_t shortest[] = {0, 0x80, 0x800, 0x10000};
    if (c < shortest[extra] || isSurrogate(c) || c > 0x10FFFF) {
        return std::nullopt;
    }
    at += static_cast<std::size_t>(extra) + 1;
    return c;
}

void appendUtf16(std::u16string& out, char32_t c) {
    assert(c <= 0x10FFFF && "appendUtf16 beyond U+10FFFF");
    if (c >= 0x10000) {
        // U+1F600 leaves 0xF600, whose upper bits 0x3D and lower ten bits 0x200 give D83D DE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
        out += static_cast<char16_t>(c);
    }
}

std::string toUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t c = nextCodePoint(text, i);
        // Pairs are already joined here, so only a lone surrogate matches, and UTF-8 has no valid
        // form for it.
        if (isSurrogate(c)) {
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
        if (const std::optional<char32_t> c = nextUtf8(text, i)) {
            appendUtf16(out, *c);
        } else {
            out += u'\uFFFD';
            // nextUtf8 left the index alone, so without this step the loop would not end. E2 82 41
            // gives two U+FFFD and then "A".
            ++i;
        }
    }
    return out;
}

} // namespace rt
