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
using kolvar_numerics::half_ln_2pi;
using kolvar_numerics::ln2;

// The per-call constants of one (R, beta).
struct Law {
    bool valid = false;
    sf::PowerGamma g;
    double log_norm = nan;  // C, the log of the density at 0
    double stirling = nan;  // uniform: log_norm - a (ln(beta R) + 1)

    Law(double R, double beta)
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

// Calls f(law, element) for every element, with one Law for scalar parameters.
template <class F>
void each(Column x, Column R, Column beta, double* out, std::size_t n, F f) {
    if (R.size == 1 && beta.size == 1) {
        const Law law(R[0], beta[0]);
        for (std::size_t i = 0; i < n; ++i) out[i] = f(law, x[i]);
    } else {
        for (std::size_t i = 0; i < n; ++i) out[i] = f(Law(R[i], beta[i]), x[i]);
    }
}

double density(const Law& law, double x) {
    if (!law.valid || x != x) return nan;
    const double ax = std::fabs(x);
    if (ax == inf) return 0;
    if (law.g.method != Method::uniform) return std::exp(law.log_norm - sf::power_rate(law.g, ax));
    if (ax == 0) return std::exp(law.log_norm);
    // C - z = a (ln(beta R) - d) + (the rest of Stirling's C), where
    // ln(beta R) - d = (ln(1 + e) - e) - (1 + e) m keeps its digits for tiny e and m
    const double R = law.g.R, e = law.g.excess;
    return std::exp((-sf::excess_log(e) - (1 + e) * std::expm1(R * std::log(ax))) / R +
                    law.stirling);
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
    constexpr double ln3 = 1.0986122886681098;     // ln 3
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

// The constants of the draws for one valid (R, beta), in the order of operations of
// ggdrnd's former arithmetic, so that the draws keep their bits: for R below about
// 5.6e-309, 1/R and d are Inf and so is every draw (only the squeeze accepts).
struct Trial {
    double R, d, c, offset;  // offset = ln d - ln beta: G/beta in logarithms
    Trial(double R_, double beta)
        : R(R_),
          d(1 / R_ - 1.0 / 3 + (R_ > 1 ? 1 : 0)),
          c(1 / std::sqrt(9 * d)),
          offset(std::log(d) - std::log(beta)) {}

    // Accepts the trial (n, u) or not; x the signed draw when accepted.  The squeeze
    // u < q = 1 - 0.0331 n^4 accepts most; the other trials when t = c n > -1 and
    //   ln u < bound = n^2/2 + d (1 - v + ln v),   v = (1 + t)^3,
    // with 1 - v + ln v = 3 log1p(t) - t (3 + t (3 + t)), which keeps its digits for small
    // t (large d); bound is NaN for d = Inf.  Given n and acceptance, u is uniform below q
    // when squeezed, else between max(q, 0) and min(1, e^bound): the lower half of that
    // range gives the sign, independently of the variate, which depends on n alone.
    // ln G = ln d + 3 ln(1 + c n), so that a G beyond the doubles keeps its draw.
    bool accept(double n, double u, double& x) const {
        const double n2 = n * n;
        const double q = 1 - 0.0331 * (n2 * n2);
        bool negative = 2 * u < q;
        if (!(u < q)) {
            const double t = c * n < -1 ? -1 : c * n;  // t <= -1: bound -Inf, rejected
            const double bound = n2 / 2 + d * (3 * std::log1p(t) - t * (3 + t * (3 + t)));
            if (!(t > -1 && std::log(u) < bound)) return false;
            const double top = std::exp(bound) < 1 ? std::exp(bound) : 1;
            negative = 2 * u < (q > 0 ? q : 0) + top;
        }
        // the sign without a branch: it is a coin toss, which no predictor learns
        x = (negative ? -1.0 : 1.0) * std::exp((offset + 3 * std::log(1 + c * n)) / R);
        return true;
    }
};

}  // namespace

void ggd_pdf(Column x, Column R, Column beta, double* out, std::size_t n) {
    each(x, R, beta, out, n, density);
}

void ggd_cdf(Column x, Column R, Column beta, bool upper, double* out, std::size_t n) {
    each(x, R, beta, out, n, [upper](const Law& law, double xi) {
        if (!law.valid || xi != xi) return nan;
        // The far tail (beyond |x| on the side away from the one asked for) is Q/2.
        const bool far = upper ? xi > 0 : xi < 0;
        const double m = sf::power_tail(law.g, std::fabs(xi), far);
        return far ? 0.5 * m : 0.5 + 0.5 * m;
    });
}

void ggd_inv(Column p, Column R, Column beta, double* out, std::size_t n) {
    each(p, R, beta, out, n, [](const Law& law, double pi) {
        if (!law.valid || !(pi >= 0 && pi <= 1)) return nan;
        if (pi == 0) return -inf;
        if (pi == 1) return inf;
        if (pi == 0.5) return 0.0;
        const double q = pi < 0.5 ? pi : 1 - pi;  // 1 - p exact for p >= 1/2
        // |x| from the outer mass 2q
        const double m = sf::power_tail_inv(law.g, 2 * q);
        return pi < 0.5 ? -m : m;
    });
}

std::size_t ggd_trials(const double* n, const double* u, Column R, Column beta, int tries,
                       std::size_t* target, std::size_t k, double* x) {
    std::size_t left = 0;
    const auto run = [&](auto law_of) {
        for (std::size_t j = 0; j < k; ++j) {
            const std::size_t e = target[j];
            const Trial& law = law_of(e);
            bool done = law.accept(n[j], u[j], x[e]);
            if (!done && tries == 2) done = law.accept(n[k + j], u[k + j], x[e]);
            if (!done) {
                x[e] = nan;
                target[left++] = e;
            }
        }
    };
    if (k == 0) return 0;
    if (R.size == 1 && beta.size == 1) {
        const Trial common(R[0], beta[0]);
        run([&common](std::size_t) -> const Trial& { return common; });
    } else {
        run([&R, &beta](std::size_t e) { return Trial(R[e], beta[e]); });
    }
    return left;
}

void ggd_var(Column R, Column beta, double* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const double r = R[i], b = beta[i];
        out[i] = valid_parameter(r) && valid_parameter(b) ? std::exp(log_variance(r, b)) : nan;
    }
}

}  // namespace kolvar_model
