// The distribution functions of the exponential-power density
//   p(x) = R * beta^a / (2 * Gamma(a)) * exp(-z),   a = 1/R,   z = beta * |x|^R.
// z is a gamma variate of shape a, so with the regularized incomplete gamma functions
// P(a, z) (the central mass P(|X| <= |x|)) and Q(a, z) = 1 - P(a, z) (the outer mass)
//   F(x) = 1/2 + P(a, z)/2   (x >= 0),    F(x) = Q(a, z)/2   (x < 0),
// and the upper tail by symmetry; each tail is formed where it is small, never as 1 - F.
// The density is exp(C - z) with the log normaliser C = ln(beta)/R - lnGamma(1 + a) - ln 2
// (R/Gamma(a) = 1/Gamma(1 + a)).
//
// Regions (per call constants of (R, beta) in Constants, hoisted when R and beta are scalars):
//   R = 1, R = 2   closed forms: Q = exp(-z), P = -expm1(-z); Q = erfc(u), P = erf(u)
//                  with u = sqrt(beta)*|x|; quantiles -log(2q) and erfc^-1(2q).
//   z <= 2^-30     z may underflow while P does not (R large: P(0.01, 1e-400) ~ 1e-4):
//                  P = w/Gamma(1 + a) * (1 - a z/(a + 1)) with w = z^a = |x| beta^a taken
//                  in logarithms (ln w = ln|x| + ln(beta)/R), the next term below 2^-60;
//                  Q = -expm1(ln P).
//   a < 2^-960     Boost's incomplete gamma fails for subnormal-like shapes;
//                  Q(a, z) = a E1(z) (1 + O(a ln z)) is taken as (a/a0) Q(a0, z), a0 = 2^-960.
//   a > 1e6        (R < 1e-6) z lies within a few sqrt(a) of a: Temme's uniform expansion
//                  Q = erfc(y)/2 + exp(-y^2)/sqrt(2 pi a) (C0(eta) + C1(eta)/a),
//                  y = eta sqrt(a/2), eta^2/2 = lambda - 1 - ln lambda, lambda = z/a, with
//                  lambda - 1 = beta R |x|^R - 1 formed without cancellation (exact product
//                  beta*R, expm1(R ln|x|)); the terms left out are below 1e-15 relative.
//   otherwise      Boost's gamma_p, gamma_q and their inverses (numerics/special.hpp),
//                  z = beta * pow(|x|, R), or (beta*h)*h with h = |x|^(R/2) where |x|^R
//                  leaves the normal range, or exp(ln beta + R ln|x|) beyond.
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
#include "numerics/special.hpp"

namespace kolvar_model {
namespace {

namespace sf = kolvar_numerics;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double smallest_normal = std::numeric_limits<double>::min();
constexpr double largest = std::numeric_limits<double>::max();
using kolvar_numerics::half_ln_2pi;
using kolvar_numerics::inv_sqrt2;
using kolvar_numerics::ln2;
constexpr double inv_sqrt_pi = 0.56418958354775628695;  // 1/sqrt(pi)
constexpr double tiny_z = 0x1p-30;       // below it P(a, z) from two terms of its series
constexpr double tiny_shape = 0x1p-960;  // a0: below it Q(a, z) scales with a
constexpr double large_shape = 1e6;      // above it the uniform expansion

bool is_normal(double v) { return v >= smallest_normal && v <= largest; }

// beta*R - 1 without the cancellation of a rounded product near 1 (R < 1e-6 here):
// Dekker's exact product of beta*2^-60 and R*2^60, split into 26-bit halves.
double rate_shape_excess(double beta, double R) {
    const double b = beta * 0x1p-60;
    const double r = R * 0x1p60;
    const double prod = b * r;
    if (!(prod > 0.5 && prod < 2)) return prod - 1;
    constexpr double splitter = 134217729.0;  // 2^27 + 1
    const double bc = splitter * b, bh = bc - (bc - b), bl = b - bh;
    const double rc = splitter * r, rh = rc - (rc - r), rl = r - rh;
    const double err = ((bh * rh - prod) + bh * rl + bl * rh) + bl * rl;
    return (prod - 1) + err;  // prod - 1 exact for prod in [1/2, 2]
}

// The per-call constants of one (R, beta), and the kind of region it lies in.
struct Constants {
    enum Kind { invalid, laplace, normal, shape_two, general, huge_shape };
    Kind kind = invalid;
    double R = nan, beta = nan, a = nan;
    double ln_beta = nan;
    double ln_beta_R = nan;  // ln(beta)/R = ln(beta^a)
    double lg1a = nan;       // lnGamma(1 + a)
    double log_norm = nan;   // C, the log of the density at 0
    double sqrt_beta = nan;  // R = 2
    double s = nan;          // beta^-a, the scale, when a normal double
    double e = nan;          // huge_shape: beta R - 1
    double log1p_e = nan;    // huge_shape: ln(beta R)
    double stirling = nan;   // huge_shape: log_norm - a (ln(beta R) + 1)

