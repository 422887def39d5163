#pragma once
// The regularized incomplete gamma functions of shape a = 1/R at a power argument
// z = beta m^R (m >= 0; R and beta positive and finite), the form in which the
// exponential-power law meets them: P(a, z) is the central mass P(|X| <= m), Q(a, z) the
// outer one.  The argument is formed in the way each region of numerics/gamma_regions.hpp
// needs (beta m, sqrt(beta) m, ln(z^a), z/a - 1), so that the digits z itself would lose
// (z beyond the doubles, or z near a for R below 1e-6) are kept.

#include <cmath>
#include <limits>

#include "numerics/gamma_regions.hpp"

namespace kolvar_numerics {

// The constants of one (R, beta), formed once for every m.
struct PowerGamma {
    Method method;  // by the shape: power_method(R)
    double R, beta, a;
    double ln_beta;
    double ln_beta_R;  // ln(beta)/R = ln(beta^a)
    double lg1a;       // ln Gamma(1 + a); NaN for the uniform method
    double sqrt_beta;  // the normal method
    double scale;      // beta^-a where a normal double, else NaN
    double excess;     // beta R - 1 without the cancellation of a rounded product (uniform)
    double series_scale;    // beta^a / Gamma(1 + a) for the boost method where
                            // hoisted_shape(a, ln(beta^a)) and normal, else NaN
    double fraction_scale;  // beta^a / Gamma(a), NaN alike
    PowerGamma(double R, double beta);
};

// z = beta m^R for m >= 0 (beta m for R = 1, (beta m) m for R = 2), beyond the doubles
// Inf or 0: the argument as the tails take it (inline: the density calls it per element).
inline double power_rate(const PowerGamma& g, double m) {
    if (g.method == Method::exponential) return g.beta * m;
    if (g.method == Method::normal) return (g.beta * m) * m;
    constexpr double smallest_normal = std::numeric_limits<double>::min();
    constexpr double largest = std::numeric_limits<double>::max();
    const double t = std::pow(m, g.R);
    if (t >= smallest_normal && t <= largest) return g.beta * t;
    // beta*h = sqrt(beta z) stays in range wherever z does
    const double h = std::pow(m, g.R / 2);
    if (h >= smallest_normal && h <= largest) return (g.beta * h) * h;
    return std::exp(g.ln_beta + g.R * std::log(m));  // z beyond 1e290 or below 1e-300
}

// P(a, z) (upper false) or Q(a, z) (upper true) at z = beta m^R, m in [0, Inf].
double power_tail(const PowerGamma& g, double m, bool upper);

// ln Q(a, z) at z = beta m^R, m in [0, Inf]: from Q where it is a normal double, from
// the logarithm itself where Q underflows (the far tails); -z exactly for R = 1.
double power_log_q(const PowerGamma& g, double m);

// m with Q(a, z) = t (and P(a, z) = 1 - t, which is exact from t = 1/2 up and then the
// one solved for), for t in (0, 1).
double power_tail_inv(const PowerGamma& g, double t);

// d - ln(1 + d) for d >= -1 (= l - 1 - ln l, l = 1 + d), without cancellation near 0.
double excess_log(double d);

}  // namespace kolvar_numerics
