#pragma once
// The shape derivatives of the regularized incomplete gamma functions
//   P(a, z) = gamma(a, z) / Gamma(a),   Q(a, z) = 1 - P(a, z),
// which the likelihood of cells and censored samples needs and no library offers:
// d/da ln P, d2/da2 ln P (or the same of ln Q) at fixed z, by the regions of
// numerics/gamma_regions.hpp.  The values themselves come from numerics/special.hpp
// (for z <= 2^-30 from ln z); the derivatives are those of the normal limit for a
// beyond 2^100 near z = a, elsewhere those of the series and the continued fraction
// below, differentiated term by term (forward mode, exact for the truncated expansion,
// no differences):
//   z < a + 1   P = z^a e^-z / Gamma(a + 1) * sum_n z^n / ((a + 1) ... (a + n));
//   otherwise   Q = z^a e^-z / Gamma(a) * 1 / (z + 1 - a - 1(1 - a) / (z + 3 - a - ...)),
//               Legendre's continued fraction by the modified Lentz method.
// Both end at relative changes below 2^-54 in the value and both derivatives, or after
// 20000 terms (reached only for a beyond about 5e6, where the derivatives lose accuracy
// but stay finite).  Against mpmath's differentiation of gammainc (tests/likelihood,
// a from 0.05 to 200, z from 1e-30 to 1e6): within 2e-15 of |derivative| + 1.

namespace kolvar_numerics {

// The gamma-function values of one shape a that the derivatives use.
struct GammaValues {
    double a;
    double log_gamma;  // ln Gamma(a)
    double digamma;    // psi(a)
    double trigamma;   // psi'(a)
    double digamma1;   // psi(a + 1)
    double trigamma1;  // psi'(a + 1)
};

// The shape a = 1/R with its gamma-function values.
GammaValues gamma_values(double a);

// f = ln P(a, z) (upper false) or ln Q(a, z) (upper true); lambda = ln z, z > 0
// finite (for z <= 2^-30 from lambda, right also where z has underflowed).
double log_tail(const GammaValues& s, double z, double lambda, bool upper);

// f with f_a = df/da and f_aa = d2f/da2 at fixed z, f as log_tail gives it, and its
// derivative in lambda, f_z = df/dlambda = +-z gamma_a(z) / (P or Q), with the factors
// of the second derivatives
//   d2f/dlambda2 = f_z * f_zz_factor,  f_zz_factor = a - z - f_z,
//   d2f/da dlambda = f_z * f_az_factor,  f_az_factor = lambda - psi(a) - f_a,
// each formed where it keeps its digits (far in the upper tail a - z - f_z = 1 + K
// with K the continued fraction's tail, no difference of terms of the size of z).
struct TailInA {
    double f;
    double f_a;
    double f_aa;
    double f_z;
    double f_zz_factor;
    double f_az_factor;
};
TailInA tail_in_a(const GammaValues& s, double z, double lambda, bool upper, double f);

}  // namespace kolvar_numerics