    Constants(double R_, double beta_) : R(R_), beta(beta_) {
        if (!(valid_parameter(R) && valid_parameter(beta))) return;
        a = 1 / R;
        ln_beta = std::log(beta);
        ln_beta_R = ln_beta / R;
        const double si = std::pow(beta, -a);
        s = is_normal(si) ? si : nan;
        if (!(a <= large_shape)) {
            kind = huge_shape;
            e = rate_shape_excess(beta, R);
            log1p_e = std::log1p(e);
            // Stirling: lnGamma(1 + a) = (a + 1/2) ln a - a + ln(2 pi)/2 + 1/(12 a) + O(a^-3)
            stirling = 0.5 * std::log(R) - half_ln_2pi - ln2 - R / 12;
            log_norm = (log1p_e + 1) / R + stirling;
            return;
        }
        lg1a = sf::log_gamma(1 + a);
        log_norm = ln_beta_R - lg1a - ln2;
        if (R == 1) {
            kind = laplace;
        } else if (R == 2) {
            kind = normal;
            sqrt_beta = std::sqrt(beta);
        } else if (R == 0.5) {
            kind = shape_two;  // a = 2: the quantile from the closed form of Q(2, z)
        } else {
            kind = general;
        }
    }
};

// z = beta * |x|^R for |x| >= 0 in the general kind.
double rate_power(const Constants& par, double ax) {
    const double t = std::pow(ax, par.R);
    if (is_normal(t)) return par.beta * t;
    // beta*h = sqrt(beta z) stays in range wherever z does
    const double h = std::pow(ax, par.R / 2);
    if (is_normal(h)) return (par.beta * h) * h;
    return std::exp(par.ln_beta + par.R * std::log(ax));  // z beyond 1e290 or below 1e-300
}

// ---- the uniform expansion for large shapes (huge_shape kind) ----

// lambda - 1 - ln(lambda) for d = lambda - 1 >= -1, without cancellation near 0.
double excess_log(double d) {
    if (std::fabs(d) >= 0.1) return d - std::log1p(d);
    // d^2 * sum_k (-d)^k / (k + 2), 17 terms for |d| < 0.1
    double sum = 0;
    for (int k = 16; k >= 0; --k) sum = 1.0 / (k + 2) - d * sum;
    return d * d * sum;
}

// C0(eta) + C1(eta)/a of Temme's expansion, |eta| < 0.06 (Taylor coefficients of
// DiDonato and Morris); beyond, the exp(-y^2) factor is 0 in double.
double temme_correction(double eta, double R) {
    constexpr double c0[] = {-1.0 / 3,   1.0 / 12,        -2.0 / 135,  1.0 / 864,
                             1.0 / 2835, -139.0 / 777600, 1.0 / 25515, -571.0 / 261273600};
    double s0 = 0;
    for (int k = 7; k >= 0; --k) s0 = s0 * eta + c0[k];
    const double s1 = -1.0 / 540 - eta / 288;
    return s0 + s1 * R;
}

// y and eta for d = lambda - 1.
struct Uniform {
    double y;
    double eta;
};

Uniform uniform_variable(double d, double R) {
    if (d == 0) return {0, 0};
    const double h = excess_log(d);
    const double eta = std::copysign(std::sqrt(2 * h), d);
    return {eta * std::sqrt(0.5 / R), eta};
}

// Q(a, z) (outer) or P(a, z) for the huge_shape kind from y, eta.
double uniform_tail(const Uniform& u, double R, bool outer) {
    const double y = outer ? u.y : -u.y;
    if (y > 40) return 0;
    if (y < -40) return 1;
    const double corr = std::exp(-u.y * u.y) * std::sqrt(R) * (inv_sqrt_pi * inv_sqrt2) *
                        temme_correction(u.eta, R);
    return 0.5 * std::erfc(y) + (outer ? corr : -corr);
}

// lambda - 1 at |x| for the huge_shape kind.
double spread_excess(const Constants& par, double ax) {
    const double m = std::expm1(par.R * std::log(ax));  // |x|^R - 1
    return par.e + (1 + par.e) * m;
}

// d from eta: Temme's series of lambda(eta), then one Newton step on
// excess_log(d) = eta^2/2.
double excess_from_eta(double eta) {
    constexpr double c[] = {0,          1,          1.0 / 3,     1.0 / 36,
                            -1.0 / 270, 1.0 / 4320, 1.0 / 17010, -139.0 / 5443200};
    double d = 0;
    for (int k = 7; k >= 1; --k) d = (d + c[k]) * eta;
    if (d != 0) d -= (excess_log(d) - 0.5 * eta * eta) * (1 + d) / d;
    return d;
}

// ---- the central and outer masses ----

// P(a, z) (outer false) or Q(a, z) (outer true) at |x| = ax.
double mass(const Constants& par, double ax, bool outer) {
    if (ax == inf) return outer ? 0 : 1;
    switch (par.kind) {
        case Constants::laplace: {
            const double z = par.beta * ax;
            return outer ? std::exp(-z) : -std::expm1(-z);
        }
        case Constants::normal: {
            const double u = par.sqrt_beta * ax;
            return outer ? std::erfc(u) : std::erf(u);
        }
        case Constants::huge_shape:
            if (ax == 0) return outer ? 1 : 0;
            return uniform_tail(uniform_variable(spread_excess(par, ax), par.R), par.R, outer);
        default: break;
    }
    const double a = par.a;
    const double z = rate_power(par, ax);
    if (z <= tiny_z) {
        // ln P = a ln z - lnGamma(1 + a) + ln(1 - a z/(a + 1))
        const double lnP = (std::log(ax) + par.ln_beta_R) - par.lg1a + std::log1p(-a * z / (a + 1));
        return outer ? -std::expm1(lnP) : std::exp(lnP);
    }
    if (a < tiny_shape) {
        const double Q = sf::gamma_q(tiny_shape, z) * (a / tiny_shape);
        return outer ? Q : 1 - Q;
    }
    return outer ? sf::gamma_q(a, z) : sf::gamma_p(a, z);
}

// ---- quantile ----

// z with Q(2, z) = exp(-z) (1 + z) = t (outer) or P(2, z) = 1 - Q(2, z) = c: Newton steps
// on ln(1 + z) - z = ln t, concave and decreasing, so that from z0 = L + ln(1 + L),
// L = -ln t, they approach the root from above; or on ln P(2, z) = ln c from
// z0 = sqrt(2c), with P from its series exp(-z) sum_{k>=2} z^k/k! below z = 1.  Both
// converge quadratically: after a step below 2^-30 relative the next would be below 2^-55.
double square_root_of_mass(double t, double c, bool central) {
    if (!central) {
        const double ln_t = std::log(t);
        double z = -ln_t + std::log1p(-ln_t);
        for (int k = 0; k < 20; ++k) {
            const double step = (std::log1p(z) - z - ln_t) * (1 + z) / z;
            z += step;
            if (!(std::fabs(step) > 0x1p-30 * z)) break;
        }
        return z;
    }
    const double ln_c = std::log(c);
    double z = std::sqrt(2 * c);
    for (int k = 0; k < 40; ++k) {
        double P;
        if (z < 1) {
            double term = z * z / 2, sum = term;
            for (int j = 3; term > 0x1p-56 * sum; ++j) sum += term *= z / j;
            P = std::exp(-z) * sum;
        } else {
            P = 1 - std::exp(-z) * (1 + z);
        }
        // d ln P / dz = z exp(-z) / P
        const double step = (ln_c - std::log(P)) * P / (z * std::exp(-z));
        z += step;
        if (!(std::fabs(step) > 0x1p-30 * z)) break;
    }
    return z;
}

// |x| from z = beta |x|^R (general kind): (z/beta)^a.
double magnitude(const Constants& par, double z) {
    const double r = z / par.beta;
    if (is_normal(r)) return std::pow(r, par.a);
    return std::exp(par.a * std::log(z) - par.ln_beta_R);
}

// |x| from ln w, w = z^a = |x| beta^a: w * beta^-a.
double magnitude_from_log_w(const Constants& par, double ln_w) {
    const double w = std::exp(ln_w);
    if (is_normal(w) && par.s == par.s) return w * par.s;
    return std::exp(ln_w - par.ln_beta_R);
}

// |x| with central mass P(a, z) = c and outer mass Q(a, z) = t = 1 - c, for q = min(p, 1-p)
// in (0, 1/2): t = 2q, c = 1 - 2q (exact for q >= 1/4, and then the one solved for).
double quantile_magnitude(const Constants& par, double q) {
    const bool central = q >= 0.25;
    const double t = 2 * q;
    const double c = 1 - t;
    switch (par.kind) {
        case Constants::laplace: return -std::log(t) / par.beta;
        case Constants::normal: return sf::normal_upper_quantile(t) * inv_sqrt2 / par.sqrt_beta;
        case Constants::shape_two: return magnitude(par, square_root_of_mass(t, c, central));
        case Constants::huge_shape: {
            // y with Q = t: from the leading term erfc(y)/2, then Newton steps on the
            // expansion, whose slope is that of the leading term to O(1/sqrt(a)).
            double y = central ? -sf::normal_upper_quantile(2 * c) * inv_sqrt2
                               : sf::normal_upper_quantile(2 * t) * inv_sqrt2;
            for (int k = 0; k < 8; ++k) {
                const Uniform u = {y, y * std::sqrt(2 * par.R)};
                const double f =
                    central ? uniform_tail(u, par.R, false) - c : uniform_tail(u, par.R, true) - t;
                const double slope = std::exp(-y * y) * inv_sqrt_pi;
                if (!(slope > 0)) break;
                const double step = central ? -f / slope : f / slope;
                y += step;
                if (std::fabs(step) <= 0x1p-52 * std::fabs(y)) break;
            }
            const double d = excess_from_eta(y * std::sqrt(2 * par.R));
            // ln|x| = (ln(1 + d) - ln(1 + e)) / R
            return std::exp(std::log1p((d - par.e) / (1 + par.e)) / par.R);
        }
        default: break;
    }
    const double a = par.a;
    // The tiny-z region: w = z^a from P = w/Gamma(1 + a) (1 - a z/(a + 1)).
    const double lnP = central ? std::log(c) : std::log1p(-t);
    const double ln_w0 = lnP + par.lg1a;
    const double z0 = std::exp(par.R * ln_w0);
    if (z0 <= tiny_z) return magnitude_from_log_w(par, ln_w0 - std::log1p(-a * z0 / (a + 1)));
    if (a < tiny_shape) return magnitude(par, sf::gamma_q_inv(tiny_shape, t * (tiny_shape / a)));
    return magnitude(par, central ? sf::gamma_p_inv(a, c) : sf::gamma_q_inv(a, t));
}

// Calls f(par, element) for every element, with one Constants for scalar parameters.
template <class F>
void each(Column x, Column R, Column beta, double* out, std::size_t n, F f) {
    if (R.size == 1 && beta.size == 1) {
        const Constants par(R[0], beta[0]);
        for (std::size_t i = 0; i < n; ++i) out[i] = f(par, x[i]);
    } else {
        for (std::size_t i = 0; i < n; ++i) out[i] = f(Constants(R[i], beta[i]), x[i]);
    }
}

double density(const Constants& par, double x) {
    if (par.kind == Constants::invalid || x != x) return nan;
    const double ax = std::fabs(x);
    if (ax == inf) return 0;
    switch (par.kind) {
        case Constants::laplace: return std::exp(par.log_norm - par.beta * ax);
        case Constants::normal: return std::exp(par.log_norm - (par.beta * ax) * ax);
        case Constants::huge_shape:
            if (ax == 0) return std::exp(par.log_norm);
            // C - z = a (ln(beta R) - d) + (the rest of Stirling's C), where
            // ln(beta R) - d = (ln(1 + e) - e) - (1 + e) m keeps its digits for tiny e and m
            return std::exp((-excess_log(par.e) - (1 + par.e) * std::expm1(par.R * std::log(ax))) /
                                par.R +
                            par.stirling);
        default: return std::exp(par.log_norm - rate_power(par, ax));
    }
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
    each(x, R, beta, out, n, [upper](const Constants& par, double xi) {
        if (par.kind == Constants::invalid || xi != xi) return nan;
        // The far tail (beyond |x| on the side away from the one asked for) is Q/2.
        const bool far = upper ? xi > 0 : xi < 0;
        const double m = mass(par, std::fabs(xi), far);
        return far ? 0.5 * m : 0.5 + 0.5 * m;
    });
}

void ggd_inv(Column p, Column R, Column beta, double* out, std::size_t n) {
    each(p, R, beta, out, n, [](const Constants& par, double pi) {
        if (par.kind == Constants::invalid || !(pi >= 0 && pi <= 1)) return nan;
        if (pi == 0) return -inf;
        if (pi == 1) return inf;
        if (pi == 0.5) return 0.0;
        const double q = pi < 0.5 ? pi : 1 - pi;  // 1 - p exact for p >= 1/2
        const double m = quantile_magnitude(par, q);
        return pi < 0.5 ? -m : m;
    });
}

std::size_t ggd_trials(const double* n, const double* u, Column R, Column beta, int tries,
                       std::size_t* target, std::size_t k, double* x) {
    std::size_t left = 0;
    const auto run = [&](auto law_of) {
        for (std::size_t j = 0; j < k; ++j) {
            const std::size_t e = target[j];
            const Trial& par = law_of(e);
            bool done = par.accept(n[j], u[j], x[e]);
            if (!done && tries == 2) done = par.accept(n[k + j], u[k + j], x[e]);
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
