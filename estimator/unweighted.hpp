#pragma once
// The data set and objective of the unweighted maximum-likelihood fit of the
// exponential-power density
//   p(x) = R * beta^(1/R) / (2 * Gamma(1/R)) * exp(-beta * |x|^R),
// behind the driver kolvar() of estimator/drivers.hpp.

#include <memory>
#include <optional>
#include <utility>

#include "estimator/fit.hpp"

namespace kolvar_estimator {

// Data set of one unweighted fit: N, ax = |x|, lx = ln ax.
class Unweighted {
public:
    static constexpr bool weighted = false;

    Unweighted(const double* x, int n);

    // DLDR(R): in value, d(-L)/dR, the total derivative with respect to R of the
    // negative log-likelihood -L(R, beta(R)) along beta(R) = N / (R * S0); in S0 and
    // S1 the sums of ax^R and of ax^R * lx from the same pass.
    Eval DLDR(double R) const;
    // sum of ax^R, in index order.
    double S0(double R) const;
    double count() const { return N; }

    // Brings the largest ax to [1, 2) by a power of two 2^s and returns s (see
    // normalising_power); nothing, and no change, when there is none.
    std::optional<int> normalise_samples();

protected:  // the arrays, for the threaded passes of estimator/threaded.cpp
    // DLDR's value at R from the sums S0 and S1 of its pass over the N samples.
    static double objective(double R, int N, double S0, double S1);

    // The data set on arrays of n doubles that the caller sets up as the public
    // constructor does.
    Unweighted(int n, std::unique_ptr<double[]> ax_, std::unique_ptr<double[]> lx_)
        : N(n), ax(std::move(ax_)), lx(std::move(lx_)) {}

    int N;
    std::unique_ptr<double[]> ax;
    std::unique_ptr<double[]> lx;
};

}  // namespace kolvar_estimator
