#pragma once
// The distribution functions of the exponential-power density
//   p(x) = R * beta^(1/R) / (2 * Gamma(1/R)) * exp(-beta * |x|^R),
// element by element over n elements.  Each argument holds n values or one value
// that stands for every element, so that scalar parameters are never expanded.
// Where R or beta is not positive and finite (or NaN), the result is NaN.

#include <cstddef>
#include <limits>

namespace kolvar_model {

// A valid R or beta: positive and finite (NaN is not).
inline bool valid_parameter(double v) { return v > 0 && v <= std::numeric_limits<double>::max(); }

// n values, or one value (size 1) for every element.
struct Column {
    const double* v;
    std::size_t size;
    double operator[](std::size_t i) const { return v[size == 1 ? 0 : i]; }
};

// Density at x.
void ggd_pdf(Column x, Column R, Column beta, double* out, std::size_t n);
// P(X <= x), or P(X > x) when upper.
void ggd_cdf(Column x, Column R, Column beta, bool upper, double* out, std::size_t n);
// ln of the density, in closed form: finite wherever x is.
void ggd_logpdf(Column x, Column R, Column beta, double* out, std::size_t n);
// ln P(X <= x), or ln P(X > x) when upper, right also where the probability underflows
// (the far tail from ln Q(a, z)).
void ggd_logcdf(Column x, Column R, Column beta, bool upper, double* out, std::size_t n);
// F(b) - F(a), P(a < X <= b) for a <= b, without the cancellation of a difference of
// values near 1 (from the masses of the two sides of 0); for a and b close together
// the digits that F(b) and F(a) share are lost, as in any difference.
void ggd_prob(Column a, Column b, Column R, Column beta, double* out, std::size_t n);
// The quantile: x with P(X <= x) = p, for p in [0, 1] (NaN outside).
void ggd_inv(Column p, Column R, Column beta, double* out, std::size_t n);

// The variance Gamma(3/R) / Gamma(1/R) * beta^(-2/R) (the mean is 0): Inf or 0 where it
// lies beyond the doubles.
void ggd_var(Column R, Column beta, double* out, std::size_t n);

// The raw moment E X^k for a whole k >= 0: 0 for odd k, Gamma((k + 1)/R) / Gamma(1/R)
// beta^(-k/R) for even k (the variance for k = 2); Inf or 0 beyond the doubles.
void ggd_moment(int k, Column R, Column beta, double* out, std::size_t n);

// The excess kurtosis Gamma(5/R) Gamma(1/R) / Gamma(3/R)^2 - 3 (0 at R = 2, -6/5 as
// R -> Inf, Inf as R -> 0).
void ggd_kurtosis(Column R, Column beta, double* out, std::size_t n);

// The differential entropy -E ln p(X) = 1/R - C, C the log of the density at 0.
void ggd_entropy(Column R, Column beta, double* out, std::size_t n);

}  // namespace kolvar_model
