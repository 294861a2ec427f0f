#pragma once

#include <exception>
#include <string>

namespace rt {

// Base of every failure the program raises. A failure has a kind (its class name, which the
// start-up failure box shows), a message in UTF-16, and the code address it was raised from.
// Failures are raised with `throw` and never caught by a handler; the event binding of the
// window layer catches and shows them.
class Exception : public std::exception {
public:
    explicit Exception(std::u16string message);
    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;
    ~Exception() override;

    virtual const char* kindName() const noexcept { return "Exception"; }
    const std::u16string& message() const noexcept { return message_; }
    // The message in UTF-8.
    const char* what() const noexcept override { return utf8_.c_str(); }
    // A code address inside the function that constructed the failure.
    const void* raisedAt() const noexcept { return raisedAt_; }

private:
    std::u16string message_;
    std::string utf8_;
    const void* raisedAt_;
};

// Integer text that is no valid integer: "'%s' is not a valid integer value".
class EConvertError : public Exception {
public:
    using Exception::Exception;
    const char* kindName() const noexcept override { return "EConvertError"; }
};

// Real quotient with divisor 0 and dividend not 0: "Floating point division by zero".
class EZeroDivide : public Exception {
public:
    using Exception::Exception;
    const char* kindName() const noexcept override { return "EZeroDivide"; }
};

// Real quotient 0 / 0: "Invalid floating point operation".
class EInvalidOp : public Exception {
public:
    using Exception::Exception;
    const char* kindName() const noexcept override { return "EInvalidOp"; }
};

} // namespace rt
