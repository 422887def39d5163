#include "estimator/weighted.hpp"

#include <cmath>
#include <optional>
#include <utility>

#include "estimator/drivers.hpp"
#include "estimator/samples.hpp"
#include "numerics/psi.hpp"

namespace kolvar_estimator {

Weighted::Weighted(const double* x, const double* g, int n)
    : N(n),
      ax(work_array(n)),
      lx(work_array(n)),
      wx(g ? work_array(n) : nullptr),
      W(N),
      given_x(x),
      given_g(g) {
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
    return {objective(R, W, S0, S1), S0, S1};
}

// Partial derivative of the weighted -L at beta = beta(R): no terms through beta'.
double Weighted::objective(double R, double W, double S0, double S1) {
    const double beta = W / (R * S0);
    const double z = 1 / R;
    const double psi = kolvar_numerics::psi(&z);
    const double A = -(W / R) - (W * psi) / (R * R);
    return (A + (W * std::log(beta)) / (R * R)) + beta * S1;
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

std::optional<Fit> Weighted::fit_in_logarithms(double tol) {
    if (!given_g) return std::nullopt;
    bool positive_term = false;
    for (int i = 0; i < N; ++i) {
        const double x = given_x[i], g = given_g[i];
        if (!std::isfinite(x) || !std::isfinite(g) || g < 0) return std::nullopt;
        positive_term = positive_term || (x != 0 && g > 0);
    }
    if (!positive_term) return std::nullopt;
    const LogWeighted data(given_x, given_g, N, std::move(lx), std::move(wx));
    const Fit f = fit(data, tol);
    if (!f.in_range) return std::nullopt;
    return Fit{f.R, data.rate(f.R), true};
}

LogWeighted::LogWeighted(const double* x, const double* g, int n, std::unique_ptr<double[]> lx_,
                         std::unique_ptr<double[]> lw_)
    : N(n), lx(std::move(lx_)), lw(std::move(lw_)) {
    // W at the scale where the largest weight lies in [1, 2), so that the sum is at
    // least 1: a weight that falls below that scale's range is below its rounding.
    constexpr double ln2 = 0x1.62e42fefa39efp-1;
    const int s = normalising_power(g, N).value_or(0);
    double W_s = 0;
    for (int i = 0; i < N; ++i) {
        W_s = std::ldexp(g[i], s) + W_s;
        const double ax = std::fabs(x[i]);
        // A term that is 0 for every R > 0: e^-Inf = 0 and 0 * lx = 0.
        const bool zero = ax == 0 || g[i] == 0;
        lx[i] = zero ? 0.0 : std::log(ax);
        lw[i] = zero ? -INFINITY : std::log(g[i]);
    }
    lW = std::log(W_s) - s * ln2;
}

Eval LogWeighted::sums(double R) const {
    double m = -INFINITY;
    for (int i = 0; i < N; ++i) m = std::fmax(m, R * lx[i] + lw[i]);
    double S0 = 0, S1 = 0;
    for (int i = 0; i < N; ++i) {
        const double t = std::exp((R * lx[i] + lw[i]) - m);
        S0 = t + S0;
        S1 = lx[i] * t + S1;
    }
    return {m, S0, S1};
}

// ln beta(R) = ln W - ln R - (m(R) + ln S0), S0 the sum times e^-m(R).
double LogWeighted::log_rate(double R, const Eval& s) const {
    return lW - (std::log(R) + (s.value + std::log(s.S0)));
}

// Weighted::DLDR() divided by W: beta * S1 / W = S1 / (R * S0) at any scale of the sums.
Eval LogWeighted::DLDR(double R) const {
    const Eval s = sums(R);
    const double z = 1 / R;
    const double psi = kolvar_numerics::psi(&z);
    const double A = -z - psi / (R * R);
    return {(A + log_rate(R, s) / (R * R)) + s.S1 / (R * s.S0), s.S0, s.S1};
}

double LogWeighted::rate(double R) const { return std::exp(log_rate(R, sums(R))); }

}  // namespace kolvar_estimator

double wkolvar(const double* x, const double* g, int n, double tol, double* beta) {
    kolvar_estimator::Weighted data(x, g, n);
    return kolvar_estimator::fit_in_range(data, tol, beta);
}
