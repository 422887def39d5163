#pragma once
// Distance between two doubles in units in the last place, for the bounds of the
// call scripts' element expectations and of the comparison of two hosts' outputs.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "tests/support/same_double.hpp"

namespace test_host {

// On the line of doubles ordered by value with -0 and +0 one step apart.  A NaN is
// at distance 0 from any NaN (printed text keeps no payload) and infinitely far from
// every number.
inline double ulp_distance(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return kolvar_test::same_double(a, b) ? 0 : INFINITY;
    auto ordered = [](double v) {
        std::int64_t i;
        std::memcpy(&i, &v, sizeof i);
        // Negative doubles count down from -1 for -0, so -0 and +0 are neighbours.
        return i < 0 ? -(i & INT64_MAX) - 1 : i;
    };
    const std::int64_t ia = ordered(a), ib = ordered(b);
    const std::uint64_t ua = static_cast<std::uint64_t>(ia), ub = static_cast<std::uint64_t>(ib);
    return static_cast<double>(ia > ib ? ua - ub : ub - ua);
}

}  // namespace test_host
