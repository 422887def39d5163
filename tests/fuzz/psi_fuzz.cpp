// Fuzz target for psi: any double.  Poles, arguments out of range and NaN must give
// their documented values, every other argument a finite value (or +inf at +inf),
// and wherever x + 1 is exact the recurrence psi(x + 1) = psi(x) + 1/x must hold.
//
// Input: 8 bytes, the bit pattern of the argument.  Ten or more bytes instead build
// the argument as k * 2^-e (k a 16-bit integer, e < 64) moved by a signed number of
// units in the last place, which reaches negative integers, half-integers and their
// neighbours far more often than random bit patterns do.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "numerics/psi.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

using kolvar_fuzz::require;

constexpr double xinf = 1.79e308;    // the error value's magnitude
constexpr double xmin1 = 2.23e-308;  // smallest accepted |x|
constexpr double xmax1 = 4.5e15;     // x <= -xmax1 is rejected
constexpr double eps = 0x1p-52;

double argument(kolvar_fuzz::Bytes& in, std::size_t size) {
    if (size < 10) return in.raw_double();
    const int k = in.int16();
    const int e = in.byte() % 64;
    const int steps = static_cast<std::int8_t>(in.byte());
    double x = std::ldexp(static_cast<double>(k), -e);
    const double towards = steps < 0 ? -INFINITY : INFINITY;
    for (int i = 0; i < (steps < 0 ? -steps : steps); ++i) x = std::nextafter(x, towards);
    return x;
}

double psi(double x) { return kolvar_numerics::psi(&x); }

bool is_error_value(double v) { return v == xinf || v == -xinf; }

void check(double x) {
    const double v = psi(x);

    if (std::isnan(x)) {
        require(std::isnan(v), "psi(NaN) is not NaN", v, x);
        return;
    }
    if (x == 0 || x <= -xmax1 || (x < 0 && -x < xmin1)) {
        require(v == xinf, "psi at 0, x <= -4.5e15 or -2.23e-308 < x < 0 is not +1.79e308", v, x);
        return;
    }
    if (x > 0 && x < xmin1) {
        require(v == -xinf, "psi at 0 < x < 2.23e-308 is not -1.79e308", v, x);
        return;
    }
    if (x < 0 && x == std::trunc(x)) {
        require(v == xinf, "psi at a negative integer is not +1.79e308", v, x);
        return;
    }
    if (x == INFINITY) {
        require(v == INFINITY, "psi(+inf) is not +inf", v, x);
        return;
    }
    require(std::isfinite(v) && !is_error_value(v),
            "psi at an ordinary argument is not finite or is the error value", v, x);

    // psi(x + 1) = psi(x) + 1/x, to within a few units of the largest term; for a
    // negative x also of ln(1 - x), which the reflection adds and takes away again.
    const double x1 = x + 1;
    if (x1 - 1 != x || x1 >= xmax1) return;  // x + 1 rounded
    const double v1 = psi(x1);
    if (is_error_value(v1)) return;
    const double r = 1 / x;
    double scale = std::fmax(std::fmax(std::fabs(v), std::fabs(v1)), std::fabs(r));
    if (x < 0) scale = std::fmax(scale, std::log1p(-x));
    const double residual = std::fabs(v1 - (v + r));
    require(residual <= 64 * eps * scale, "psi(x + 1) - psi(x) differs from 1/x", residual, x);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kolvar_fuzz::Bytes in(data, size);
    check(argument(in, size));
    return 0;
}
