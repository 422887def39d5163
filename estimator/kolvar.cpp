/*
 * Evaluates the slope in R of the negative log-likelihood for equally weighted samples, beta
 * following R. The constructor prepares magnitudes and logarithms once, and each pass of the
 * search in fit_in_range() sums over them.
 */
#include "estimator/unweighted.hpp"

#include <cmath>

#include "estimator/drivers.hpp"
#include "estimator/samples.hpp"
#include "numerics/psi.hpp"

namespace kolvar_estimator {

Unweighted::Unweighted(const double* x, int n) : N(n), ax(work_array(n)), lx(work_array(n)) {
    set_up_magnitudes(x, N, ax.get(), lx.get());
}

Eval Unweighted::DLDR(double R) const {
    double S0 = 0, S1 = 0;
    for (int i = 0; i < N; ++i) {
        const double p = std::pow(ax[i], R);
        S0 = S0 + p;
        S1 = S1 + p * lx[i];
    }
    return {objective(R, N, S0, S1), S0, S1};
}

double Unweighted::objective(double R, int N, double S0, double S1) {
    const double n = N;
    const double z = 1 / R;
    // Rate that maximises the likelihood at this R: n = 4, R = 2 and S0 = 8 give 4 / 16 = 0.25.
    const double beta = n / (R * S0);
    const double dbeta = ((-n) * (z + S1 / S0)) / (R * S0);  // d beta(R) / dR
    const double psi = kolvar_numerics::psi(&z);
    // Total derivative of -L through beta(R).  -n*dbeta/(R*beta) and S0*dbeta cancel
    // in exact arithmetic (n/(R*beta) = S0); both are kept, and so is their residue.
    const double T = ((-n) / R - (n * psi) / (R * R)) - (n * dbeta) / (R * beta);
    return (T + (n * std::log(beta)) / (R * R)) + (beta * S1 + S0 * dbeta);
}

// Adds the same powers in the same index order as DLDR, so both give the same S0 bits.
double Unweighted::S0(double R) const {
    double sum = 0;
    for (int i = 0; i < N; ++i) sum = sum + std::pow(ax[i], R);
    return sum;
}

// Rescales ax and lx in place, so later passes see scaled samples and their beta must be scaled
// back.
std::optional<int> Unweighted::normalise_samples() {
    return normalise_magnitudes(N, ax.get(), lx.get());
}

}  // namespace kolvar_estimator

double kolvar(const double* x, int n, double tol, double* beta) {
    kolvar_estimator::Unweighted data(x, n);
    return kolvar_estimator::fit_in_range(data, tol, beta);
}
