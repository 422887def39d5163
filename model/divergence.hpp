#pragma once
// The Kullback-Leibler divergence of two exponential-power densities
//   p(x) = R * beta^(1/R) / (2 * Gamma(1/R)) * exp(-beta * |x|^R),
// KL(p || q) = E_p[ln p(X) - ln q(X)], in closed form (model/divergence.cpp), element
// by element over n elements of Columns of 1 or n values (model/distribution.hpp).

#include <cstddef>

#include "model/distribution.hpp"

namespace kolvar_model {

// KL(p || q) for p = (Rp, bp), q = (Rq, bq): >= 0, exactly 0 where p and q are one law,
// +Inf where it lies beyond the doubles, NaN where a parameter is not valid.
void ggd_kl(Column Rp, Column bp, Column Rq, Column bq, double* out, std::size_t n);

}  // namespace kolvar_model
