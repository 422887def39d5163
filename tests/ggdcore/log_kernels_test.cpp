// The logarithmic kernels, the interval probability and the law's constants against
// closed forms: for a = 1/R a whole number the outer mass is
// Q(a, z) = exp(-z) sum_{k<a} z^k/k!, so that ln P(X > x) is known far beyond the
// underflow of P(X > x) itself; the Laplace and normal laws give the moments, kurtosis
// and entropy.  (The mpmath tables reach these kernels through kolvar.ggd's tests.)

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>

#include "model/distribution.hpp"

namespace {

using kolvar_model::Column;

constexpr double ln2 = 0.69314718055994531;
constexpr double half_ln_2pi_e = 1.4189385332046727;  // ln(2 pi e)/2, the normal's entropy
constexpr double inf = std::numeric_limits<double>::infinity();

double log_tail(double x, double R, double beta, bool upper) {
    double y = 0;
    kolvar_model::ggd_logcdf({&x, 1}, {&R, 1}, {&beta, 1}, upper, &y, 1);
    return y;
}

double prob(double a, double b, double R, double beta) {
    double y = 0;
    kolvar_model::ggd_prob({&a, 1}, {&b, 1}, {&R, 1}, {&beta, 1}, &y, 1);
    return y;
}

double of_law(void (*f)(Column, Column, double*, std::size_t), double R, double beta) {
    double y = 0;
    f({&R, 1}, {&beta, 1}, &y, 1);
    return y;
}

// ln Q(a, z) for a whole a: -z + ln(sum_{k<a} z^k/k!).
double log_outer(int a, double z) {
    double term = 1, sum = 1;
    for (int k = 1; k < a; ++k) sum += term *= z / k;
    return -z + std::log(sum);
}

struct FarRow {
    double R, beta, x;
};

TEST(LogKernels, FarTailsBeyondTheUnderflow) {
    // R = 1 (closed form), 1/2 and 1/3 (the incomplete gamma's own path), out to z = 1e8
    constexpr FarRow rows[] = {{1, 2, 400},    {1, 1e-3, 1e9},    {0.5, 1, 1e6},
                               {0.5, 3, 1e12}, {1.0 / 3, 1, 1e9}, {1.0 / 3, 7, 1e15},
                               {0.5, 1, 0.25}, {1, 1, 3}};
    for (const FarRow& r : rows) {
        const int a = static_cast<int>(std::lround(1 / r.R));
        const double z = r.beta * std::pow(r.x, r.R);
        const double want = log_outer(a, z) - ln2;
        for (bool upper : {true, false}) {
            const double got = log_tail(upper ? r.x : -r.x, r.R, r.beta, upper);
            EXPECT_NEAR(got, want, 1e-13 * std::fabs(want)) << "R=" << r.R << " x=" << r.x;
        }
        // the near side: ln(1 - Q/2)
        EXPECT_NEAR(log_tail(r.x, r.R, r.beta, false), std::log1p(-0.5 * std::exp(log_outer(a, z))),
                    1e-15);
    }
    EXPECT_EQ(log_tail(inf, 2, 1, true), -inf);
    EXPECT_EQ(log_tail(inf, 2, 1, false), 0);
    EXPECT_EQ(log_tail(0, 2, 1, true), -ln2);
    EXPECT_TRUE(std::isnan(log_tail(1, 0, 1, true)));
}

TEST(LogKernels, DensityInClosedForm) {
    // ln p = ln(beta)/R - lnGamma(1 + 1/R) - ln 2 - beta |x|^R: the Laplace law at 1e6
    const double x = -1e6, R = 1, beta = 0.5, n = 0;
    double got = 0;
    kolvar_model::ggd_logpdf({&x, 1}, {&R, 1}, {&beta, 1}, &got, 1);
    EXPECT_DOUBLE_EQ(got, std::log(0.5) - ln2 - 0.5e6);
    kolvar_model::ggd_logpdf({&n, 1}, {&R, 1}, {&beta, 1}, &got, 1);
    EXPECT_DOUBLE_EQ(got, std::log(0.25));
}

TEST(LogKernels, IntervalsFromTheTails) {
    // Laplace: P(a < X <= b) = (e^(-beta a) - e^(-beta b))/2 for 0 <= a <= b, where F(b)
    // and F(a) both round to 1
    EXPECT_NEAR(prob(40, 41, 1, 1), 0.5 * (std::exp(-40.0) - std::exp(-41.0)),
                1e-15 * std::exp(-40.0));
    EXPECT_NEAR(prob(-41, -40, 1, 1), 0.5 * (std::exp(-40.0) - std::exp(-41.0)),
                1e-15 * std::exp(-40.0));
    // across 0: (1 - e^(-|a|)) / 2 + (1 - e^(-b)) / 2, tiny near the centre
    EXPECT_NEAR(prob(-1e-20, 3e-20, 1, 1), 2e-20, 1e-35);
    EXPECT_DOUBLE_EQ(prob(-inf, inf, 2, 1), 1);
    EXPECT_DOUBLE_EQ(prob(2, 1, 1, 1), -prob(1, 2, 1, 1));
    EXPECT_EQ(prob(1, 1, 1, 1), 0);
    EXPECT_TRUE(std::isnan(prob(std::nan(""), 1, 1, 1)));
}

TEST(LogKernels, MomentsKurtosisEntropy) {
    const auto moment = [](int k, double R, double beta) {
        double y = 0;
        kolvar_model::ggd_moment(k, {&R, 1}, {&beta, 1}, &y, 1);
        return y;
    };
    // the standard normal (R = 2, beta = 1/2): E X^4 = 3, E X^6 = 15, kurtosis 0
    EXPECT_NEAR(moment(4, 2, 0.5), 3, 1e-14);
    EXPECT_NEAR(moment(6, 2, 0.5), 15, 1e-13);
    EXPECT_EQ(moment(3, 2, 0.5), 0);
    EXPECT_EQ(moment(0, 2, 0.5), 1);
    EXPECT_NEAR(of_law(kolvar_model::ggd_kurtosis, 2, 0.5), 0, 1e-15);
    EXPECT_NEAR(of_law(kolvar_model::ggd_entropy, 2, 0.5), half_ln_2pi_e, 1e-15);
    // Laplace with rate beta: E X^4 = 24/beta^4, excess kurtosis 3, entropy 1 + ln(2/beta)
    EXPECT_NEAR(moment(4, 1, 2), 1.5, 1e-14);
    EXPECT_NEAR(of_law(kolvar_model::ggd_kurtosis, 1, 2), 3, 1e-14);
    EXPECT_NEAR(of_law(kolvar_model::ggd_entropy, 1, 2), 1, 1e-15);
    // R -> Inf: the uniform law on [-1, 1], kurtosis -6/5, entropy ln 2
    EXPECT_NEAR(of_law(kolvar_model::ggd_kurtosis, 1e12, 1), -1.2, 1e-10);
    EXPECT_NEAR(of_law(kolvar_model::ggd_entropy, 1e12, 1), ln2, 1e-10);
    // far beyond the doubles and invalid parameters
    EXPECT_EQ(of_law(kolvar_model::ggd_kurtosis, 1e-310, 1), inf);
    EXPECT_TRUE(std::isnan(of_law(kolvar_model::ggd_entropy, -1, 1)));
    EXPECT_TRUE(std::isnan(moment(-1, 2, 1)));
}

}  // namespace
