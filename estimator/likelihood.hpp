#pragma once
// The likelihood of every kind of observation of the exponential-power density
//   p(x) = R * beta^(1/R) / (2 * Gamma(1/R)) * exp(-beta * |x|^R)
// and its maximum over R and beta, for every front end (the module ggdcore, the
// Python package, the command-line fitter).
//
// Kinds of observation, each with a frequency:
//   exact     x itself: its density;
//   cell      with a resolution delta > 0, x stands for its cell [x - delta/2, x + delta/2]
//             of the grid of step delta: the probability of the cell;
//   censored  the true value lies at or beyond x, away from 0 (|X| >= |x|, same sign);
//             with a resolution, beyond the inner edge of its cell: the probability
//             of that tail.

#include <cstddef>

namespace kolvar_estimator {

// The observations of one likelihood or fit.  Only the first n elements of each
// array are read; the arrays are never written.
struct Observations {
    const double* x = nullptr;         // n values
    const double* freq = nullptr;      // n frequencies >= 0, or null: every one 1
    const double* censored = nullptr;  // n marks, non-zero = censored, or null: none
    std::size_t n = 0;
    double delta = 0;                  // grid step; 0 = exact values
};

// How a fit ended.
enum class FitStatus {
    interior = 0,  // an interior maximum
    cap = 1,       // no maximum below the cap R = 20: R is the cap
    zeros = 2,     // exact zeros drove R towards 0 (below the first trial 0.05)
    nothing = 3,   // nothing to fit: no observation carries information on R and beta
                   // (total frequency 0, every exact value 0, every cell the cell of 0);
                   // R, beta and the rest are NaN
};

// Negative log-likelihood at (R, beta) and avar, the covariance of the estimates of
// (R, beta): the inverse of the observed information, the Hessian of nll in (R, beta).
struct Likelihood {
    double nll;
    double avar[2][2];
};

// NaN everywhere when R or beta is not positive and finite.  Throws std::bad_alloc
// when working memory cannot be had.
Likelihood ggd_likelihood(const Observations& obs, double R, double beta);

// The maximum-likelihood estimate with its covariance and intervals.
struct Estimate {
    double R;
    double beta;
    double nll;         // at (R, beta)
    double avar[2][2];  // covariance of (R, beta), as ggd_likelihood gives it at the maximum
    double ci[2][2];    // 100(1 - alpha) % bounds: ci[0] = {R lower, beta lower},
                        // ci[1] = {R upper, beta upper}; normal on log R and log beta
    double count;       // sum of the frequencies
    FitStatus status;
};

// For exact values without censoring R and beta are those of kolvar() (no freq) or
// wkolvar() (with freq, observations of frequency 0 left out) bit for bit.  Otherwise
// Newton or trust-region steps in (log R, log scale) from that fit, or from the cells'
// mean magnitudes, the exponent kept at or below the cap 20, ending after a bounded
// number of steps.  alpha in (0, 1).  Throws std::bad_alloc when working memory cannot
// be had.
Estimate ggd_fit(const Observations& obs, double alpha);

// The search's constants, for the words of the front ends.
constexpr double fit_cap = 20;            // largest exponent; reported when no maximum is below
constexpr double fit_first_trial = 0.05;  // smallest trial exponent of the search

}  // namespace kolvar_estimator
