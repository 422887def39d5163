// Weighted fits of data whose terms |x|^R * g lie beyond the range of doubles at every
// scale (small samples with large weights beside large samples with small weights):
// R and beta are numbers, those of the maximum of the exact likelihood, computed with
// mpmath (wide_range_reference.py).  Weights and samples times powers of two that keep
// them exact give the same fit up to rounding, as the model is scale-free; a zero
// weight leaves its sample out.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "estimator/drivers.hpp"
#include "tests/support/fits.hpp"
#include "tests/support/same_double.hpp"

namespace {

using kolvar_test::Fit;
using kolvar_test::got_want;
using kolvar_test::wfit;

struct WideRangeCase {
    const char* name;
    std::vector<double> x, g;
    double R, beta;
};

#include "tests/estimator/wide_range_reference.inc"

// The objective's terms are as large as |ln beta| / R^2 (up to about 500 here), each
// rounded to 2^-52 of that, as for in-range data at those scales: measured, R within
// 1.3e-13 relative of the reference (the flattest likelihood, five samples) and beta
// within 5.3e-11, which is that error of R times |ln x| = 416 (samples times 2^-600);
// elsewhere within 1.6e-12.  The bounds allow about ten times that.
constexpr double R_rel = 1e-12;
constexpr double beta_rel = 5e-10;

void expect_fit(const Fit& f, double R, double beta, const std::string& what) {
    EXPECT_NEAR(f.R / R, 1, R_rel) << what << ": R " << got_want(f.R, R);
    EXPECT_NEAR(f.beta / beta, 1, beta_rel) << what << ": beta " << got_want(f.beta, beta);
}

// v * 2^k, or nothing when an element does not stay exact.
bool times_power(std::vector<double>& v, int k) {
    for (double& e : v) {
        const double s = std::ldexp(e, k);
        if (!std::isfinite(s) || std::ldexp(s, -k) != e) return false;
        e = s;
    }
    return true;
}

TEST(WideRange, FitsAreThoseOfTheExactLikelihood) {
    for (const WideRangeCase& c : wide_range_cases) {
        expect_fit(wfit(c.x, c.g), c.R, c.beta, c.name);
        for (const int k : {-600, -64, -1, 1, 64, 600}) {
            std::vector<double> h = c.g;
            if (times_power(h, k))
                expect_fit(wfit(c.x, h), c.R, c.beta,
                           std::string(c.name) + ", weights times 2^" + std::to_string(k));
            // beta(x * 2^k) = beta(x) * 2^(-k R), formed where it is a normal double.
            std::vector<double> y = c.x;
            const double scaled_beta = c.beta * std::exp2(-k * c.R);
            if (times_power(y, k) && std::isnormal(scaled_beta))
                expect_fit(wfit(y, c.g), c.R, scaled_beta,
                           std::string(c.name) + ", samples times 2^" + std::to_string(k));
        }
    }
}

// A zero weight on a sample whose terms overflow from R = 1.03 on (1e300^R * 0 is NaN in
// the sums as written): the fit of the other samples, which stays in range.
TEST(WideRange, ZeroWeightLeavesItsSampleOut) {
    const std::vector<double> x = {0.125, -1.5, 4.0, -0.25, 0.75};
    const std::vector<double> g = {1.0, 2.0, 1.5, 0.75, 1.0};
    std::vector<double> with_x = x, with_g = g;
    with_x.push_back(1e300);
    with_g.push_back(0.0);
    const Fit without = wfit(x, g);
    expect_fit(wfit(with_x, with_g), without.R, without.beta, "zero weight on 1e300");
}

}  // namespace
