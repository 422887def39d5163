// The distribution functions of the exponential-power density
//   p(x) = R * beta^a / (2 * Gamma(a)) * exp(-z),   a = 1/R,   z = beta * |x|^R.
// z is a gamma variate of shape a, so with the regularized incomplete gamma functions
// P(a, z) (the central mass P(|X| <= |x|)) and Q(a, z) = 1 - P(a, z) (the outer mass)
//   F(x) = 1/2 + P(a, z)/2   (x >= 0),    F(x) = Q(a, z)/2   (x < 0),
// and the upper tail by symmetry; each tail is formed where it is small, never as 1 - F.
// The masses and the quantile's |x| come from numerics/power_gamma.hpp, which takes z in
// the form each of its regions needs (numerics/gamma_regions.hpp).  The density is
// exp(C - z) with the log normaliser C = ln(beta)/R - lnGamma(1 + a) - ln 2
// (R/Gamma(a) = 1/Gamma(1 + a)); where the masses take the uniform expansion (R below
// 1e-6, beta R near 1) C and z are of the size of a and cancel: there C - z is formed
// from Stirling's series and beta R - 1, m^R - 1 (below).
// Logarithms: ln p = C - z in closed form; ln F on the near side ln((1 + P)/2) (log1p),
// on the far side ln(Q/2) with ln Q from numerics/power_gamma.hpp, so that the tails keep
// their logarithms where they underflow.  F(b) - F(a) from the masses of each side of 0
// (ggd_prob).  The moments, kurtosis and entropy from ln Gamma.
// Every result is finite where the true value is a representable double and the limit
// (0, 1, +-Inf) where it is not; NaN only for invalid parameters or NaN arguments.
//
// Accuracy against the mpmath table (tests/ggdcore/ggd_kernels_reference.py, R from 0.05
// to 1000, beta from 1e-300 to 1e300): see tests/ggdcore/kernels_test.cpp for the bounds
// checked.  The arithmetic is ours apart from the C library's pow, exp, expm1, log, log1p,
// erf and erfc: builds for Octave and for MATLAB on Linux (glibc) give the same bits; the
// Windows modules link mingw-w64's C runtime (msvcrt and mingw-w64's own libm), whose
// functions may differ from glibc's in the last bit, so their results may differ in the
// last bits (not in accuracy class) from the Linux ones.

#include "model/distribution.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

#include "numerics/constants.hpp"
#include "numerics/power_gamma.hpp"
#include "numerics/special.hpp"

namespace kolvar_model {
namespace {

namespace sf = kolvar_numerics;
using sf::Method;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double largest = std::numeric_limits<double>::max();
constexpr double ln3 = 1.0986122886681098;  // ln 3
using kolvar_numerics::half_ln_2pi;
using kolvar_numerics::ln2;

// The per-call constants of one (R, beta).
struct Constants {
    bool valid = false;
    sf::PowerGamma g;
    double log_norm = nan;  // C, the log of the density at 0
    double stirling = nan;  // uniform: log_norm - a (ln(beta R) + 1)

