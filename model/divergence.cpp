// The Kullback-Leibler divergence of two exponential-power densities.
//
// With ln p(x) = C_p - beta_p |x|^R_p, C = ln(beta)/R - lnGamma(1 + 1/R) - ln 2, and
// beta_p |X|^R_p a gamma variate of shape 1/R_p under p,
//   E_p beta_p |X|^R_p = 1/R_p,
//   E_p |X|^R_q = Gamma((R_q + 1)/R_p) / Gamma(1/R_p) * beta_p^(-R_q/R_p),
// so that KL(p || q) = C_p - C_q - 1/R_p + beta_q E_p |X|^R_q.  Written as
//   KL = (e^z - 1 - z) / R_q + D(R_p, R_q),
//   rho = ln beta_q - (R_q/R_p) ln beta_p,  g = lnGamma(1/R_p + R_q/R_p) - lnGamma(1/R_p),
//   z = rho + g + ln R_q,
//   D = (g + ln R_q + 1)/R_q + lnGamma(1 + 1/R_q) - lnGamma(1 + 1/R_p) - 1/R_p,
// D is the divergence from p of the nearest q of exponent R_q (beta_q at its best,
// z = 0), >= 0, and the first term what a rate off that best adds, >= 0.  Each term is
// formed where it is small: e^z - 1 - z by its series for |z| < 1/2 (no cancellation),
// and for R_p = R_q D = 0 and z = rho exactly (g = -ln R in exact arithmetic), so that
// KL(p, p) = 0 exactly and KL of one exponent keeps its relative digits however close
// the rates.  For R_p near R_q, D is a difference of terms of the size of
// a ln a, a = 1/min(R): its absolute error is some ulps of that (mpmath table of
// tests/ggdcore/kl_reference.py: relative 1e-12 over R 0.3 to 8, beta 1e-3 to 1e3).

#include "model/divergence.hpp"

#include <cmath>
#include <limits>

#include "numerics/special.hpp"

namespace kolvar_model {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// e^z - 1 - z: the Taylor series z^2/2! + z^3/3! + ... for |z| < 1/2 (the terms past
// the 20th are below 2^-53 of the sum), expm1(z) - z beyond, where the two differ by
// at least a fifth of expm1(z).
double exp_excess(double z) {
    if (!(std::fabs(z) < 0.5)) return std::expm1(z) - z;
    double term = z * z / 2, sum = 0;
    for (int k = 3; k <= 22; ++k) {
        sum += term;
        term *= z / k;
    }
    return sum;
}

double divergence(double Rp, double bp, double Rq, double bq) {
    if (!(valid_parameter(Rp) && valid_parameter(bp) && valid_parameter(Rq) &&
          valid_parameter(bq)))
        return nan;
    if (Rp == Rq && bp == bq) return 0;  // one law
    const double s = Rq / Rp;
    const double rho = std::log(bq) - s * std::log(bp);
    if (Rp == Rq) return exp_excess(rho) / Rq;
    namespace sf = kolvar_numerics;
    const double ap = 1 / Rp, aq = 1 / Rq;
    const double g = sf::log_gamma(ap + s) - sf::log_gamma(ap);
    const double lnRq = std::log(Rq);
    const double D = (g + lnRq + 1) * aq + sf::log_gamma_1p(aq) - sf::log_gamma_1p(ap) - ap;
    const double kl = exp_excess(rho + g + lnRq) * aq + (D > 0 ? D : 0);
    return kl;
}

}  // namespace

void ggd_kl(Column Rp, Column bp, Column Rq, Column bq, double* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out[i] = divergence(Rp[i], bp[i], Rq[i], bq[i]);
}

}  // namespace kolvar_model
