#pragma once
// Unweighted maximum-likelihood fit of the exponential-power density
//   p(x) = R * beta^(1/R) / (2 * Gamma(1/R)) * exp(-beta * |x|^R).

#include <memory>

#include "estimator/drivers.hpp"
#include "estimator/fit.hpp"

namespace kolvar_estimator {

// Data set of one unweighted fit: N, ax = |x|, lx = ln ax.
class Unweighted {
public:
    Unweighted(const double* x, int n);

    // d(-L)/dR at beta = beta(R), and S0 = sum of ax^R from the same pass.
    Eval DLDR(double R) const;
    // sum of ax^R, in index order.
    double S0(double R) const;
    double count() const { return N; }

private:
    int N;
    std::unique_ptr<double[]> ax;
    std::unique_ptr<double[]> lx;
};

}  // namespace kolvar_estimator
