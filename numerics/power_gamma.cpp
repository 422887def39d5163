// The incomplete gamma functions at z = beta m^R (see power_gamma.hpp), by regions 1 to
// 6 of numerics/gamma_regions.hpp, and regions 7 to 9 through numerics/special.hpp at z:
//   z = beta * pow(m, R), or (beta*h)*h with h = m^(R/2) where m^R leaves the normal
//   range, or exp(ln beta + R ln m) beyond;
//   uniform (R < 1e-6, z within a few sqrt(a) of a): Temme's uniform expansion
//     Q = erfc(y)/2 + exp(-y^2)/sqrt(2 pi a) (C0(eta) + C1(eta)/a),
//     y = eta sqrt(a/2), eta^2/2 = l - 1 - ln l, l = z/a, with l - 1 = beta R m^R - 1
//     formed without cancellation (exact product beta*R, expm1(R ln m)); the terms
//     left out are below 1e-15 relative.
//   hoisted (1 < a <= 20, z > 2^-30): with w = m beta^a = z^a,
//     P = w e^-z / Gamma(1 + a) * sum_n z^n / ((a + 1) ... (a + n))          (z < a),
//     Q = w e^-z / Gamma(a) / (z + 1 - a - 1(1 - a)/(z + 3 - a - 2(2 - a)/...))  (z >= a),
//     the fraction by the three-term recurrence of its convergents; both end at a
//     relative change below 2^-53 (at most 66 terms for a <= 20), or after max_terms,
//     where Boost takes over.
// The arithmetic is ours apart from the C library's pow, exp, expm1, log, log1p, erf
// and erfc.

#include "numerics/power_gamma.hpp"

#include <cmath>
#include <limits>

#include "numerics/constants.hpp"
#include "numerics/special.hpp"

