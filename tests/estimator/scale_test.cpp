// The model is scale-free, and so must the drivers be, over the whole range of
// doubles: for samples c*x the exponent R is that of x and beta(c*x) = beta(x) *
// c^(-R); for weights c*g, R and beta are those of g.  The factors reach from 1e-300
// to 1e300, far beyond where sums such as sum |c*x|^R stay within the range of
// doubles; where they stay in it the fit is that of the data as given, bit for bit.
// Weights times a power of two scale every weighted sum exactly, so there R and beta
// keep every bit.  Without g every weight is 1, with the bits of weights
// all 1.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "estimator/drivers.hpp"
#include "estimator/fit.hpp"
#include "estimator/unweighted.hpp"
#include "estimator/weighted.hpp"
#include "tests/support/fits.hpp"
#include "tests/support/same_double.hpp"

namespace {

using kolvar_test::got_want;
using kolvar_test::same_bits;

constexpr double nan_ = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr int n = 4000;

// The root of a rounded objective moves with the rounding of the sums, which a
// factor changes: measured up to 3.4e-12 relative (normal and Laplace data, 4000
// samples, the factors below).  beta follows R through beta(R) and c^(-R): measured
// below 5e-12.  The bounds allow three and ten times that.
constexpr double R_rel = 1e-11;
constexpr double beta_rel = 5e-11;

using kolvar_test::Fit;
using kolvar_test::fit;
using kolvar_test::wfit;

// Standard normal and Laplace samples, and weights uniform on [0.5, 1.5].
std::vector<double> normal(unsigned seed) { return kolvar_test::draw(2, 0.5, n, seed); }
std::vector<double> laplace(unsigned seed) { return kolvar_test::draw(1, 1, n, seed); }
std::vector<double> weights(unsigned seed) {
    return kolvar_test::uniform_weights(n, seed, 0.5, 1.5);
}

std::vector<double> times(std::vector<double> v, double c) {
    for (double& e : v) e *= c;
    return v;
}

// beta of the samples c*x, given the fit u of x and the R of c*x: beta(x) * c^(-R)
// in logarithms, so that the expected value is known beyond the range of doubles.
// Where it is a normal double, the relative difference must stay below beta_rel;
// below the normal range the spacing of the subnormals is allowed as well; beyond
// the range of doubles beta must be 0 or infinity.
void expect_scaled_rate(double beta, double R, const Fit& u, double c, const char* what) {
    const long double log_want =
        std::log(static_cast<long double>(u.beta)) - R * std::log(static_cast<long double>(c));
    if (log_want > std::log(static_cast<long double>(DBL_MAX))) {
        EXPECT_EQ(beta, inf) << what;
    } else if (log_want < std::log(static_cast<long double>(DBL_TRUE_MIN) / 2)) {
        EXPECT_EQ(beta, 0) << what;
    } else {
        const double want = static_cast<double>(std::exp(log_want));
        const double allowed = beta_rel * want + (want < DBL_MIN ? DBL_TRUE_MIN : 0);
        EXPECT_NEAR(beta, want, allowed) << what;
    }
}

const double sample_factors[] = {0x1p-1000, 1e-300, 1e-250, 1e-200, 1e-150, 1e-128,  1e-100,
                                 0x1p-64,   1e-10,  0.5,    3,      1e10,   0x1p64,  1e100,
                                 1e128,     1e150,  1e200,  1e250,  1e300,  0x1p1000};

TEST(Scale, SamplesTimesAFactorGiveTheSameExponent) {
    struct Data {
        const char* name;
        std::vector<double> x;
    };
    const Data sets[] = {{"normal", normal(1)}, {"Laplace", laplace(2)}};
    const std::vector<double> g = weights(3);
    for (const Data& d : sets) {
        const Fit u = fit(d.x);
        const Fit w = wfit(d.x, g.data());
        for (const double c : sample_factors) {
            const std::vector<double> y = times(d.x, c);
            char what[96];
            std::snprintf(what, sizeof what, "%s samples times %g", d.name, c);
            const Fit f = fit(y);
            EXPECT_NEAR(f.R / u.R, 1, R_rel) << what;
            expect_scaled_rate(f.beta, f.R, u, c, what);
            std::snprintf(what, sizeof what, "%s samples times %g, weighted", d.name, c);
            const Fit fw = wfit(y, g.data());
            EXPECT_NEAR(fw.R / w.R, 1, R_rel) << what;
            expect_scaled_rate(fw.beta, fw.R, w, c, what);
        }
    }
}

TEST(Scale, WeightsTimesAFactorGiveTheSameFit) {
    const std::vector<double> x = normal(4);
    const std::vector<double> g = weights(5);
    const Fit w = wfit(x, g.data());
    // Powers of two scale every sum exactly: every bit the same, far into the range
    // where the sums overflow (W near 1e308 from 2^1013 on).  Far down, the terms of
    // samples near 0 fall below the normal range and lose digits while the sums stay
    // normal: the fit is then that of the weights as given, the same up to rounding.
    constexpr int lowest_exact = -960;
    for (int k = -1021; k <= 1022; k += 7) {
        const std::vector<double> h = times(g, std::ldexp(1.0, k));
        const Fit f = wfit(x, h.data());
        if (k >= lowest_exact) {
            EXPECT_TRUE(same_bits(f.R, w.R))
                << "weights times 2^" << k << ": R " << got_want(f.R, w.R);
            EXPECT_TRUE(same_bits(f.beta, w.beta))
                << "weights times 2^" << k << ": beta " << got_want(f.beta, w.beta);
        } else {
            EXPECT_NEAR(f.R / w.R, 1, R_rel) << "weights times 2^" << k;
            EXPECT_NEAR(f.beta / w.beta, 1, beta_rel) << "weights times 2^" << k;
        }
    }
    for (const double c : {1e-300, 1e-200, 1e-100, 1e100, 1e200, 1e300, 1e305, 1e307}) {
        const std::vector<double> h = times(g, c);
        const Fit f = wfit(x, h.data());
        EXPECT_NEAR(f.R / w.R, 1, R_rel) << "weights times " << c;
        EXPECT_NEAR(f.beta / w.beta, 1, beta_rel) << "weights times " << c;
    }
}

// Where every sum stays within the range of doubles the drivers' fit is the fit of
// the data as given, bit for bit: no refit at another scale.  Normal samples, whose
// search ends near R = 2.35, keep their sums in range far beyond 1e+-100.
TEST(Scale, InRangeFitsAreThoseOfTheDataAsGiven) {
    const std::vector<double> g = weights(14);
    for (const double c : {1e-100, 1e-50, 1e-3, 1.0, 1e3, 1e50, 1e100}) {
        const std::vector<double> x = times(normal(15), c);
        const kolvar_estimator::Fit as_given =
            kolvar_estimator::fit(kolvar_estimator::Unweighted(x.data(), n), 0x1p-52);
        const kolvar_estimator::Fit w_as_given =
            kolvar_estimator::fit(kolvar_estimator::Weighted(x.data(), g.data(), n), 0x1p-52);
        EXPECT_TRUE(as_given.in_range && w_as_given.in_range) << "samples times " << c;
        const Fit f = fit(x), w = wfit(x, g);
        EXPECT_TRUE(same_bits(f.R, as_given.R) && same_bits(f.beta, as_given.beta))
            << "samples times " << c;
        EXPECT_TRUE(same_bits(w.R, w_as_given.R) && same_bits(w.beta, w_as_given.beta))
            << "samples times " << c << ", weighted";
    }
}

// No weights: every sample the weight 1, every bit as with an array of ones, on each
// path of the fit, and for ones times 2^-1074, the smallest subnormal.
TEST(Scale, NoWeightsAreUnitWeights) {
    std::vector<double> uniform(n);
    for (int i = 0; i < n; ++i) uniform[i] = -1 + 2.0 * i / (n - 1);
    std::vector<double> with_zero = laplace(6), with_nan = laplace(7), with_inf = laplace(8);
    with_zero[5] = 0;
    with_nan[9] = nan_;
    with_inf[9] = -inf;
    struct Data {
        const char* name;
        std::vector<double> x;
    };
    const Data sets[] = {
        {"normal", normal(9)},
        {"Laplace", laplace(10)},
        {"uniform: the cap", uniform},
        {"a zero sample", with_zero},
        {"a NaN sample", with_nan},
        {"an infinite sample", with_inf},
        {"all zero", std::vector<double>(5, 0.0)},
        {"one sample", {-0.75}},
        {"normal times 1e200", times(normal(11), 1e200)},
        {"normal times 1e-200", times(normal(12), 1e-200)},
    };
    for (const Data& d : sets) {
        const std::vector<double> ones(d.x.size(), 1.0);
        const std::vector<double> tiny(d.x.size(), DBL_TRUE_MIN);
        const Fit none = wfit(d.x, nullptr);
        for (const std::vector<double>* g : {&ones, &tiny}) {
            const Fit f = wfit(d.x, g->data());
            const char* which = g == &ones ? "ones" : "ones times 2^-1074";
            EXPECT_TRUE(same_bits(none.R, f.R))
                << d.name << ", " << which << ": R " << got_want(none.R, f.R);
            EXPECT_TRUE(same_bits(none.beta, f.beta))
                << d.name << ", " << which << ": beta " << got_want(none.beta, f.beta);
        }
    }
}

// Samples that are 0, NaN or infinite keep their meaning at every scale: zeros add
// nothing to the sums, a NaN or an infinite sample ends at the cap with beta NaN or 0,
// all zeros at the cap with beta infinite.
TEST(Scale, SpecialSamplesAtExtremeScales) {
    for (const double c : {1e-300, 1e300}) {
        std::vector<double> x = times(normal(13), c);
        const Fit without = fit(times(normal(13), 1.0));
        x[3] = 0;
        x[7] = -0.0;
        const Fit zeros = fit(x);
        EXPECT_NEAR(zeros.R, without.R, 0.01) << "zeros among samples times " << c;
        std::vector<double> y = x;
        y[11] = nan_;
        const Fit with_nan = fit(y);
        EXPECT_EQ(with_nan.R, 20) << c;
        EXPECT_TRUE(std::isnan(with_nan.beta)) << c;
        y[11] = inf;
        const Fit with_inf = fit(y);
        EXPECT_EQ(with_inf.R, 20) << c;
        EXPECT_EQ(with_inf.beta, 0) << c;
    }
    const std::vector<double> zeros(5, 0.0);
    EXPECT_EQ(fit(zeros).R, 20);
    EXPECT_EQ(fit(zeros).beta, inf);
}

}  // namespace
