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
// The quantile: x with P(X <= x) = p, for p in [0, 1] (NaN outside).
void ggd_inv(Column p, Column R, Column beta, double* out, std::size_t n);

// The variance Gamma(3/R) / Gamma(1/R) * beta^(-2/R) (the mean is 0): Inf or 0 where it
// lies beyond the doubles.
void ggd_var(Column R, Column beta, double* out, std::size_t n);

// Trials of Marsaglia and Tsang's method for random draws: with a = 1/R and the gamma
// shape b = a (a + 1 for R > 1), d = b - 1/3 and c = 1/sqrt(9 d), a trial of a standard
// normal n and a uniform u, when accepted, gives the gamma variate G = d (1 + c n)^3 and
// the draw (G/beta)^(1/R), signed by the lower half of u's range given acceptance.  For
// R > 1 the caller multiplies by another uniform U (G(a) = G(b) U^(1/a)).  R and beta
// (valid) are Columns over the draws x.  Element target[j] (j < k) takes trial j, and when
// tries is 2 and that one is rejected, trial k + j (n and u hold k * tries values).  Its
// draw goes to x[target[j]], NaN when every trial is rejected; those elements are left,
// in order, at the front of target, and their number is returned.
std::size_t ggd_trials(const double* n, const double* u, Column R, Column beta, int tries,
                       std::size_t* target, std::size_t k, double* x);

}  // namespace kolvar_model
