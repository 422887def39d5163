#pragma once
// The data set and objective of the weighted maximum-likelihood fit of the
// exponential-power density, behind the driver wkolvar() of estimator/drivers.hpp:
// sample i carries the weight g_i, and the count N becomes W = sum of the weights.

#include <memory>
#include <optional>

#include "estimator/fit.hpp"

namespace kolvar_estimator {

// Data set of one weighted fit: N, ax = |x|, lx = ln ax, wx = g, W = sum of wx.  Without
// g every weight is 1 and wx is not held: W = N, and each term ax^R stands for the
// product ax^R * 1, which is exact, so the bits are those of weights all 1.
class Weighted {
public:
    static constexpr bool weighted = true;

    Weighted(const double* x, const double* g, int n);

    // DLDR(R): in value, d(-L)/dR, the partial derivative with respect to R of the
    // weighted negative log-likelihood -L(R, beta) at beta = beta(R) = W / (R * S0),
    // which is the total derivative along beta(R) since d(-L)/dbeta = 0 there; in S0
    // and S1 the sums of ax^R * wx and of ax^R * wx * lx from the same pass.
    Eval DLDR(double R) const;
    // sum of ax^R * wx, in index order.
    double S0(double R) const;
    double count() const { return W; }

    // Brings the largest |wx| to [1, 2) by a power of two, W with them, and returns
    // true; false, and no change, when there is none (see normalising_power) or
    // every weight is 1.
    bool normalise_weights();
    // As Unweighted::normalise_samples().
    std::optional<int> normalise_samples();

private:
    double weight(int i) const { return wx ? wx[i] : 1.0; }
    void sum_weights();

    int N;
    std::unique_ptr<double[]> ax;
    std::unique_ptr<double[]> lx;
    std::unique_ptr<double[]> wx;  // null: every weight 1
    double W;
};

}  // namespace kolvar_estimator
