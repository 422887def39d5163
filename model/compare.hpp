#pragma once
// The comparison of fits: the information criteria of a fit and the likelihood-ratio
// test of an exponent R0 against free R.
//   loglik = -nll,  AIC = 2 k + 2 nll,  BIC = k ln(W) + 2 nll,  k the free parameters
//   (R, beta and the location where fitted; one less for each fixed), W the count;
//   statistic = 2 (nll of the restricted fit - nll of the free one), taken as 0 where
//   rounding makes it negative; p = P(chi-square with d degrees of freedom > statistic)
//   = Q(d/2, statistic/2), the regularized upper incomplete gamma of numerics/special.

#include "model/located.hpp"

namespace kolvar_model {

struct Criteria {
    double loglik, aic, bic;
};
Criteria criteria(double nll, int parameters, double count);

struct LikelihoodRatio {
    double statistic;
    double p;
};
LikelihoodRatio likelihood_ratio(double nll_restricted, double nll_free, int df);

// The test of R = R0 (options.fixed.R free) on the observations: both fits with the
// options' location rule and beta, and their ratio.
struct RTest {
    LikelihoodRatio lr;
    LocatedEstimate free, restricted;
};
RTest test_R(const Observations& obs, double alpha, const FitOptions& options, double R0,
             kolvar_estimator::PassCheck check = {}, unsigned threads = 1);

}  // namespace kolvar_model