namespace kolvar_numerics {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double smallest_normal = std::numeric_limits<double>::min();
constexpr double largest = std::numeric_limits<double>::max();
constexpr double inv_sqrt_pi = 0.56418958354775628695;  // 1/sqrt(pi)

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

// ---- the series and the fraction with the call's prefix (region 9, hoisted) ----

constexpr int max_terms = 200;
constexpr double eps = std::numeric_limits<double>::epsilon();
constexpr double smallest_prefix = 0x1p-1000;  // below, the tail may leave the normal range

// P(a, z) / (w e^-z / Gamma(1 + a)) = sum_n z^n / ((a + 1) ... (a + n)); NaN if
// unfinished.  The quotients z/(a + n) do not wait for each other.
double series_cofactor(double a, double z) {
    double term = 1, sum = 1;
    for (int n = 1; n < max_terms; ++n) {
        term *= z / (a + n);
        sum += term;
        if (term <= eps * sum) return sum;
    }
    return nan;
}

// Q(a, z) / (w e^-z / Gamma(a)) = 1 / (b0 + a1/(b1 + a2/(b2 + ...))), a_k = k(a - k),
// b_k = z - a + 1 + 2k, by the three-term recurrence of the convergents A/B, whose
// successive differences are A_k B_(k-1) - A_(k-1) B_k = -a_k (the same at k - 1): a
// product, so that the test of a relative change below 2^-53 needs no division.  A, B
// grow like the product of the b_k and are scaled by 2^-512 (exactly) beyond 2^512.
// NaN if unfinished.  b0 >= 1 for z >= a.
double fraction_cofactor(double a, double z) {
    double b = z - a + 1;
    double A0 = 1, B0 = 0;  // the convergent before the first: A_-1/B_-1
    double A1 = b, B1 = 1;
    double diff = -1;  // A_0 B_-1 - A_-1 B_0 = -1
    for (int k = 1; k < max_terms; ++k) {
        const double ak = k * (a - k);
        b += 2;
        const double A2 = b * A1 + ak * A0;
        const double B2 = b * B1 + ak * B0;
        diff *= -ak;
        A0 = A1, B0 = B1, A1 = A2, B1 = B2;
        if (std::fabs(diff) <= eps * std::fabs(A1 * B0)) return B1 / A1;
        if (std::fabs(A1) > 0x1p512) {
            A0 *= 0x1p-512, B0 *= 0x1p-512, A1 *= 0x1p-512, B1 *= 0x1p-512;
            diff *= 0x1p-1024;
        }
    }
    return nan;
}

// P (upper false) or Q at z = beta m^R for hoisted shapes; NaN where e^-z or the prefix
// leaves the normal range or an expansion is unfinished (the caller then takes Boost).
double hoisted_tail(const PowerGamma& g, double m, double z, bool upper) {
    const double e = std::exp(-z);
    if (!(e >= smallest_normal)) return nan;  // z beyond 708: e^-z has lost digits
    if (hoisted_series(g.a, z)) {
        const double prefix = (m * g.series_scale) * e;
        if (!(prefix >= smallest_prefix && prefix <= largest)) return nan;
        const double P = prefix * series_cofactor(g.a, z);
        return upper ? 1 - P : P;
    }
    const double prefix = (m * g.fraction_scale) * e;
    if (!(prefix >= smallest_prefix && prefix <= largest)) return nan;
    const double Q = prefix * fraction_cofactor(g.a, z);
    return upper ? Q : 1 - Q;
}

// ---- the uniform expansion for large shapes (region 4) ----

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

// y and eta for d = l - 1.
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

// Q(a, z) (upper) or P(a, z) from y, eta.
double uniform_tail(const Uniform& u, double R, bool upper) {
    const double y = upper ? u.y : -u.y;
    if (y > 40) return 0;
    if (y < -40) return 1;
    const double corr = std::exp(-u.y * u.y) * std::sqrt(R) * (inv_sqrt_pi * inv_sqrt2) *
                        temme_correction(u.eta, R);
    return 0.5 * std::erfc(y) + (upper ? corr : -corr);
}

// l - 1 at m.
double uniform_excess(const PowerGamma& g, double m) {
    const double r = std::expm1(g.R * std::log(m));  // m^R - 1
    return g.excess + (1 + g.excess) * r;
}

// d from eta: Temme's series of l(eta), then one Newton step on excess_log(d) = eta^2/2.
double excess_from_eta(double eta) {
    constexpr double c[] = {0,          1,          1.0 / 3,     1.0 / 36,
                            -1.0 / 270, 1.0 / 4320, 1.0 / 17010, -139.0 / 5443200};
    double d = 0;
    for (int k = 7; k >= 1; --k) d = (d + c[k]) * eta;
    if (d != 0) d -= (excess_log(d) - 0.5 * eta * eta) * (1 + d) / d;
    return d;
}

// m with Q = t (upper) or P = c: y from the leading term erfc(y)/2, then Newton steps on
// the expansion, whose slope is that of the leading term to O(1/sqrt(a)).
double uniform_tail_inv(const PowerGamma& g, double t, double c, bool central) {
    double y = central ? -normal_upper_quantile(2 * c) * inv_sqrt2
                       : normal_upper_quantile(2 * t) * inv_sqrt2;
    for (int k = 0; k < 8; ++k) {
        const Uniform u = {y, y * std::sqrt(2 * g.R)};
        const double f = central ? uniform_tail(u, g.R, false) - c : uniform_tail(u, g.R, true) - t;
        const double slope = std::exp(-y * y) * inv_sqrt_pi;
        if (!(slope > 0)) break;
        const double step = central ? -f / slope : f / slope;
        y += step;
        if (std::fabs(step) <= 0x1p-52 * std::fabs(y)) break;
    }
    const double d = excess_from_eta(y * std::sqrt(2 * g.R));
    // ln m = (ln(1 + d) - ln(1 + e)) / R
    return std::exp(std::log1p((d - g.excess) / (1 + g.excess)) / g.R);
}

// ---- the quantile of a = 2 (region 3) ----

// z with Q(2, z) = exp(-z) (1 + z) = t (outer) or P(2, z) = 1 - Q(2, z) = c: Newton steps
// on ln(1 + z) - z = ln t, concave and decreasing, so that from z0 = L + ln(1 + L),
// L = -ln t, they approach the root from above; or on ln P(2, z) = ln c from
// z0 = sqrt(2c), with P from its series exp(-z) sum_{k>=2} z^k/k! below z = 1.  Both
// converge quadratically: after a step below 2^-30 relative the next would be below 2^-55.
double shape_two_tail_inv(double t, double c, bool central) {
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

// m from z = beta m^R: (z/beta)^a.
double magnitude(const PowerGamma& g, double z) {
    const double r = z / g.beta;
    if (is_normal(r)) return std::pow(r, g.a);
    return std::exp(g.a * std::log(z) - g.ln_beta_R);
}

// m from ln w, w = z^a = m beta^a: w * beta^-a.
double magnitude_from_log_w(const PowerGamma& g, double ln_w) {
    const double w = std::exp(ln_w);
    if (is_normal(w) && g.scale == g.scale) return w * g.scale;
    return std::exp(ln_w - g.ln_beta_R);
}

}  // namespace

double excess_log(double d) {
    if (std::fabs(d) >= 0.1) return d - std::log1p(d);
    // d^2 * sum_k (-d)^k / (k + 2), 17 terms for |d| < 0.1
    double sum = 0;
    for (int k = 16; k >= 0; --k) sum = 1.0 / (k + 2) - d * sum;
    return d * d * sum;
}

PowerGamma::PowerGamma(double R_, double beta_)
    : method(power_method(R_)),
      R(R_),
      beta(beta_),
      a(1 / R_),
      ln_beta(std::log(beta_)),
      ln_beta_R(ln_beta / R_),
      lg1a(nan),
      sqrt_beta(nan),
      scale(nan),
      excess(nan),
      series_scale(nan),
      fraction_scale(nan) {
    const double si = std::pow(beta, -a);
    scale = is_normal(si) ? si : nan;
    if (method == Method::uniform) {
        excess = rate_shape_excess(beta, R);
        return;
    }
    lg1a = log_gamma(1 + a);
    if (method == Method::boost && hoisted_shape(a, ln_beta_R)) {
        const double s1 = std::exp(ln_beta_R - lg1a);  // beta^a / Gamma(1 + a)
        if (is_normal(s1)) {
            series_scale = s1;
            fraction_scale = s1 * a;  // Gamma(1 + a) = a Gamma(a)
        }
    }
    if (method == Method::normal) sqrt_beta = std::sqrt(beta);
}

double power_tail(const PowerGamma& g, double m, bool upper) {
    if (m == inf) return upper ? 0 : 1;
    switch (g.method) {
        case Method::exponential: return exponential_tail(g.beta * m, upper);
        case Method::normal: return erf_tail(g.sqrt_beta * m, upper);
        case Method::uniform:
            if (m == 0) return upper ? 1 : 0;
            return uniform_tail(uniform_variable(uniform_excess(g, m), g.R), g.R, upper);
        default: break;
    }
    const double z = power_rate(g, m);
    if (method_of(g.a, z, Argument::power) == Method::small_z) {
        // ln(z^a) = ln m + ln(beta)/R, right where z has underflowed
        const double log_p = log_gamma_p_small_z(g.a, z, std::log(m) + g.ln_beta_R, g.lg1a);
        return upper ? -std::expm1(log_p) : std::exp(log_p);
    }
    if (g.series_scale == g.series_scale) {
        const double t = hoisted_tail(g, m, z, upper);
        if (t == t) return t;
    }
    return upper ? gamma_q(g.a, z) : gamma_p(g.a, z);
}

double power_log_q(const PowerGamma& g, double m) {
    if (m == inf) return -inf;
    if (g.method == Method::exponential) return -(g.beta * m);  // Q = exp(-z)
    const double Q = power_tail(g, m, true);
    if (Q >= smallest_normal) return std::log(Q);
    return log_gamma_q(g.a, power_rate(g, m));  // Q underflows: z is far beyond a
}

double power_tail_inv(const PowerGamma& g, double t) {
    const bool central = t >= 0.5;
    const double c = 1 - t;
    switch (g.method) {
        case Method::exponential: return exponential_tail_inv(t, true) / g.beta;
        case Method::normal: return erf_tail_inv(t, true) / g.sqrt_beta;
        case Method::shape_two: return magnitude(g, shape_two_tail_inv(t, c, central));
        case Method::uniform: return uniform_tail_inv(g, t, c, central);
        default: break;
    }
    const double a = g.a;
    // Region 5: w = z^a from P = w/Gamma(1 + a) (1 - a z/(a + 1)).
    const double log_p = central ? std::log(c) : std::log1p(-t);
    const double ln_w0 = log_p + g.lg1a;
    const double z0 = std::exp(g.R * ln_w0);
    if (method_of(a, z0, Argument::power) == Method::small_z)
        return magnitude_from_log_w(g, ln_w0 - std::log1p(-a * z0 / (a + 1)));
    return magnitude(g, central ? gamma_p_inv(a, c) : gamma_q_inv(a, t));
}

}  // namespace kolvar_numerics
