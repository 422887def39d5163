#include "estimator/weighted.hpp"

#include <cmath>

#include "estimator/drivers.hpp"
#include "estimator/samples.hpp"
#include "numerics/psi.hpp"

namespace kolvar_estimator {

Weighted::Weighted(const double* x, const double* g, int n)
    : N(n), ax(work_array(n)), lx(work_array(n)), wx(g ? work_array(n) : nullptr), W(N) {
    set_up_magnitudes(x, N, ax.get(), lx.get());
    if (g) {
        for (int i = 0; i < N; ++i) wx[i] = g[i];
        sum_weights();
    }
}

// W = sum of wx in index order.  (For weights all 1 it is N exactly: every partial
// sum is a whole number below 2^31.)
void Weighted::sum_weights() {
    W = 0;
    for (int i = 0; i < N; ++i) W = wx[i] + W;
}

Eval Weighted::DLDR(double R) const {
    double S0 = 0, S1 = 0;
    for (int i = 0; i < N; ++i) {
        const double t = std::pow(ax[i], R) * weight(i);
        S0 = t + S0;
        S1 = lx[i] * t + S1;
    }
    // Partial derivative of the weighted -L at beta = beta(R): no terms through beta'.
    const double beta = W / (R * S0);
    const double z = 1 / R;
    const double psi = kolvar_numerics::psi(&z);
    const double A = -(W / R) - (W * psi) / (R * R);
    return {(A + (W * std::log(beta)) / (R * R)) + beta * S1, S0, S1};
}

double Weighted::S0(double R) const {
    double sum = 0;
    for (int i = 0; i < N; ++i) sum = std::pow(ax[i], R) * weight(i) + sum;
    return sum;
}

bool Weighted::normalise_weights() {
    if (!wx) return false;
    const std::optional<int> s = normalising_power(wx.get(), N);
    if (!s) return false;
    for (int i = 0; i < N; ++i) wx[i] = std::ldexp(wx[i], *s);
    sum_weights();
    return true;
}

std::optional<int> Weighted::normalise_samples() {
    return normalise_magnitudes(N, ax.get(), lx.get());
}

}  // namespace kolvar_estimator

double wkolvar(const double* x, const double* g, int n, double tol, double* beta) {
    kolvar_estimator::Weighted data(x, g, n);
    return kolvar_estimator::fit_in_range(data, tol, beta);
}
