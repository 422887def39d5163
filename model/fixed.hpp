#pragma once
// The maximum-likelihood fit with one of R and beta fixed: the other estimated, with
// its covariance and interval, for every kind of observation.
//
// Method by case:
//   R fixed, exact values   beta = W / (R sum f |x|^R) in closed form (W = sum f, the
//                           sum in index order; for R = 2 the terms are x * x, so that
//                           beta is W / (2 sum f x^2) to the last bit); var beta = R
//                           beta^2 / W, the inverse of the information W / (R beta^2);
//   R fixed, otherwise      the zero of the slope of nll in ln beta by Brent's method
//                           (numerics/zeroin.hpp) between points found by doubling steps
//                           from the start ln(W / (R sum c v^R)) of the magnitudes v;
//                           var beta = 1 / H_beta,beta of the Hessian at (R, beta);
//   beta fixed              nll(R) scanned on quarter octaves of R from the cap 20 down
//                           to 0.05 and by doubling steps down to 2^-32 (with exact zeros
//                           only down to 0.05: below, their density grows without bound),
//                           then golden-section search in ln R between the neighbours of
//                           its lowest point (to 1e-12 in ln R); var R = 1 / H_RR.
// The estimate's avar is 0 in the fixed parameter's row and column, its bounds are
// the fixed value; the other's bounds are normal on its logarithm, as ggd_fit's.
// Status: cap at R = 20, zeros / fine_grid for R below 0.05 (as ggd_fit), interior
// otherwise.

#include <limits>

#include "model/likelihood.hpp"

namespace kolvar_model {

// A positive finite value fixes its parameter; NaN leaves it free.
struct Fixed {
    double R = std::numeric_limits<double>::quiet_NaN();
    double beta = std::numeric_limits<double>::quiet_NaN();
};

// With neither fixed: ggd_fit.  Both fixed: the likelihood there, no parameter free.
// Throws std::bad_alloc and what check throws, nothing else.
Estimate ggd_fit_fixed(const Observations& obs, double alpha, Fixed fixed,
                       kolvar_estimator::PassCheck check = {}, unsigned threads = 1);

// The count of free parameters of (R, beta) under fixed.
int free_count(Fixed fixed);

}  // namespace kolvar_model
