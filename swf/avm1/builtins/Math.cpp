// Math: the constants and functions of ActionScript's Math object.
//   Math.max(1, 2) -> 2, Math.max(1) -> NaN, Math.max() -> -Infinity (only two arguments count)
//   Math.round(-2.5) -> -2 (floor of x + 0.5), Math.round(2.5) -> 3
//   Math.abs("x") -> NaN; Math.abs() -> NaN in every version (a missing argument is not
//   undefined), Math.abs(undefined) -> 0 before SWF 7 (undefined converts so)
// The first two arguments are converted, in order, also where a function uses one (their
// valueOf runs); later ones are not touched.
#include "Builtins.h"

#include "../Vm.h"

#include <cmath>
#include <limits>
#include <vector>

namespace swf::avm1 {

namespace {

// The first two arguments as numbers, NaN for the missing ones up to `count`.
std::vector<double> nums(Call& c, std::size_t count) {
    std::vector<double> out;
    for (std::size_t i = 0; i < c.args.size() && i < 2; ++i) {
        out.push_back(c.vm.toNumber(c.args[i]));
    }
    if (out.size() < count) {
        out.resize(count, NAN);
    }
    return out;
}

template <double (*F)(double)> Value unary(Call& c) {
    return F(nums(c, 1)[0]);
}

double round(double x) {
    return std::floor(x + 0.5);
}

// Math.max and Math.min look at their first two arguments: none gives the identity of the
// operation, one gives NaN, and NaN in either gives NaN.
template <bool Max> Value extreme(Call& c) {
    if (c.args.empty()) {
        return Max ? -INFINITY : INFINITY;
    }
    const std::vector<double> n = nums(c, 2);
    if (c.args.size() < 2) {
        return NAN;
    }
    const double a = n[0];
    const double b = n[1];
    if (std::isnan(a) || std::isnan(b)) {
        return NAN;
    }
    return Max ? (a > b ? a : b) : (a < b ? a : b);
}

Value atan2(Call& c) {
    const std::vector<double> n = nums(c, 2);
    return std::atan2(n[0], n[1]);
}

Value pow(Call& c) {
    const std::vector<double> n = nums(c, 2);
    // An infinite base raised to a finite fractional power has no defined
    // sign, so the player answers NaN rather than an infinity or zero.
    if (std::isinf(n[0]) && std::isfinite(n[1]) && n[1] != std::trunc(n[1]))
        return std::numeric_limits<double>::quiet_NaN();
    return std::pow(n[0], n[1]);
}

Value random(Call& c) {
    nums(c, 0);
    return c.vm.random();
}

} // namespace

void registerMath(Vm& vm, Object* global) {
    Object* math = vm.newObject();
    vm.constant(global, "Math", math, DontEnum);
    vm.constant(math, "E", M_E);
    vm.constant(math, "LN10", M_LN10);
    vm.constant(math, "LN2", M_LN2);
    vm.constant(math, "LOG10E", M_LOG10E);
    vm.constant(math, "LOG2E", M_LOG2E);
    vm.constant(math, "PI", M_PI);
    vm.constant(math, "SQRT1_2", M_SQRT1_2);
    vm.constant(math, "SQRT2", M_SQRT2);
    vm.method(math, "abs", unary<std::fabs>);
    vm.method(math, "acos", unary<std::acos>);
    vm.method(math, "asin", unary<std::asin>);
    vm.method(math, "atan", unary<std::atan>);
    vm.method(math, "atan2", atan2);
    vm.method(math, "ceil", unary<std::ceil>);
    vm.method(math, "cos", unary<std::cos>);
    vm.method(math, "exp", unary<std::exp>);
    vm.method(math, "floor", unary<std::floor>);
    vm.method(math, "log", unary<std::log>);
    vm.method(math, "max", extreme<true>);
    vm.method(math, "min", extreme<false>);
    vm.method(math, "pow", pow);
    vm.method(math, "random", random);
    vm.method(math, "round", unary<round>);
    vm.method(math, "sin", unary<std::sin>);
    vm.method(math, "sqrt", unary<std::sqrt>);
    vm.method(math, "tan", unary<std::tan>);
    // Math is one of the player's single objects: everything it holds is constant.
    makeConstant(math);
}

} // namespace swf::avm1
