#pragma once
// Whether two doubles are "the same", in the two senses the tests use:
//
//   same_bits    the same 64-bit pattern: 0 differs from -0, and a NaN equals only
//                a NaN of the same sign and payload.  For results that must be
//                reproduced exactly by the same code on the same machine (a module
//                against its driver called directly, an argument left unchanged).
//   same_double  the same bit pattern, or both NaN of any sign and payload: 0 still
//                differs from -0.  For values that passed through text or another
//                runtime, which keep a NaN but not its payload (call scripts, the
//                command-line fitter's output, parsed numbers).
//
// No GoogleTest here: the test hosts (Linux and Windows) and the fuzz targets use it
// too.  A GoogleTest test writes EXPECT_TRUE(same_double(got, want)) << got_want(got, want).

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace kolvar_test {

inline std::uint64_t bits_of(double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

inline bool same_bits(double a, double b) { return bits_of(a) == bits_of(b); }

inline bool same_double(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || same_bits(a, b);
}

// "got %a, want %a": both values with every bit visible.
inline std::string got_want(double got, double want) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "got %a, want %a", got, want);
    return buf;
}

}  // namespace kolvar_test
