// The distribution kernels against the mpmath table of ggd_kernels_reference.py
// (exact double arguments, values at 60 digits), their special values, and a sweep of
// extreme parameters that must return, under a time limit, the right limits.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "model/distribution.hpp"

namespace {

using kolvar_model::Column;
using kolvar_model::ggd_cdf;
using kolvar_model::ggd_inv;
using kolvar_model::ggd_pdf;

struct KernelRow {
    double x, R, beta, pdf, cdf, sf;
    const char* region;
};
struct QuantileRow {
    double p, R, beta, x;
    const char* region;
};
#include "ggd_kernels_reference.inc"

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Relative error, with values below 1e-300 measured against 1e-300 (the results
// there are subnormal or 0).
double rel_error(double got, double want) {
    if (got == want) return 0;
    return std::fabs(got - want) / std::fmax(std::fabs(want), 1e-300);
}

// The bound: 1e-12 relative, over R from 0.05 to 1000 and for R below 1e-6 ("spread"
// rows) alike.
constexpr double bound = 1e-12;

bool spread(const char* region) { return region[0] == 's'; }

double one(void (*f)(Column, Column, Column, double*, std::size_t), double x, double R,
           double beta) {
    double y = nan;
    f({&x, 1}, {&R, 1}, {&beta, 1}, &y, 1);
    return y;
}

double lower(double x, double R, double beta) {
    double y = nan;
    ggd_cdf({&x, 1}, {&R, 1}, {&beta, 1}, false, &y, 1);
    return y;
}

double upper(double x, double R, double beta) {
    double y = nan;
    ggd_cdf({&x, 1}, {&R, 1}, {&beta, 1}, true, &y, 1);
    return y;
}

TEST(Kernels, DensityAndTailsMatchTheTable) {
    double worst[3] = {0, 0, 0};
    for (const KernelRow& r : kernel_rows) {
        const double got[3] = {one(ggd_pdf, r.x, r.R, r.beta), lower(r.x, r.R, r.beta),
                               upper(r.x, r.R, r.beta)};
        const double want[3] = {r.pdf, r.cdf, r.sf};
        for (int k = 0; k < 3; ++k) {
            const double e = rel_error(got[k], want[k]);
            worst[k] = std::fmax(worst[k], e);
            EXPECT_LE(e, bound) << "fn " << k << " at x=" << r.x << " (" << r.region << "): got "
                                << got[k] << ", want " << want[k];
        }
    }
    std::printf("worst relative error: pdf %.2g, cdf %.2g, upper tail %.2g\n", worst[0], worst[1],
                worst[2]);
}

TEST(Kernels, QuantileMatchesTheTable) {
    double worst = 0;
    for (const QuantileRow& r : quantile_rows) {
        const double got = one(ggd_inv, r.p, r.R, r.beta);
        // For R below 1e-6 one ulp of p moves the quantile by up to a part in 1e9
        // (dx = dp / pdf): there the bound is 1e-12 plus what one ulp of p moves.
        const double ulp_p = std::nextafter(r.p, 2.0) - r.p;
        const double allowed =
            bound +
            (spread(r.region) ? ulp_p / one(ggd_pdf, r.x, r.R, r.beta) / std::fabs(r.x) : 0);
        const double e = rel_error(got, r.x);
        if (!spread(r.region)) worst = std::fmax(worst, e);
        EXPECT_LE(e, allowed) << "p=" << r.p << " (" << r.region << "): got " << got << ", want "
                              << r.x;
    }
    std::printf("worst relative error: quantile %.2g (R from 0.05 to 1000)\n", worst);
}

// Where the method of the tails changes (numerics/gamma_regions.hpp), F one ulp either
// side of the cut-off agrees to the bound of the table, and so does the quantile beyond
// what one ulp of p moves it (dx = dp / pdf): the uniform expansion from R = 1e-6 down
// (a above 1e6, beta R = 1), and the series of P from z = 2^-30 down (x = 2^(-30/R) for
// beta = 1).  At R = 1e-6 the quantile of the general route, |x| = (z/beta)^a, carries a
// times the relative error of z: 1.3e-11 at p = 0.3 against mpmath (the uniform
// expansion's 1.3e-13), allowed as a 2^-50.
double quantile_allowance(double p, double R, double beta, double x) {
    const double ulp_p = std::nextafter(p, 2.0) - p;
    return bound + ulp_p / one(ggd_pdf, x, R, beta) / std::fabs(x);
}

TEST(Kernels, ContinuousWhereTheMethodChanges) {
    const double R = 1e-6, below = std::nextafter(R, 0.0);
    for (double x : {-1e10, -3.0, -1.0 - 0x1p-40, -0.5, 0.01, 0.999, 1e100}) {
        const double at = lower(x, R, 1e6), under = lower(x, below, 1e6);
        EXPECT_LE(rel_error(under, at), bound) << "x=" << x << ": " << under << " " << at;
    }
    for (double p : {0.29, 0.3, 0.7, 0.71}) {  // |x| near 1e-111 and 1e111
        const double at = one(ggd_inv, p, R, 1e6), under = one(ggd_inv, p, below, 1e6);
        EXPECT_LE(rel_error(under, at), 2 * quantile_allowance(p, R, 1e6, at) + 0x1p-50 / R)
            << "p=" << p << ": " << under << " " << at;
    }
    for (double r : {1.3, 20.0, 100.0}) {
        const double x = std::exp2(-30 / r);  // z = 2^-30 about here
        for (double y : {std::nextafter(x, 0.0), x, std::nextafter(x, 1.0)}) {
            const double F = lower(y, r, 1), next = std::nextafter(y, 1.0);
            EXPECT_LE(rel_error(lower(next, r, 1), F), bound) << "R=" << r << " x=" << y;
            EXPECT_LE(rel_error(one(ggd_inv, F, r, 1), y), quantile_allowance(F, r, 1, y))
                << "R=" << r << " x=" << y;
        }
    }
}

// Values stated with the task that raised the centre of R above 20: z = beta |x|^R
// underflows there while P(1/R, z) does not.
TEST(Kernels, CentreOfLargeExponents) {
    EXPECT_NEAR(one(ggd_inv, 0.4999, 100, 1), -1.98865e-4, 1e-9);
    EXPECT_NEAR(lower(-1e-4, 100, 1), 0.4999497, 1e-7);
    EXPECT_NEAR(upper(1e-4, 100, 1), 0.4999497, 1e-7);
}

// Closed forms: the normal (R = 2, beta = 1/2), Laplace (R = 1) and the limit R -> Inf,
// the uniform density 1/2 on (-1, 1).
TEST(Kernels, ClosedForms) {
    for (double x : {-3.0, -0.25, 0.5, 2.0}) {
        EXPECT_NEAR(one(ggd_pdf, x, 2, 0.5), std::exp(-x * x / 2) / std::sqrt(2 * M_PI), 1e-15);
        const double normal = std::erfc(-x / std::sqrt(2.0)) / 2;
        EXPECT_NEAR(lower(x, 2, 0.5), normal, 1e-14 * normal);
        EXPECT_DOUBLE_EQ(upper(x, 1, 1.5),
                         x > 0 ? std::exp(-1.5 * x) / 2 : 1 - std::exp(1.5 * x) / 2);
        EXPECT_DOUBLE_EQ(one(ggd_pdf, x / 4, 1e300, 3), 0.5);
        EXPECT_DOUBLE_EQ(lower(x / 4, 1e300, 3), 0.5 + x / 8);
    }
    EXPECT_DOUBLE_EQ(one(ggd_inv, 0.975, 2, 0.5), 1.959963984540054);
    EXPECT_DOUBLE_EQ(one(ggd_inv, 1e-300, 1, 1), std::log(2e-300));
}

TEST(Kernels, SpecialValues) {
    for (double R : {0.3, 1.0, 2.0, 7.0, 1e-8}) {
        EXPECT_EQ(one(ggd_pdf, inf, R, 2), 0);
        EXPECT_EQ(lower(-inf, R, 2), 0);
        EXPECT_EQ(lower(inf, R, 2), 1);
        EXPECT_EQ(upper(-inf, R, 2), 1);
        EXPECT_EQ(lower(0, R, 2), 0.5);
        EXPECT_EQ(upper(-0.0, R, 2), 0.5);
        EXPECT_EQ(one(ggd_inv, 0, R, 2), -inf);
        EXPECT_EQ(one(ggd_inv, 1, R, 2), inf);
        EXPECT_EQ(one(ggd_inv, 0.5, R, 2), 0);
        for (double p : {-0.1, 1.1, nan}) EXPECT_TRUE(std::isnan(one(ggd_inv, p, R, 2)));
        EXPECT_TRUE(std::isnan(one(ggd_pdf, nan, R, 2)));
        EXPECT_TRUE(std::isnan(lower(nan, R, 2)));
    }
    for (double bad : {0.0, -1.0, inf, nan}) {
        EXPECT_TRUE(std::isnan(one(ggd_pdf, 1, bad, 1)));
        EXPECT_TRUE(std::isnan(upper(1, 1, bad)));
        EXPECT_TRUE(std::isnan(one(ggd_inv, 0.3, bad, 1)));
        EXPECT_TRUE(std::isnan(one(ggd_inv, 0.3, 1, bad)));
    }
}

// Arguments of n elements and of one: the same bits as element by element.
TEST(Kernels, ColumnsOfOneOrNElements) {
    const std::vector<double> x = {-2, -0.1, 0, 0.3, 5};
    const std::vector<double> R = {0.5, 1, 2, 3.5, 1e-7};
    const std::vector<double> beta = {0.5, 2, 1, 1e-10, 1e7};
    const std::size_t n = x.size();
    std::vector<double> y(n);
    for (double b : {0.7}) {
        ggd_cdf({x.data(), n}, {R.data(), n}, {&b, 1}, true, y.data(), n);
        for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(y[i], upper(x[i], R[i], b));
        ggd_pdf({&b, 1}, {R.data(), n}, {beta.data(), n}, y.data(), n);
        for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(y[i], one(ggd_pdf, b, R[i], beta[i]));
        const double p[] = {1e-200, 0.2, 0.5, 0.7, 1 - 1e-12};
        ggd_inv({p, n}, {&b, 1}, {beta.data(), n}, y.data(), n);
        for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(y[i], one(ggd_inv, p[i], b, beta[i]));
    }
}

// Every parameter pair from the smallest subnormal to 1e308: every call returns within
// the time limit, with no NaN; the density is >= 0, the tails lie in [0, 1], add up to 1,
// and F and the quantile are monotone (to a few ulps: the incomplete gamma functions
// are not monotone in their last bit) with the quantile's sign that of p - 1/2.
bool not_below(double v, double last) { return v >= last || v >= last - std::fabs(last) * 0x1p-51; }

TEST(Kernels, ExtremeParametersReturnLimitsNotNaN) {
    const double params[] = {5e-324, 1e-310, 1e-300, 1e-100, 1e-20, 1e-12, 1e-7,  0.01, 0.3,
                             1,      2,      7,      1e3,    1e12,  1e100, 1e300, 1e308};
    const double xs[] = {-inf,   -1e300, -1e10, -2,  -1, -0.5, -1e-10, -1e-300, -5e-324, 0,
                         5e-324, 1e-300, 1e-10, 0.5, 1,  2,    1e10,   1e300,   inf};
    const double ps[] = {0,   5e-324,        1e-300, 1e-10,     0.3,         0.5 - 0x1p-54,
                         0.5, 0.5 + 0x1p-53, 0.9,    1 - 1e-12, 1 - 0x1p-53, 1};
    const auto start = std::chrono::steady_clock::now();
    for (double R : params) {
        for (double beta : params) {
            double last_F = 0, last_q = -inf;
            for (double x : xs) {
                const double d = one(ggd_pdf, x, R, beta), F = lower(x, R, beta),
                             U = upper(x, R, beta);
                ASSERT_TRUE(d >= 0 && F >= 0 && F <= 1 && U >= 0 && U <= 1)
                    << "R=" << R << " beta=" << beta << " x=" << x << ": " << d << " " << F << " "
                    << U;
                EXPECT_NEAR(F + U, 1, 1e-14) << "R=" << R << " beta=" << beta << " x=" << x;
                EXPECT_TRUE(not_below(F, last_F)) << "R=" << R << " beta=" << beta << " x=" << x;
                last_F = F;
            }
            for (double p : ps) {
                const double q = one(ggd_inv, p, R, beta);
                ASSERT_FALSE(std::isnan(q)) << "R=" << R << " beta=" << beta << " p=" << p;
                EXPECT_TRUE(not_below(q, last_q)) << "R=" << R << " beta=" << beta << " p=" << p;
                EXPECT_TRUE(p < 0.5 ? q <= 0 : q >= 0)
                    << "R=" << R << " beta=" << beta << " p=" << p;
                last_q = q;
            }
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 5.0);
}

}  // namespace
