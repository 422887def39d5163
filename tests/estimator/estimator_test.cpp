// The two estimators end to end: statistical expectations on drawn samples, the cap
// at 20 with its closed-form rate, special samples, and weighted against unweighted.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <random>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "estimator/drivers.hpp"
#include "tests/support/fits.hpp"

namespace {

constexpr double tol = 0x1p-52;
constexpr double nan_ = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

using kolvar_test::draw;
using kolvar_test::Fit;
using kolvar_test::fit;
using kolvar_test::wfit;

// Maximum-likelihood estimates on drawn samples land near the true parameters.  The
// bounds are 5 standard deviations of the estimates, measured over 20 seeds at these
// sample sizes (e.g. R = 2, n = 1e5: sd(R) = 0.017, sd(beta)/beta = 1.2%).
TEST(Estimator, RecoversExponentAndRate) {
    std::mt19937_64 rng(11);
    // Normal N(0, sigma^2): R = 2, beta = 1/(2 sigma^2); Laplace with scale s: R = 1, beta = 1/s.
    std::vector<double> normal(100000), laplace(100000);
    std::normal_distribution<double> nd(0.0, 2.0);
    for (double& v : normal) v = nd(rng);
    std::exponential_distribution<double> ed(1 / 0.5);
    std::bernoulli_distribution sign(0.5);
    for (double& v : laplace) v = sign(rng) ? ed(rng) : -ed(rng);

    struct Case {
        const char* name;
        std::vector<double> x;
        double R, beta, dR, dbeta_rel;
    };
    const Case cases[] = {
        {"normal sigma 2", normal, 2.0, 0.125, 0.085, 0.06},
        {"Laplace scale 0.5", laplace, 1.0, 2.0, 0.03, 0.05},
        {"exponent 0.03 (root below the first trial)", draw(0.03, 0.7, 10000, 3), 0.03, 0.7, 0.0023,
         0.37},
        {"exponent 0.5", draw(0.5, 0.7, 10000, 4), 0.5, 0.7, 0.04, 0.2},
        {"exponent 8", draw(8, 0.7, 10000, 5), 8, 0.7, 1.35, 0.28},
    };
    for (const Case& c : cases) {
        const Fit f = fit(c.x);
        EXPECT_NEAR(f.R, c.R, c.dR) << c.name;
        EXPECT_NEAR(f.beta / c.beta, 1, c.dbeta_rel) << c.name;
        const Fit w = wfit(c.x, std::vector<double>(c.x.size(), 1.0));
        EXPECT_NEAR(w.R, c.R, c.dR) << c.name << " weighted";
        EXPECT_NEAR(w.beta / c.beta, 1, c.dbeta_rel) << c.name << " weighted";
    }
}

// With every weight 1 the weighted objective equals the unweighted one in exact
// arithmetic; only rounding separates the two estimates.
TEST(Estimator, UnitWeightsMatchUnweightedUpToRounding) {
    for (const double R : {0.03, 0.5, 2.0, 8.0}) {
        const std::vector<double> x = draw(R, 1.0, 5000, 17);
        const Fit u = fit(x);
        const Fit w = wfit(x, std::vector<double>(x.size(), 1.0));
        EXPECT_NEAR(w.R / u.R, 1, 1e-9) << "R = " << R;
        EXPECT_NEAR(w.beta / u.beta, 1, 1e-8) << "R = " << R;
    }
}

// An integer weight k is the same sample repeated k times, in exact arithmetic.
TEST(Estimator, IntegerWeightsEqualRepeatedSamples) {
    const std::vector<double> x = draw(1.5, 2.0, 3000, 23);
    std::vector<double> g(x.size()), repeated;
    for (std::size_t i = 0; i < x.size(); ++i) {
        g[i] = static_cast<double>(1 + i % 3);
        for (int k = 0; k < 1 + static_cast<int>(i % 3); ++k) repeated.push_back(x[i]);
    }
    const Fit w = wfit(x, g);
    const Fit r = fit(repeated);
    EXPECT_NEAR(w.R / r.R, 1, 1e-9);
    EXPECT_NEAR(w.beta / r.beta, 1, 1e-8);
}

// Only the first n weights are read: the weight array here holds exactly n elements
// (the sanitizer build catches any read beyond), and a longer array whose extra
// elements are NaN gives the same bits.
TEST(Estimator, WeightsBeyondNAreNeverRead) {
    const std::vector<double> x = draw(2, 1, 1000, 29);
    std::vector<double> g(x.size());
    for (std::size_t i = 0; i < g.size(); ++i) g[i] = 0.5 + (i % 7) * 0.25;
    const Fit exact = wfit(x, g);
    std::vector<double> longer = g;
    longer.insert(longer.end(), 100, nan_);
    double beta;
    const double R = wkolvar(x.data(), longer.data(), static_cast<int>(x.size()), tol, &beta);
    EXPECT_EQ(R, exact.R);
    EXPECT_EQ(beta, exact.beta);
}

// No positive objective value below 20: R = 20 and beta = count / (20 * sum |x|^20).
TEST(Estimator, CapAtTwentyWithClosedFormRate) {
    EXPECT_EQ(fit({2.0}).R, 20.0);
    EXPECT_EQ(fit({2.0}).beta, 1 / (20 * std::ldexp(1.0, 20)));
    EXPECT_EQ(fit({-0.5}).beta, 1 / (20 * std::ldexp(1.0, -20)));
    EXPECT_EQ(wfit({2.0}, {3.0}).R, 20.0);
    EXPECT_EQ(wfit({2.0}, {3.0}).beta, 3 / (20 * (3 * std::ldexp(1.0, 20))));

    // Evenly spread samples (uniform: the exponent's limit is infinite).
    std::vector<double> x;
    long double sum = 0;
    for (int i = -500; i <= 500; ++i) {
        x.push_back(i / 500.0);
        sum += std::pow(static_cast<long double>(i / 500.0), 20);
    }
    const Fit f = fit(x);
    EXPECT_EQ(f.R, 20.0);
    EXPECT_NEAR(f.beta / static_cast<double>(x.size() / (20 * sum)), 1, 1e-13);
    const Fit w = wfit(x, std::vector<double>(x.size(), 2.0));
    EXPECT_EQ(w.R, 20.0);
    EXPECT_NEAR(w.beta / static_cast<double>(2 * x.size() / (20 * 2 * sum)), 1, 1e-13);
}

// A zero sample adds its limit 0 to the sums: quantised data with exact zeros fit like
// the same data without them, instead of ending at the cap.
TEST(Estimator, ZeroSamplesDoNotForceTheCap) {
    std::vector<double> x = draw(2, 0.5, 20000, 31);
    const Fit without = fit(x);
    for (const double zero : {0.0, -0.0}) {
        std::vector<double> with = x;
        with[100] = zero;
        with.push_back(zero);
        const Fit f = fit(with);
        EXPECT_NEAR(f.R, without.R, 0.01);
        EXPECT_NEAR(f.beta / without.beta, 1, 0.01);
        const Fit w = wfit(with, std::vector<double>(with.size(), 1.0));
        EXPECT_NEAR(w.R, without.R, 0.01);
    }
    // Rounded to two decimals: some 80 exact zeros, and still R near 2.
    std::vector<double> quantised = x;
    for (double& v : quantised) v = std::round(v * 100) / 100;
    EXPECT_NEAR(fit(quantised).R, 2, 0.1);
}

// Samples that leave the objective NaN at every trial end at the cap.
TEST(Estimator, SpecialSamples) {
    struct Case {
        const char* name;
        std::vector<double> x;
        double beta;  // NaN: expect NaN
    };
    const Case cases[] = {
        {"all zero", {0.0, -0.0, 0.0}, inf},
        {"NaN sample", {1.0, nan_, -2.0}, nan_},
        {"infinite sample", {1.0, -inf, 2.0}, 0.0},
    };
    for (const Case& c : cases) {
        const Fit f = fit(c.x);
        EXPECT_EQ(f.R, 20.0) << c.name;
        const Fit w = wfit(c.x, std::vector<double>(c.x.size(), 1.0));
        EXPECT_EQ(w.R, 20.0) << c.name << " weighted";
        if (std::isnan(c.beta)) {
            EXPECT_TRUE(std::isnan(f.beta)) << c.name;
            EXPECT_TRUE(std::isnan(w.beta)) << c.name;
        } else {
            EXPECT_EQ(f.beta, c.beta) << c.name;
            EXPECT_EQ(w.beta, c.beta) << c.name;
        }
    }
}

// When the working arrays cannot be had the driver throws std::bad_alloc before it
// reads a sample.  Run in a child whose address space is capped at 1 GiB.  Built only
// without AddressSanitizer, whose allocator reserves far more address space than the
// cap and ends the process on a failed new instead of throwing.
#if !defined(__SANITIZE_ADDRESS__)
TEST(Estimator, AllocationFailureIsReported) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const rlimit lim{1u << 30, 1u << 30};
        setrlimit(RLIMIT_AS, &lim);
        const double x[1] = {1.0};  // far fewer than n: only read if allocation succeeded
        double beta;
        int code = 1;
        try {
            kolvar(x, 400000000, tol, &beta);  // 2 * 3.2 GB
        } catch (const std::bad_alloc&) {
            code = 0;
        }
        try {
            wkolvar(x, x, 300000000, tol, &beta);
            code = 1;
        } catch (const std::bad_alloc&) {
        }
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
#endif

}  // namespace
