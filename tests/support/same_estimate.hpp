#pragma once
// Whether two estimates of the likelihood fit have the same bits in every number and
// the same status.

#include <cstddef>

#include "model/likelihood.hpp"
#include "tests/support/same_double.hpp"

namespace kolvar_test {

inline bool same_estimate(const kolvar_model::Estimate& a, const kolvar_model::Estimate& b) {
    const double* pa = &a.R;
    const double* pb = &b.R;
    // R, beta, nll, avar, ci, count, zeros, censored, cells: 15 doubles in a row
    constexpr int doubles = 15;
    static_assert(offsetof(kolvar_model::Estimate, cells) == (doubles - 1) * sizeof(double),
                  "the doubles of an estimate in a row");
    for (int k = 0; k < doubles; ++k)
        if (!same_bits(pa[k], pb[k])) return false;
    return a.status == b.status && same_bits(a.data_step, b.data_step) &&
           same_bits(a.higher_R, b.higher_R);
}

}  // namespace kolvar_test
