#pragma once
// The regions of the regularized incomplete gamma functions P(a, z), Q(a, z) = 1 - P(a, z),
// their logarithms, inverses and shape derivatives, and the method of each, chosen here
// once for every caller (the model holds none of these cut-offs).  The argument comes in
// one of three forms:
//   plain      z itself, exact (numerics/special.hpp);
//   logarithm  z with ln z (a ln z) at hand, z perhaps underflowed (the likelihood's
//              tails, numerics/gamma_tails.hpp);
//   power      z = beta m^R, a = 1/R, from m, R and beta (the distribution functions,
//              numerics/power_gamma.hpp), where beta m, sqrt(beta) m, ln(z^a) =
//              ln m + ln(beta)/R and z/a - 1 = beta R m^R - 1 keep digits that z loses.
//
// Method by region, one region a line, in the order they are tested; after the method,
// the peak relative error of the values | of the inverse (notes below):
//  1. power, R = 1       z = beta m: e^-z, -expm1(-z); |x| = -ln(t)/beta      4e-14 | 2.2e-16
//  2. power, R = 2       erfc(u), erf(u), u = sqrt(beta) m; the inverse's u  8.6e-14 | 3.9e-16
//  3. power, R = 1/2     values as 5-9; the inverse by Newton on Q(2, z)      as 5-9 | 1.5e-15
//  4. power, a > 1e6     Temme's expansion in d = beta R m^R - 1             1.9e-15 | 1e-12 + p
//  5. z <= 2^-30 (log, power)  two terms of the series of ln P   2.3e-15 (ln Q 3.7e-15) | 3e-14
//  6. a < 1e-300         Q = a E1(z), P = 1 - Q; P^-1 = 0, Q^-1 as in 8      2.1e-16 | as 8
//  7. plain, a = 1, 1/2  the closed forms of 1 and 2 at z                    as 1, 2 | as 1, 2
//  8. a >= 1000          the smaller tail, Temme (y < 37) or asymptotics     1.5e-13 | 8e-14
//  9. otherwise          Boost.Math; logarithms below 2^-1022 by cofactors   6.6e-14 | 8e-14
//     power, 1 < a <= 20  the series (z < a) or Legendre's fraction with    4.7e-14 | as 9
//                        the call's beta^a / Gamma(a) (|ln beta^a| <= 64)
// and for the shape derivatives d/da, d2/da2 of ln P and ln Q at fixed z:
// 10. a > 2^100, |ln(z/a)| < 2^-20  those of the normal limit ln Phi(-+(z - a)/sqrt(a))
// 11. otherwise          the series (z < a + 1) or the fraction, term by term    2e-15 abs.
// Notes, by region:
//  1, 2. The tails carry the conditioning z 2^-53 of e^-z (8e-14 at z = 690); t = 2q is
//     the outer mass of the quantile q, and in 2 |x| = erfc^-1(t)/sqrt(beta).
//  3. The quantile of a = 2: Newton's method on ln(1 + z) - z = ln t, from above, or on
//     ln P(2, z) with P from its series below z = 1.
//  4. eta^2/2 = d - ln(1 + d) with d formed without cancellation (the exact product
//     beta R, expm1(R ln m)), two terms in 1/a (those left out below 1e-15); the quantile
//     by Newton's method in y = eta sqrt(a/2), within 1e-12 beyond what one ulp of p moves
//     it (up to 1e-9 relative).
//  5. ln P = a ln z - ln Gamma(1 + a) + ln(1 - a z/(a + 1)), the next term below 2^-60,
//     Q = -expm1(ln P), ln Q = ln(1 - P) (right where P is near 1, a small); the quantile
//     from the same two terms.  ln P 2e-16; ln Q where P is small, ln Q ~ -P, carries the
//     conditioning |ln P| 2^-53 of P in ln z (4.4e-14 at a = 7, z = 1e-30).
//  6. To a relative a (ln z)^2, with no division by Gamma(a) = 1/a and no subnormal step;
//     ln Q = ln a + ln E1(z) where Q underflows with z < 2; P rounds to 1 for every z > 0.
//  7. Inverses -ln q, -ln(1 - p), (erfc^-1(q))^2, (erf^-1(p))^2.
//  8. P for z < a, Q above, from y = a (l - 1 - ln l), l = z/a: Boost's igamma_temme_large
//     for y < 37, beyond it z^a e^-z / Gamma(a) times the asymptotic expansion of its
//     cofactor, in logarithms (ln of the smaller tail 7.8e-16); inverses by Newton's
//     method in ln z on ln of the smaller tail from Wilson and Hilferty's start.
//  9. Below 2^-1022, ln(z^a e^-z / Gamma(a)) plus ln of the series (P) or of Legendre's
//     continued fraction (Q) (4.6e-16); inverses of p or q below 2^-1022 as in 8; the
//     inverses 8e-14 from a = 0.01 up, 4.6e-13 at a = 1e-3 (condition 1/a).
//     The power form's prefix z^a e^-z / Gamma(a) = m (beta^a / Gamma(a)) e^-z needs one
//     exp an element and no ln Gamma; where it or e^-z (z > 708) leaves the normal range,
//     Boost as above, which takes the same two expansions there with the plain
//     argument's prefix per element (Lanczos sum, pow, exp): 173 / 210 ns against 89 / 99
//     ns an element at R = 0.3 / 0.7 (z from the law).  R = 1/2 stays with Boost's finite
//     sum (48 against 63 ns).  Over R from 0.05 to 1 and z from 1e-12 to 800 the values
//     move by up to 6e-14 (1e-13 from mpmath at z = 568, where e^-z carries 6.3e-14;
//     Boost's 1.4e-13); tests/numerics/power_gamma_reference.inc, around the cut-offs,
//     1.2e-13 (z = 700).
// 10. Gamma(a) is normal there to 2/sqrt(a) < 2^-49; the series and the fraction would
//     need far more terms.
// 11. Differentiated in forward mode, exact for the truncated expansion; within 2e-15 of
//     |derivative| + 1.
// The errors are measured against the committed mpmath tables, which the tests bound a
// little above: tests/numerics/special_reference.inc (plain), small_z_reference.inc
// (logarithm), tests/ggdcore/ggd_kernels_reference.inc (power: F and 1 - F at exact x,
// so that z = beta |x|^R carries one rounding), tests/likelihood/shape_reference.inc
// (derivatives).  A tail value e^-y carries the conditioning of its exponent, y 2^-53
// (8e-14 near 1e-300): any double evaluation from rounded intermediate steps has it.

