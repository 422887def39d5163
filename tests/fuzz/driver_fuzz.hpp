#pragma once
// The body shared by the fuzz targets of the two drivers: 1 to 64 samples (and, for
// the weighted driver, weights) of any kind (NaN, infinities, zeros, negatives,
// subnormals, moderate numbers) and any tolerance.  The estimate must be the cap 20
// or lie in the searched range (0, 16.09984471304164]; a NaN sample or weight gives
// R = 20 and beta NaN, and an infinite sample R = 20.  Without weights more holds:
// an infinite sample (without NaN) gives beta +0, and otherwise beta =
// N / (R * sum of |x|^R) is a number >= 0; so it is with weights that are all
// finite and positive, at any scale of samples and weights.  The weighted driver
// without weights gives the bits of weights all 1.
//
// Input layout (missing bytes read as zero): sample count, tolerance, then per index
// a tagged sample and, for the weighted driver, a tagged weight.  Samples and
// weights are copied into arrays of exactly n doubles, so that AddressSanitizer
// reports any read past their ends.

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.hpp"
#include "tests/support/same_double.hpp"

namespace kolvar_fuzz {

// One driver: its name for the findings, whether it takes weights, and the driver,
// called as fit(x, g, n, tol, &beta) (the unweighted one ignores g).
struct Driver {
    const char* name;
    bool weighted;
    double (*fit)(const double* x, const double* g, int n, double tol, double* beta);
};

inline void run_driver(const Driver& d, Bytes& in) {
    const int n = in.byte() % 64 + 1;
    const double tol = tolerance(in);
    const std::size_t count = static_cast<std::size_t>(n);
    std::vector<double> x(count), g(d.weighted ? count : 0);
    bool any_nan = false, any_inf = false, weights_positive = true;
    for (std::size_t i = 0; i < count; ++i) {
        x[i] = data_value(in);
        if (d.weighted) g[i] = data_value(in);
        any_nan = any_nan || std::isnan(x[i]) || (d.weighted && std::isnan(g[i]));
        any_inf = any_inf || std::isinf(x[i]);
        weights_positive = weights_positive && (!d.weighted || (g[i] > 0 && std::isfinite(g[i])));
    }

    double beta = -1;
    const double R = d.fit(x.data(), d.weighted ? g.data() : nullptr, n, tol, &beta);

    const std::string name = std::string(d.name) + ": ";
    const std::string nan_case = d.weighted ? "a NaN sample or weight" : "a NaN sample";
    require(R == cap || (R > 0 && R <= last_trial),
            (name + "R is neither 20 nor in (0, 16.09984471304164]").c_str(), R, tol);
    if (any_nan) {
        require(R == cap, (name + nan_case + " does not give R = 20").c_str(), R, tol);
        require(std::isnan(beta), (name + nan_case + " does not give beta NaN").c_str(), beta, R);
    } else if (any_inf) {
        require(R == cap, (name + "an infinite sample does not give R = 20").c_str(), R, tol);
        if (!d.weighted)
            require(beta == 0 && !std::signbit(beta),
                    (name + "an infinite sample does not give beta +0").c_str(), beta, R);
    } else if (weights_positive) {
        require(beta >= 0, (name + "beta is negative or NaN without a NaN sample").c_str(), beta,
                R);
    }

    if (d.weighted) {
        const std::vector<double> ones(count, 1.0);
        double beta_ones = 0, beta_none = 0;
        const double R_ones = d.fit(x.data(), ones.data(), n, tol, &beta_ones);
        const double R_none = d.fit(x.data(), nullptr, n, tol, &beta_none);
        require(kolvar_test::same_bits(R_none, R_ones),
                (name + "no weights do not give the R of weights all 1").c_str(), R_none, R_ones);
        require(kolvar_test::same_bits(beta_none, beta_ones),
                (name + "no weights do not give the beta of weights all 1").c_str(), beta_none,
                beta_ones);
    }
}

}  // namespace kolvar_fuzz
