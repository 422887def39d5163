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
// Method by region, with the peak relative error measured against the committed mpmath
// tables: tests/numerics/special_reference.inc (plain form), tests/numerics/
// small_z_reference.inc (logarithm form), tests/ggdcore/ggd_kernels_reference.inc (power
// form: F and 1 - F, whose x is exact, so that z = beta |x|^R carries one rounding);
// the tests bound each a little above.
//  1. power, R = 1: z = beta m, Q = e^-z, P = -expm1(-z); the quantile -ln(2q)/beta
//     (tails 4e-14, the conditioning z 2^-53 of e^-z up to z = 690; quantile 2.2e-16).
//  2. power, R = 2: u = sqrt(beta) m, Q = erfc(u), P = erf(u); the quantile
//     erfc^-1(2q)/sqrt(beta) (tails 8.6e-14 likewise; quantile 3.9e-16).
//  3. power, R = 1/2: the values as below; the quantile by Newton's method on
//     Q(2, z) = e^-z (1 + z) or on ln P(2, z) (1.5e-15).
//  4. power, a > 1e6 (uniform_a): Temme's uniform expansion in eta, eta^2/2 = d - ln(1 + d),
//     from d = z/a - 1 = beta R m^R - 1 formed without cancellation, two terms in 1/a
//     (the terms left out below 1e-15); the quantile by Newton's method on it in
//     y = eta sqrt(a/2) (tails 1.9e-15; quantile 1e-12 beyond the effect of one ulp of p,
//     which moves it by up to 1e-9 relative).
//  5. logarithm and power forms, z <= 2^-30 (small_z): two terms of the series,
//     ln P = a ln z - ln Gamma(1 + a) + ln(1 - a z/(a + 1)), the next term below 2^-60,
//     Q = -expm1(ln P), ln Q = ln(1 - P); the quantile from the same two terms (F, 1 - F
//     2.3e-15, quantile 3e-14; ln P 2e-16, ln Q 3.7e-15 for z below 2^-1022, and up to
//     |ln P| 2^-53 relative where Q is near 1, the conditioning of P in ln z).
//  6. a < 1e-300 (tiny_a): Q = a E1(z), to a relative a (ln z)^2 (no division by
//     Gamma(a) = 1/a, no subnormal step), P = 1 - Q; ln Q = ln a + ln E1(z) where Q
//     underflows with z < 2; the inverse of P is 0 (P rounds to 1 for every z > 0), that
//     of Q as in 8 (2.1e-16; ln P, ln Q 2.1e-16).
//  7. plain, a = 1 and a = 1/2: the closed forms of 1 and 2 at z (e^-z, erfc(sqrt z));
//     inverses -ln q, -ln(1 - p), (erfc^-1(q))^2, (erf^-1(p))^2.
//  8. a >= 1000 (large_a): the smaller tail (P for z < a, Q above) from
//     y = a (l - 1 - ln l), l = z/a: for y < 37 (temme_y) Temme's uniform expansion
//     (Boost's igamma_temme_large), beyond it z^a e^-z / Gamma(a) times the asymptotic
//     expansion of its cofactor, in logarithms; inverses by Newton's method in ln z on
//     ln of the smaller tail from Wilson and Hilferty's start (1.5e-13; ln of the
//     smaller tail 7.8e-16; inverses 8e-14).
//  9. otherwise: Boost.Math's gamma_p, gamma_q, gamma_p_inv, gamma_q_inv; their
//     logarithms where the value is below 2^-1022 from ln(z^a e^-z / Gamma(a)) and the
//     series (P) or Legendre's continued fraction (Q); inverses of p or q below 2^-1022
//     as in 8 (a from 1e-3 to 1e3: 6.6e-14; ln of a tail below 2^-1022 4.6e-16;
//     inverses 8e-14 for a >= 0.01, 4.6e-13 at a = 1e-3, condition 1/a).
// The shape derivatives d/da ln P, d2/da2 ln P (and of ln Q) at fixed z
// (tests/likelihood/shape_reference.inc):
// 10. a > 2^100 (normal_a) and |ln(z/a)| < 2^-20 (near_a): those of the normal limit
//     ln Phi(-+y), y = (z - a)/sqrt(a) (Gamma(a) is normal there to 2/sqrt(a) < 2^-49).
// 11. otherwise z < a + 1: the series of P differentiated term by term; z >= a + 1:
//     Legendre's continued fraction of Q, likewise (2e-15 of |derivative| + 1).
// A tail value e^-y carries the conditioning of its exponent, y 2^-53 (8e-14 near
// 1e-300): any double evaluation from rounded intermediate steps has it.

#include <cmath>

namespace kolvar_numerics {

namespace regions {
constexpr double tiny_a = 1e-300;      // below, Q = a E1(z)
constexpr double small_z = 0x1p-30;    // 9.3e-10: at or below, two terms of the series
constexpr double large_a = 1000;       // from here, the smaller tail by Temme or asymptotics
constexpr double temme_y = 37;         // below (a >= large_a), Temme's expansion
constexpr double uniform_a = 1e6;      // above (power form), the expansion in z/a - 1
constexpr double normal_a = 0x1p100;   // above, the derivatives of the normal limit ...
constexpr double near_a = 0x1p-20;     // ... where |ln(z/a)| is below this
}  // namespace regions

enum class Argument { plain, logarithm, power };

enum class Method {
    exponential,  // 1 (R = 1), 7 (a = 1)
    normal,       // 2 (R = 2), 7 (a = 1/2)
    square,       // 3 (R = 1/2), the quantile of the power form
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
    if (R == 0.5) return Method::square;
    if (1 / R > regions::uniform_a) return Method::uniform;
    return Method::boost;
}

// The method at (a, z) for the plain and logarithm forms, and for the power form where
// power_method gives boost or square: regions 5 to 9 (the logarithm of z first where
// the form carries it; the plain form's by a alone, so that the inverses pass p or q).
inline Method method_of(double a, double z, Argument form) {
    if (form != Argument::plain && !(z > regions::small_z)) return Method::small_z;
    if (a < regions::tiny_a) return Method::tiny_shape;
    if (a == 1) return Method::exponential;
    if (a == 0.5) return Method::normal;
    if (a >= regions::large_a) return Method::large_shape;
    return Method::boost;
}

enum class ShapeMethod { normal_limit, series, fraction };

// The method of the shape derivatives at (a, z), lambda = ln z: regions 10 and 11.
inline ShapeMethod shape_method_of(double a, double z, double lambda) {
    if (a > regions::normal_a && std::fabs(lambda - std::log(a)) < regions::near_a)
        return ShapeMethod::normal_limit;
    return z < a + 1 ? ShapeMethod::series : ShapeMethod::fraction;
}

}  // namespace kolvar_numerics
