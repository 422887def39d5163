// Digamma function: error values, region boundaries and exactly known values, then
// accuracy against a 320-bit reference (psi_reference.py writes psi_reference.inc).
//
// Measured error, in ulps of max(|psi(x)|, scale) (see psi_reference.py for the scale):
//   negative x           3 ulps of max(|psi(1-x)|, |pi cot(pi x)|)
//   tiny |x| (< 5.8e-9)  1 ulp
//   (0, 1/2)             2 ulps
//   [1/2, 3]             4 ulps
//   near the root x0     0.25 ulp of 2^-10 (absolute 5.5e-20)
//   (3, 2.71e14)         1 ulp
//   >= 2.71e14           0 ulps (ln x, correctly rounded)

#include "numerics/psi.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan_ = std::numeric_limits<double>::quiet_NaN();
constexpr double dbl_min = std::numeric_limits<double>::min();
constexpr double denorm_min = std::numeric_limits<double>::denorm_min();
constexpr double dbl_max = std::numeric_limits<double>::max();
constexpr double error_value = 1.79e308;
constexpr double xmin1 = 2.23e-308;
constexpr double xsmall = 5.8e-9;
constexpr double x0_split = 187.0 / 128.0 + 0.0006946449683623413;  // nearest double to x0

double call_psi(double x) { return kolvar_numerics::psi(&x); }

// Distance between two doubles in units in the last place; NaN matches only NaN, a
// zero of the wrong sign is infinitely wrong.
double ulp_distance(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) ? 0.0 : inf;
    if ((a == 0.0 || b == 0.0) && std::signbit(a) != std::signbit(b)) return inf;
    // Doubles in order map to unsigned integers in order: negatives reversed below 2^63.
    const auto ordered = [](double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return (bits >> 63) != 0 ? ~bits : bits | 0x8000000000000000ULL;
    };
    const std::uint64_t ia = ordered(a), ib = ordered(b);
    return static_cast<double>(ia > ib ? ia - ib : ib - ia);
}

std::string hex(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", v);
    return buf;
}

struct Case {
    const char* region;
    double x;
    double expected;  // bit for bit, unless max_abs_error > 0
    double max_abs_error;
};

// Expected values are the error value, IEEE results, or values known exactly:
// psi(1) = -gamma, psi(-1/2) = psi(3/2) = 2 - gamma - 2 ln 2, ln(2.71e14).
constexpr Case edge_cases[] = {
    {"zero", 0.0, error_value, 0},
    {"zero", -0.0, error_value, 0},
    {"pole", -1.0, error_value, 0},
    {"pole", -2.0, error_value, 0},
    {"pole", -3.0, error_value, 0},
    {"pole", -1000.0, error_value, 0},
    {"pole", -1e15, error_value, 0},
    {"pole", -4499999999999999.0, error_value, 0},
    {"x <= -4.5e15", -4500000000000000.5, error_value, 0},
    {"x <= -4.5e15", -4.5e15, error_value, 0},
    {"x <= -4.5e15", -4503599627370497.0, error_value, 0},
    {"x <= -4.5e15", -1e300, error_value, 0},
    {"x <= -4.5e15", -dbl_max, error_value, 0},
    {"x <= -4.5e15", -inf, error_value, 0},
    {"0 < x < xmin1", std::nextafter(xmin1, 0.0), -error_value, 0},
    {"0 < x < xmin1", dbl_min, -error_value, 0},
    {"0 < x < xmin1", dbl_min / 2, -error_value, 0},
    {"0 < x < xmin1", denorm_min, -error_value, 0},
    {"-xmin1 < x < 0", -std::nextafter(xmin1, 0.0), error_value, 0},
    {"-xmin1 < x < 0", -dbl_min, error_value, 0},
    {"-xmin1 < x < 0", -denorm_min, error_value, 0},
    {"half-integer", -0.5, 0.03648997397857652, 0},
    {"half-integer", 1.5, 0.03648997397857652, 0},
    {"one", 1.0, -0.5772156649015329, 0},
    {"x = xlarge", 2.71e14, 33.23313993680825, 0},
    {"+inf", inf, inf, 0},
    {"NaN", nan_, nan_, 0},
    {"NaN", -nan_, nan_, 0},
    {"root x0", x0_split, 0.0, 1e-16},
};

struct ReferencePoint {
    const char* region;
    double x;
    double psi;    // correctly rounded psi(x)
    double scale;  // error measured in ulps of max(|psi|, scale)
};

#include "psi_reference.inc"

::testing::AssertionResult matches(const char* region, double x, double got, double expected,
                                   double max_abs_error) {
    const bool ok = max_abs_error > 0 ? std::fabs(got - expected) <= max_abs_error
                                      : ulp_distance(got, expected) == 0;
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << region << ": psi(" << hex(x) << ") = " << hex(got) << ", expected " << hex(expected);
}

TEST(Psi, ErrorValuesBoundariesAndExactValues) {
    for (const Case& c : edge_cases)
        EXPECT_TRUE(matches(c.region, c.x, call_psi(c.x), c.expected, c.max_abs_error));
    // At |x| = xsmall the reflection term is -1/x, not the tangent form.
    for (const ReferencePoint& p : tiny_form_points)
        EXPECT_TRUE(matches(p.region, p.x, call_psi(p.x), p.psi, 0));
}

// Error of psi at p.x in ulps of max(|psi(x)|, p.scale).
double scaled_error(const ReferencePoint& p, double got) {
    const double d = ulp_distance(got, p.psi);
    if (d == 0 || std::isinf(d) || p.scale <= std::fabs(p.psi)) return d;
    const double unit = std::nextafter(p.scale, inf) - p.scale;
    return std::fabs(got - p.psi) / unit;
}

TEST(Psi, AccuracyAgainstReference) {
    // Bound per region, in ulps, measured on this platform with some headroom.
    const std::map<std::string, double> bound = {
        {"negative", 4},     {"tiny |x|", 2},     {"(0, 1/2)", 3},   {"[1/2, 3]", 5},
        {"near root x0", 1}, {"(3, 2.71e14)", 2}, {">= 2.71e14", 1},
    };
    std::map<std::string, double> worst;
    for (const ReferencePoint& p : reference_points) {
        const double got = call_psi(p.x);
        const double err = scaled_error(p, got);
        ASSERT_EQ(bound.count(p.region), 1u) << p.region;
        worst[p.region] = std::fmax(worst[p.region], err);
        EXPECT_LE(err, bound.at(p.region))
            << p.region << ": psi(" << hex(p.x) << ") = " << hex(got) << ", reference "
            << hex(p.psi) << ", " << err << " ulps";
    }
    for (const auto& [region, err] : worst)
        std::printf("psi %-14s max error %.3g ulps (bound %g)\n", region.c_str(), err,
                    bound.at(region));
}

}  // namespace
