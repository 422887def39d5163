// The comparison of fits: see compare.hpp.

#include "model/compare.hpp"

#include <algorithm>
#include <cmath>

#include "numerics/special.hpp"

namespace kolvar_model {

Criteria criteria(double nll, int parameters, double count) {
    return {-nll, 2 * parameters + 2 * nll, parameters * std::log(count) + 2 * nll};
}

// A restricted nll of 101.92 against a free one of 100 gives the statistic 3.84, and with df = 1 p
// = Q(0.5, 1.92), about 0.05.
LikelihoodRatio likelihood_ratio(double nll_restricted, double nll_free, int df) {
    const double statistic = std::max(0.0, 2 * (nll_restricted - nll_free));
    return {statistic, kolvar_numerics::gamma_q(df / 2.0, statistic / 2)};
}

RTest test_R(const Observations& obs, double alpha, const FitOptions& options, double R0,
             kolvar_estimator::PassCheck check, unsigned threads) {
    RTest t;
    FitOptions free = options, restricted = options;
    // NaN leaves R free, so an R already fixed in the caller's options is dropped from both copies
    // before R0 goes into the restricted one.
    free.fixed.R = restricted.fixed.R = std::numeric_limits<double>::quiet_NaN();
    restricted.fixed.R = R0;
    t.free = ggd_fit_located(obs, alpha, free, check, threads);
    t.restricted = ggd_fit_located(obs, alpha, restricted, check, threads);
    // The fits' options differ in R alone, so the parameter counts, 3 and 2 with location and beta
    // fitted, leave one degree of freedom.
    t.lr = likelihood_ratio(t.restricted.estimate.nll, t.free.estimate.nll,
                            t.free.parameters - t.restricted.parameters);
    return t;
}

}  // namespace kolvar_model
