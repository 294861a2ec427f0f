#include "Exception.h"

#include "Utf.h"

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

} // namespace rt
