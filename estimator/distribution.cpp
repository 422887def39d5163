// Placeholder: the distribution functions.
#include "estimator/distribution.hpp"

#include <limits>

namespace kolvar_estimator {

namespace {
// Writes a quiet NaN to each of the n elements of out, which must have room for them; with n = 0
// nothing is written.
void fill_nan(double* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out[i] = std::numeric_limits<double>::quiet_NaN();
}
}  // namespace

void ggd_pdf(Column, Column, Column, double* out, std::size_t n) { fill_nan(out, n); }
void ggd_cdf(Column, Column, Column, bool, double* out, std::size_t n) { fill_nan(out, n); }
void ggd_inv(Column, Column, Column, double* out, std::size_t n) { fill_nan(out, n); }

}  // namespace kolvar_estimator
