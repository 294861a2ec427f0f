#pragma once

#include "Exception.h"

#include <cstdint>

// Failures of the control container: creating, loading and activating the preview control.
class EOleError : public rt::Exception {
public:
    using rt::Exception::Exception;
    const char* kindName() const noexcept override { return "EOleError"; }
};

// A failure with an error code; its message is the code's text, or "OLE error %.8X" (eight
// upper-case hex digits) for a code without one.
class EOleSysError final : public EOleError {
public:
    static constexpr std::uint32_t classNotRegistered = 0x80040154; // "Class not registered"
    static constexpr std::uint32_t errorInModule = 0x800401F9;      // "Error in the DLL"
    static constexpr std::uint32_t noInterface = 0x80004002; // "No such interface supported"

    explicit EOleSysError(std::uint32_t code);
    const char* kindName() const noexcept override { return "EOleSysError"; }
    std::uint32_t errorCode() const noexcept { return code_; }

    static std::u16string textFor(std::uint32_t code);

private:
    std::uint32_t code_;
};
