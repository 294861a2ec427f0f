/*
 * Turns an error code into the message its exception carries, from a small table or, failing that,
 * by formatting the number.
 */
#include "OleError.h"

#include "Utf.h"

#include <array>
#include <cstdio>
#include <utility>

std::u16string EOleSysError::textFor(std::uint32_t code) {
    static constexpr std::array<std::pair<std::uint32_t, const char16_t*>, 5> texts{{
        {classNotRegistered, u"Class not registered"},
        {errorInModule, u"Error in the DLL"},
        {noInterface, u"No such interface supported"},
        {0x80004005, u"Unspecified error"},
        {0x8000FFFF, u"Catastrophic failure"},
    }};
    for (const auto& [known, text] : texts) {
        if (known == code) {
            return text;
        }
    }
    // Ten characters of prefix, eight digits and the terminator need 19 bytes; code 5 gives "OLE
    // error 00000005".
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "OLE error %.8X", static_cast<unsigned>(code));
    return rt::fromUtf8(buffer);
}

EOleSysError::EOleSysError(std::uint32_t code) : EOleError(textFor(code)), code_(code) {}
