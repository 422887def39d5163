#pragma once
// The fit with a location mu: the density p(x - mu) of the exponential-power law,
// mu given or estimated by maximum likelihood jointly with R and beta (either of
// which may be fixed, model/fixed.hpp).  A location shifts every observation: an
// exact value x stands for x - mu, a cell [x - delta/2, x + delta/2] for the cell
// about x - mu, and a censored value x means that the true value lies at or beyond x
// away from mu (|X - mu| >= |x - mu|, on the side of mu that x is on).
//
// Method of the estimate of mu:
//   exact values   coordinate descent between mu and (R, beta): at fixed R the mu that
//                  maximizes the likelihood minimizes S(mu) = sum f |x - mu|^R
//                  whatever beta is, and at fixed mu (R, beta) is the fit of x - mu
//                  (ggd_fit, or ggd_fit_fixed): each step lowers nll, and a point where
//                  neither step moves is the joint maximum (below);
//                  R > 1: S is smooth and strictly convex, its slope's zero is found by
//                  Brent's method between the smallest and the largest sample;
//                  R <= 1: S is concave between neighbouring samples, so its minimum
//                  lies at a sample: S at 17 samples evenly spread in rank between the
//                  quantiles 0.1 and 0.9, golden-section search in rank between the
//                  neighbours of the lowest, then every sample within 16 ranks of the
//                  best found (and the current mu) -- S at a sample has a cusp of order
//                  |t|^R there, which no smooth optimizer would stop at;
//   cells, tails   the profile P(mu) = min over (R, beta) of nll (each a fit of the
//                  shifted observations) at the quantiles 0.1 to 0.9 of the values, then
//                  golden-section search between the neighbours of the lowest: the
//                  probabilities of cells and tails are smooth in mu; beyond 2^15
//                  observations that search runs on every k-th of them (2^14), and two
//                  parabolas through the profile of all of them at steps of its
//                  standard error of mu (and an eighth of it) refine its estimate.
// A fixed point of the descent is the joint maximum: for R > 1 nll is smooth and its
// gradient is zero in both blocks; for R <= 1 at a sample, any move of mu by t raises
// nll by a term of order |t|^R, which no first-order change in (R, beta) offsets.  The
// descent makes at most 30 steps (it stops when a step gains less than 1e-12 of nll);
// each step costs one fit and at most about 80 passes over the samples.  As for exact
// zeros, the likelihood grows without bound as R -> 0 with mu at a sample: the
// estimate is the maximum with R in the fit's search range (ggd_fit).
//
// The variance of mu: 1 / I, with I the information in mu alone (the location of a
// symmetric density is orthogonal to its shape and scale: the expected cross terms
// are 0, and they are left out):
//   exact values, R >= 2   the observed information beta R (R - 1) sum f |x - mu|^(R-2);
//   exact values, R < 2    for R <= 1 the likelihood has corners at the samples, no
//                          curvature, and for 1 < R < 2 its curvature has the terms
//                          |x - mu|^(R-2), unbounded near the samples (the estimate of
//                          mu lies near one): the expected information W R^2 beta^(2/R) Gamma(2 - 1/R) /
//                          Gamma(1/R), finite for R > 1/2; for R <= 1/2 it is unbounded
//                          (mu converges faster than 1/sqrt(W)): variance NaN;
//   cells, tails           the second difference of nll in mu at steps of 1e-3 of the
//                          scale beta^(-1/R).
// Bounds: mu -+ z sd, normal.

#include <cstddef>
#include <vector>

#include "model/fixed.hpp"
#include "model/likelihood.hpp"

namespace kolvar_model {

// What a fit holds fixed: the location (where not fitted) and R or beta.
struct FitOptions {
    double loc = 0;
    bool fit_loc = false;
    Fixed fixed;
};

struct LocatedEstimate {
    Estimate estimate;  // of the observations shifted by loc
    double loc;
    double loc_var;    // 0 where given, NaN where no variance is known
    double loc_ci[2];  // lower, upper; the value twice where given
    int parameters;    // free parameters: those of (R, beta) and the location if fitted
    // where loc is given and the exact values look off-centre (the screen below): the
    // fitted location and 2 (nll at loc - nll at it), the likelihood-ratio statistic;
    // NaN otherwise
    double centre;
    double centre_statistic;
    bool off_centre;  // that statistic above the chi-square point of the test's level
};

// The level of the test of the given location: the warning fires on at most this
// fraction of samples centred on it.  The screen first: |mean| above its standard
// error times the normal quantile of this level (one pass of additions); only then the
// located fit and the likelihood-ratio test at this level on chi-square with 1 degree
// of freedom.
constexpr double off_centre_level = 0.001;
// Both the screen and the test run at this fraction of the level: the mean's statistic
// has the heavier tails of Student's t in small samples, and the likelihood ratio's
// law approaches chi-square from above (at the full level, centred normal draws of
// 200 warned at 0.0018).
constexpr double off_centre_margin = 0.5;

// The observations shifted by loc, owning their values (the other arrays are the
// caller's).
struct Shifted {
    std::vector<double> x;
    Observations obs;
};
Shifted shifted(const Observations& obs, double loc);

// Throws std::bad_alloc and what check throws, nothing else.
LocatedEstimate ggd_fit_located(const Observations& obs, double alpha, const FitOptions& options,
                                kolvar_estimator::PassCheck check = {}, unsigned threads = 1);

}  // namespace kolvar_model