    Constants(double R, double beta)
        : valid(valid_parameter(R) && valid_parameter(beta)),
          g(valid ? sf::PowerGamma(R, beta) : sf::PowerGamma(1, 1)) {  // (1, 1): unused
        if (!valid) return;
        if (g.method == Method::uniform) {
            // Stirling: lnGamma(1 + a) = (a + 1/2) ln a - a + ln(2 pi)/2 + 1/(12 a) + O(a^-3)
            stirling = 0.5 * std::log(R) - half_ln_2pi - ln2 - R / 12;
            log_norm = (std::log1p(g.excess) + 1) / R + stirling;
            return;
        }
        log_norm = g.ln_beta_R - g.lg1a - ln2;
    }
};

// Calls f(par, x[i], ...) for every element i of the columns x..., with one Constants for
// scalar parameters.
template <class F, class... Points>
void each(Column R, Column beta, double* out, std::size_t n, F f, Points... x) {
    if (R.size == 1 && beta.size == 1) {
        const Constants par(R[0], beta[0]);
        for (std::size_t i = 0; i < n; ++i) out[i] = f(par, x[i]...);
    } else {
        for (std::size_t i = 0; i < n; ++i) out[i] = f(Constants(R[i], beta[i]), x[i]...);
    }
}

template <class F>
void each(Column x, Column R, Column beta, double* out, std::size_t n, F f) {
    each(R, beta, out, n, f, x);
}

// ln of the density: C - z, in closed form (no underflow); -Inf at |x| = Inf.
double log_density(const Constants& par, double x) {
    if (!par.valid || x != x) return nan;
    const double ax = std::fabs(x);
    if (ax == inf) return -inf;
    if (par.g.method != Method::uniform) return par.log_norm - sf::power_rate(par.g, ax);
    if (ax == 0) return par.log_norm;
    // C - z = a (ln(beta R) - d) + (the rest of Stirling's C), where
    // ln(beta R) - d = (ln(1 + e) - e) - (1 + e) m keeps its digits for tiny e and m
    const double R = par.g.R, e = par.g.excess;
    return (-sf::excess_log(e) - (1 + e) * std::expm1(R * std::log(ax))) / R + par.stirling;
}

double density(const Constants& par, double x) { return std::exp(log_density(par, x)); }

// P(X <= x), or P(X > x) when upper, or its logarithm (in_logs).  The far tail (beyond
// |x| on the side away from the one asked for) is Q/2, the near one (1 + P)/2.
double tail(const Constants& par, double x, bool upper, bool in_logs) {
    if (!par.valid || x != x) return nan;
    const bool far = upper ? x > 0 : x < 0;
    const double ax = std::fabs(x);
    if (in_logs)
        return (far ? sf::power_log_q(par.g, ax) : std::log1p(sf::power_tail(par.g, ax, false))) -
               ln2;
    const double m = sf::power_tail(par.g, ax, far);
    return far ? 0.5 * m : 0.5 + 0.5 * m;
}

// F(b) - F(a): P(a < X <= b) for a <= b, its negative for a > b.  Across 0 the sum of the
// two central masses; on one side of 0 (mirrored to 0 <= lo <= hi) the difference of the
// central masses P or, where they exceed 1/2, of the outer masses Q, so that neither
// is a difference of values near 1.
double interval_mass(const Constants& par, double a, double b) {
    if (!par.valid || a != a || b != b) return nan;
    if (a > b) return -interval_mass(par, b, a);
    if (a < 0 && b > 0)
        return 0.5 * (sf::power_tail(par.g, -a, false) + sf::power_tail(par.g, b, false));
    const double lo = a >= 0 ? a : -b, hi = a >= 0 ? b : -a;
    const double P_hi = sf::power_tail(par.g, hi, false);
    if (P_hi <= 0.5) return 0.5 * (P_hi - sf::power_tail(par.g, lo, false));
    return 0.5 * (sf::power_tail(par.g, lo, true) - sf::power_tail(par.g, hi, true));
}

// ln v, the logarithm of the variance v = Gamma(3a)/Gamma(a) beta^(-2/R), a = 1/R, for
// valid R and beta.  The two log-gamma terms cancel where a is far from 1:
//   a > 100     both grow like a ln a: Stirling's series of their difference,
//               2a ln a + (3a - 1/2) ln 3 - 2a - 1/(18a) + (26/9720)/a^3 - (121/153090)/a^5,
//               the next term below 1e-17, with ln a = -ln R joined to the rate's term
//               (a is Inf below R = 5.6e-309, where ln v still is finite);
//   a < 2^-17   both are near -ln a: the series of lnGamma about 0 gives
//               -ln 3 - 2 gamma a + 4 zeta(2) a^2 - (26/3) zeta(3) a^3, the next term
//               below 1e-19.
double log_variance(double R, double beta) {
    constexpr double euler = 0.57721566490153286;  // Euler's gamma
    constexpr double zeta2 = 1.6449340668482264;   // pi^2/6
    constexpr double zeta3 = 1.2020569031595943;   // Apery's constant
    const double rate = 2 * std::log(beta) / R;
    const double a = 1 / R;
    if (a > 100) {
        const double R2 = R * R;
        return 2 * (-std::log(R) - std::log(beta) - 1 + 1.5 * ln3) / R - ln3 / 2 +
               R * (-1.0 / 18 + R2 * (26.0 / 9720 - R2 * (121.0 / 153090)));
    }
    if (a < 0x1p-17)
        return -ln3 + a * (-2 * euler + a * (4 * zeta2 - a * (26.0 / 3) * zeta3)) - rate;
    return sf::log_gamma(3 * a) - sf::log_gamma(a) - rate;
}

}  // namespace

void ggd_pdf(Column x, Column R, Column beta, double* out, std::size_t n) {
    each(x, R, beta, out, n, density);
}

void ggd_cdf(Column x, Column R, Column beta, bool upper, double* out, std::size_t n) {
    each(x, R, beta, out, n,
         [upper](const Constants& par, double xi) { return tail(par, xi, upper, false); });
}

void ggd_logpdf(Column x, Column R, Column beta, double* out, std::size_t n) {
    each(x, R, beta, out, n, log_density);
}

void ggd_logcdf(Column x, Column R, Column beta, bool upper, double* out, std::size_t n) {
    each(x, R, beta, out, n,
         [upper](const Constants& par, double xi) { return tail(par, xi, upper, true); });
}

void ggd_prob(Column a, Column b, Column R, Column beta, double* out, std::size_t n) {
    each(R, beta, out, n, interval_mass, a, b);
}

void ggd_inv(Column p, Column R, Column beta, double* out, std::size_t n) {
    each(p, R, beta, out, n, [](const Constants& par, double pi) {
        if (!par.valid || !(pi >= 0 && pi <= 1)) return nan;
        if (pi == 0) return -inf;
        if (pi == 1) return inf;
        if (pi == 0.5) return 0.0;
        const double q = pi < 0.5 ? pi : 1 - pi;  // 1 - p exact for p >= 1/2
        // |x| from the outer mass 2q
        const double m = sf::power_tail_inv(par.g, 2 * q);
        return pi < 0.5 ? -m : m;
    });
}

void ggd_entropy(Column R, Column beta, double* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const Constants par(R[i], beta[i]);
        if (!par.valid)
            out[i] = nan;
        else if (par.g.method == Method::uniform)
            // a - C with C = a (ln(beta R) + 1) + stirling: the a's cancel exactly
            out[i] = -std::log1p(par.g.excess) / par.g.R - par.stirling;
        else
            out[i] = par.g.a - par.log_norm;
    }
}

