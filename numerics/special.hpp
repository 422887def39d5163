#pragma once
// The special functions that the likelihood and the distribution functions take from
// Boost.Math, wrapped once.  This header names no Boost type; special.cpp is the one
// file of the project that includes Boost, and it chooses the policy for all:
//   - no promotion of double to long double inside (x87 arithmetic is slower, about
//     2 us against 0.37 us an element for gamma_q, and would make the last bits depend
//     on the platform's long double);
//   - every error (domain, pole, overflow, underflow, evaluation) answered by an IEEE
//     value (NaN, +-Inf, 0), never by an exception or a message;
//   - Boost's own bounds on its series and continued fractions, so that every call
//     returns.
// The regions of the incomplete gamma functions, the method of each and the accuracy
// measured against the committed mpmath tables: numerics/gamma_regions.hpp.

namespace kolvar_numerics {

// Regularized incomplete gamma functions of a > 0, z >= 0:
//   P(a, z) = gamma(a, z) / Gamma(a),   Q(a, z) = Gamma(a, z) / Gamma(a) = 1 - P(a, z),
// each computed where it is small (no 1 - P).  NaN for a <= 0, z < 0 or NaN; the
// limits at the ends: P(a, 0) = 0, P(a, inf) = 1, P(inf, z) = 0 for finite z,
// P(inf, inf) NaN (Q alike), every a from the smallest subnormal up.
double gamma_p(double a, double z);
double gamma_q(double a, double z);

// ln P(a, z) and ln Q(a, z), right also where P or Q underflows (down to about
// -1e308); -Inf where the function is exactly 0 (P at z = 0, Q at z = +Inf).
double log_gamma_p(double a, double z);
double log_gamma_q(double a, double z);

// Inverses in z: P(a, gamma_p_inv(a, p)) = p and Q(a, gamma_q_inv(a, q)) = q for p, q
// in [0, 1] (0 and inf at the ends, inf for a = inf).  NaN outside.
double gamma_p_inv(double a, double p);
double gamma_q_inv(double a, double q);

// The closed forms, written once for every caller: a = 1, the exponential law,
// Q(1, z) = e^-z and P(1, z) = 1 - e^-z; a = 1/2, the normal law (|X| = u sqrt 2),
// Q(1/2, u^2) = erfc(u) and P(1/2, u^2) = erf(u), for u >= 0; and their inverses, z with
// Q(1, z) = t or P(1, z) = t, u with erfc(u) = t or erf(u) = t (upper: Q, erfc).
double exponential_tail(double z, bool upper);
double erf_tail(double u, bool upper);
double exponential_tail_inv(double t, bool upper);
double erf_tail_inv(double t, bool upper);

// ln P(a, z) where z <= 2^-30 (region 5 of numerics/gamma_regions.hpp), from a_log_z =
// a ln z and log_gamma1 = ln Gamma(1 + a): right where z itself has underflowed.
double log_gamma_p_small_z(double a, double z, double a_log_z, double log_gamma1);

// ln Gamma(x) for x > 0 (no global sign variable is written, unlike std::lgamma).
double log_gamma(double x);

// ln Gamma(1 + x) for x > -1, right also where 1 + x rounds to 1 (about -0.58 x there).
double log_gamma_1p(double x);

// Trigamma psi'(x) for x > 0.
double trigamma(double x);

// The standard normal quantile at 1 - p/2 for p in (0, 1]: z with
// erfc(z / sqrt(2)) = p, e.g. 1.959963984540054 for p = 0.05; right down to the
// smallest subnormal p.
double normal_upper_quantile(double p);

}  // namespace kolvar_numerics
