#pragma once
// The body shared by the fuzz targets of the two drivers: 1 to 64 samples (and, for
// the weighted driver, weights) of any kind (NaN, infinities, zeros, negatives,
// subnormals, moderate numbers) and any tolerance.  The estimate must be the cap 20
// or lie in the searched range (0, 16.09984471304164]; a NaN sample or weight gives
// R = 20 and beta NaN, and an infinite sample R = 20.  Without weights more holds:
// an infinite sample (without NaN) gives beta +0, and otherwise beta =
// N / (R * sum of |x|^R) is a number >= 0.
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
    bool any_nan = false, any_inf = false;
    for (std::size_t i = 0; i < count; ++i) {
        x[i] = data_value(in);
        if (d.weighted) g[i] = data_value(in);
        any_nan = any_nan || std::isnan(x[i]) || (d.weighted && std::isnan(g[i]));
        any_inf = any_inf || std::isinf(x[i]);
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
    } else if (!d.weighted) {
        require(beta >= 0, (name + "beta is negative or NaN without a NaN sample").c_str(), beta,
                R);
    }
}

}  // namespace kolvar_fuzz