void ggd_kurtosis(Column R, Column beta, double* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const double r = R[i];
        const double a = 1 / r;
        if (!(valid_parameter(r) && valid_parameter(beta[i]))) {
            out[i] = nan;
        } else if (!(5 * a <= largest)) {
            out[i] = inf;  // Gamma(5a) beyond the doubles, and the kurtosis long before
        } else {
            // E X^4 / (E X^2)^2 = Gamma(5a) Gamma(a) / Gamma(3a)^2, which is 3 at R = 2
            const double l = sf::log_gamma(5 * a) + sf::log_gamma(a) - 2 * sf::log_gamma(3 * a);
            out[i] = 3 * std::expm1(l - ln3);
        }
    }
}

void ggd_moment(int k, Column R, Column beta, double* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const double r = R[i], b = beta[i];
        if (!(valid_parameter(r) && valid_parameter(b)) || k < 0) {
            out[i] = nan;
        } else if (k == 0) {
            out[i] = 1;
        } else if (k % 2 == 1) {
            out[i] = 0;  // symmetric about 0
        } else if (k == 2) {
            out[i] = std::exp(log_variance(r, b));
        } else if (!(1 / r <= largest)) {
            out[i] = inf;  // a = 1/R beyond the doubles
        } else {
            // Gamma((k + 1) a) / Gamma(a) beta^(-k a)
            const double a = 1 / r;
            out[i] =
                std::exp(sf::log_gamma((k + 1) * a) - sf::log_gamma(a) - k * (std::log(b) / r));
        }
    }
}

void ggd_var(Column R, Column beta, double* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const double r = R[i], b = beta[i];
        out[i] = valid_parameter(r) && valid_parameter(b) ? std::exp(log_variance(r, b)) : nan;
    }
}

}  // namespace kolvar_model