#include <cmath>

namespace kolvar_numerics {

namespace regions {
constexpr double tiny_a = 1e-300;     // below, Q = a E1(z)
constexpr double small_z = 0x1p-30;   // 9.3e-10: at or below, two terms of the series
constexpr double large_a = 1000;      // from here, the smaller tail by Temme or asymptotics
constexpr double temme_y = 37;        // below (a >= large_a), Temme's expansion
constexpr double hoisted_a_low = 1;   // above, up to hoisted_a_high, the power form's ...
constexpr double hoisted_a_high = 20; // ... series or fraction with the call's prefix,
constexpr double hoisted_ln_w = 64;   // ... where |ln(beta^a)| is at most this
constexpr double uniform_a = 1e6;     // above (power form), the expansion in z/a - 1
constexpr double normal_a = 0x1p100;  // above, the derivatives of the normal limit ...
constexpr double near_a = 0x1p-20;    // ... where |ln(z/a)| is below this
}  // namespace regions

enum class Argument { plain, logarithm, power };

enum class Method {
    exponential,  // 1 (R = 1), 7 (a = 1)
    normal,       // 2 (R = 2), 7 (a = 1/2)
    shape_two,    // 3 (R = 1/2, a = 2), the quantile of the power form
    uniform,      // 4
    small_z,      // 5
    tiny_shape,   // 6
    large_shape,  // 8
    boost,        // 9
};

// The method of the power form by its shape alone, for one (R, beta): R = 1, 2, 1/2
// exactly (not a, which is 1 or 1/2 also for R one ulp below 1 or 2, where beta m^R is
// not beta m), a = 1/R > uniform_a; else boost, refined by z through method_of.
inline Method power_method(double R) {
    if (R == 1) return Method::exponential;
    if (R == 2) return Method::normal;
    if (R == 0.5) return Method::shape_two;
    if (1 / R > regions::uniform_a) return Method::uniform;
    return Method::boost;
}

// The method at (a, z) for the plain and logarithm forms, and for the power form where
// power_method gives boost or shape_two: regions 5 to 9 (the logarithm of z first where
// the form carries it; the plain form's by a alone, so that the inverses pass p or q).
inline Method method_of(double a, double z, Argument form) {
    if (form != Argument::plain && !(z > regions::small_z)) return Method::small_z;
    if (a < regions::tiny_a) return Method::tiny_shape;
    if (a == 1) return Method::exponential;
    if (a == 0.5) return Method::normal;
    if (a >= regions::large_a) return Method::large_shape;
    return Method::boost;
}

// Region 9's power form for 1 < a <= 20 and |ln(beta^a)| <= 64 (hoisted_shape: beta^a
// carries |ln(beta^a)| 2^-53, beyond which the plain argument's prefix keeps more), and
// there the tail each z takes directly: P by the series below z = a, Q by the fraction
// from a up (the other one as 1 - it, at least about 0.4 there).
inline bool hoisted_shape(double a, double ln_beta_a) {
    return a > regions::hoisted_a_low && a <= regions::hoisted_a_high &&
           std::fabs(ln_beta_a) <= regions::hoisted_ln_w;
}
inline bool hoisted_series(double a, double z) { return z < a; }

enum class ShapeMethod { normal_limit, series, fraction };

// The method of the shape derivatives at (a, z), lambda = ln z: regions 10 and 11.
inline ShapeMethod shape_method_of(double a, double z, double lambda) {
    if (a > regions::normal_a && std::fabs(lambda - std::log(a)) < regions::near_a)
        return ShapeMethod::normal_limit;
    return z < a + 1 ? ShapeMethod::series : ShapeMethod::fraction;
}

}  // namespace kolvar_numerics
