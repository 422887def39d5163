#pragma once
// Weighted maximum-likelihood fit of the exponential-power density: sample i
// carries the weight g_i, and the count N becomes W = sum of the weights.

#include <memory>

#include "estimator/drivers.hpp"
#include "estimator/fit.hpp"

namespace kolvar_estimator {

// Data set of one weighted fit: N, ax = |x|, lx = ln ax, wx = g, W = sum of wx.
class Weighted {
public:
    Weighted(const double* x, const double* g, int n);

    // d(-L)/dR at beta = beta(R), and S0 = sum of ax^R * wx from the same pass.
    Eval DLDR(double R) const;
    // sum of ax^R * wx, in index order.
    double S0(double R) const;
    double count() const { return W; }

private:
    int N;
    std::unique_ptr<double[]> ax;
    std::unique_ptr<double[]> lx;
    std::unique_ptr<double[]> wx;
    double W;
};

}  // namespace kolvar_estimator
