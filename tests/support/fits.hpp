#pragma once
// What the estimator tests share: a fit's two results, the drivers called on vectors,
// samples of the exponential-power density and uniform weights from a fixed seed.

#include <cmath>
#include <random>
#include <vector>

#include "estimator/drivers.hpp"

namespace kolvar_test {

struct Fit {
    double R, beta;
};

inline Fit fit(const std::vector<double>& x, double tol = kolvar_estimator::default_tolerance) {
    Fit f{};
    f.R = kolvar(x.data(), static_cast<int>(x.size()), tol, &f.beta);
    return f;
}

// g: at least x.size() weights, or nullptr for none.
inline Fit wfit(const std::vector<double>& x, const double* g,
                double tol = kolvar_estimator::default_tolerance) {
    Fit f{};
    f.R = wkolvar(x.data(), g, static_cast<int>(x.size()), tol, &f.beta);
    return f;
}

inline Fit wfit(const std::vector<double>& x, const std::vector<double>& g,
                double tol = kolvar_estimator::default_tolerance) {
    return wfit(x, g.data(), tol);
}

// n samples of the exponential-power density with exponent R and rate beta:
// beta*|x|^R is Gamma(1/R, 1) distributed, the sign is symmetric.  R = 2, beta = 1/2
// is the standard normal density, R = 1, beta = 1 the Laplace density of scale 1.
inline std::vector<double> draw(double R, double beta, int n, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::gamma_distribution<double> gamma(1 / R, 1.0);
    std::bernoulli_distribution sign(0.5);
    std::vector<double> x(n);
    for (double& v : x) {
        const double m = std::pow(gamma(rng) / beta, 1 / R);
        v = sign(rng) ? m : -m;
    }
    return x;
}

// n weights uniform on [lo, hi].
inline std::vector<double> uniform_weights(int n, unsigned seed, double lo, double hi) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(lo, hi);
    std::vector<double> g(n);
    for (double& v : g) v = u(rng);
    return g;
}

}  // namespace kolvar_test
