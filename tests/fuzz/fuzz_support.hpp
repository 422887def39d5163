#pragma once
// Helpers shared by the fuzz targets: a reader that turns the fuzzer's bytes into
// values, and the check that stops the run on a broken property.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "estimator/drivers.hpp"

namespace kolvar_fuzz {

// The estimate when the objective is positive at no trial exponent, and the last
// trial exponent: every other R lies in (0, last_trial].
constexpr double cap = 20;
constexpr double last_trial = 16.09984471304164;

// Reads values from the input front to back; past the end every read gives zeros,
// so each input decodes to exactly one case.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : p_(data), left_(size) {}

    std::uint8_t byte() {
        if (left_ == 0) return 0;
        --left_;
        return *p_++;
    }
    // Any of the 2^64 bit patterns, NaNs, infinities and subnormals included.
    double raw_double() {
        std::uint64_t u = 0;
        for (int i = 0; i < 8; ++i) u |= std::uint64_t{byte()} << (8 * i);
        double v;
        std::memcpy(&v, &u, sizeof v);
        return v;
    }
    // A 16-bit signed integer.
    int int16() {
        const int lo = byte();
        const int hi = byte();
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
    }
    bool empty() const { return left_ == 0; }

private:
    const std::uint8_t* p_;
    std::size_t left_;
};

// Values that sit on the edges of the double format, for inputs that want them often.
inline double special_value(unsigned k) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // clang-format off
    constexpr double table[] = {
        0.0, -0.0, 1.0, -1.0, inf, -inf, std::numeric_limits<double>::quiet_NaN(),
        0x1p-1074,                              // smallest subnormal
        0x1p-1022,                              // smallest normal
        std::numeric_limits<double>::max(), 0x1p-537, 0x1p+512, 0.5, 2.0, 1e-300, 1e300,
    };
    // clang-format on
    return table[k % (sizeof table / sizeof table[0])];
}

// A moderate number: a 16-bit integer times 2^(lowest .. lowest + span - 1).
inline double moderate(Bytes& in, int lowest, int span) {
    const int k = in.int16();
    const int e = in.byte() % span + lowest;
    return std::ldexp(static_cast<double>(k), e);
}

// A tolerance: usual ones, zero, negative, NaN and infinite ones, or any bit pattern.
inline double tolerance(Bytes& in) {
    const unsigned k = in.byte();
    // clang-format off
    constexpr double table[] = {kolvar_estimator::default_tolerance, 0.0, 1e-3, 1.0, -1.0,
                                -1e-300, 0x1p-1074, 1e-10, 1e300, -0x1p-40};
    // clang-format on
    if (k < sizeof table / sizeof table[0]) return table[k];
    if (k < 200) return special_value(k);
    return in.raw_double();
}

// One sample or weight: mostly moderate numbers, so that fits have an interior
// optimum, with edge values of the format and arbitrary bit patterns mixed in.
inline double data_value(Bytes& in) {
    switch (in.byte() % 4) {
        case 0:
        case 1: return moderate(in, -40, 64);
        case 2: return special_value(in.byte());
        default: return in.raw_double();
    }
}

// A broken property: print it with the values in %a form and stop the run, so that
// libFuzzer saves the input as a crash artifact.
[[noreturn]] inline void fail(const char* what, double got, double arg) {
    std::fprintf(stderr, "FUZZ FINDING: %s (value %a = %.17g, argument %a = %.17g)\n", what, got,
                 got, arg, arg);
    std::abort();
}

inline void require(bool ok, const char* what, double got, double arg) {
    if (!ok) fail(what, got, arg);
}

}  // namespace kolvar_fuzz
