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
//             of that tail (for |x| < delta/2 the edge lies beyond 0 and the
//             probability exceeds 1/2).
//
// Probabilities are formed without cancellation and in logarithms, so that those
// below the smallest double keep their logarithms: cells narrow against the density
// by Gauss-Legendre quadrature of the density (a cell tiny against the scale costs one
// density), wider cells and tails from the incomplete gamma functions of
// numerics/special.hpp.  Against the committed mpmath table (R 0.05 to 20, cells from
// 2^-40 to 2 wide, probabilities down to exp(-1.3e30)) they agree to 3e-13 relative
// above 1e-300 and to 7e-15 of their logarithm below.  For small R the density's
// normalization a ln beta - ln Gamma(a), a = 1/R, a difference of terms of the size of
// a ln a, loses about log10(a ln a) digits: all of them near R = 1e-15.
//
// Frequencies: an observation of frequency 0 is left out, whatever its value; every
// other frequency is taken as given (a negative one subtracts its term, NaN makes the
// results NaN); the front ends refuse negative ones.  They are counted in units of a
// power of two near the largest of them, so that 1e308 and 5e-324 side by side sum
// without overflow (a frequency below 2^-1074 of the largest counts as 2^-1074 of it).
// The work runs on the distinct cells and tails with their summed frequencies, in
// units of a power of two near the largest magnitude: data c*x give the same R (bit for bit when c
// is a power of two), beta scaled by c^-R and nll raised by (count of exact values) * ln c; a
// common factor of the frequencies changes neither R nor beta.  Nothing is kept between calls;
// calls may run at the same time on different threads.

#include <cstddef>
#include <limits>

#include "estimator/drivers.hpp"  // fit_cap, fit_first_trial

namespace kolvar_model {

// The observations of one likelihood or fit.  Only the first n elements of each
// array are read; the arrays are never written.
struct Observations {
    const double* x = nullptr;         // n values
    const double* freq = nullptr;      // n frequencies >= 0, or null: every one 1
    const double* censored = nullptr;  // n marks, non-zero = censored, or null: none
    std::size_t n = 0;
    double delta = 0;  // grid step; 0 = exact values
};

// How a fit ended.
enum class FitStatus {
    interior = 0,          // the highest likelihood on the search range, inside it (with exact
                           // zeros, whose likelihood grows without bound as R -> 0: above 0.05)
    cap = 1,               // the highest likelihood is at the cap R = 20: R is the cap
    zeros = 2,             // exact zeros drove R towards 0 (below the first trial 0.05)
    nothing = 3,           // nothing to fit: no observation of non-zero frequency is an exact
                           // value off 0 or a cell clear of 0 (lo = |x| - delta/2 >= 0), e.g.
                           // every frequency 0, every exact value 0, every cell the cell of 0,
                           // only censored samples, or delta not 0 or positive finite;
                           // R, beta, nll, avar and ci are NaN, count is set
    fine_grid = 4,         // the cells of 0 drove R towards 0 (below 0.05): the data lie on
                           // a grid coarser than delta, of step data_step
    higher_elsewhere = 5,  // exact values: R is the plain fit's root, but the likelihood is
                           // higher at R = higher_R on the search range
};

// Negative log-likelihood at (R, beta) and avar, the covariance of the estimates of
// (R, beta): the inverse of the observed information, the Hessian of nll in (R, beta)
// (analytic, with the terms that the change from (ln R, ln s) adds away from a
// maximum), for exact values too.  Where that Hessian is not positive definite (away
// from a maximum, at the cap) avar is its inverse all the same.
//
// At the ends of the doubles each value is finite where it is a double and its limit
// where it is not: nll +Inf where it overflows (frequencies near 1e308, beta |x|^R
// beyond the doubles, 1/R beyond the doubles with an exact value or a cell), -Inf
// never for valid data; a cell of width delta tiny against the scale is
// delta * density in logarithms however small delta is (5e-324 too).  Where 1/R
// overflows (R < 5.6e-309) every density and cell probability is below the smallest
// double's logarithm and every tail 1/2: avar is 0 where an exact value or a cell
// makes the information unbounded, Inf on the diagonal (0 off it) for tails alone.
// Where the information is 0 in doubles (every observation certain, e.g. all in the
// cell of 0 with probability 1) avar is Inf on the diagonal and 0 off it.  Entries
// beyond the doubles are +-Inf; where the Hessian overflows (beta |x|^R near 1e308)
// it is formed again in counts 2^600 times as large, so that avar keeps the entries
// that are doubles, and for exact values alone avar comes then from their Hessian in
// (ln R, ln beta) in closed form (the way through (ln R, ln s) loses the digits of
// the variance of ln beta near 1e308).  With cells or censored values there, an
// entry whose digits cancel may still come out +-Inf.  For R <= 1e-300 with beta R near 1, nll and
// avar are finite but keep no digit: ln(beta R) is known to 1e-16 and P(a, z) goes from 0 to 1
// within z/a = 1 +- 1e-150.  For R far beyond 1
// the terms of the size of R^2 sum z in the information of ln s cancel: they are
// left out there (avar at R = 1e12 to 1e-15).
struct Likelihood {
    double nll;
    double avar[2][2];
};

// NaN everywhere when R or beta is not positive and finite, or delta not 0 or positive
// finite.  Throws std::bad_alloc when working memory cannot be had; nothing else.
Likelihood ggd_likelihood(const Observations& obs, double R, double beta);

// The maximum-likelihood estimate with its covariance and intervals.
struct Estimate {
    double R;
    double beta;
    double nll;         // at (R, beta)
    double avar[2][2];  // covariance of (R, beta), as ggd_likelihood gives it at the maximum
    double ci[2][2];    // 100(1 - alpha) % bounds: ci[0] = {R lower, beta lower},
                        // ci[1] = {R upper, beta upper}; normal on log R and log beta,
                        // exp(+-z sd), z = normal_upper_quantile(alpha), sd from avar
                        // in logarithms, formed from ln beta so that a beta beyond
                        // the doubles (0 or Inf) has bounds 0 or Inf with it while R's
                        // stay finite; lower <= estimate <= upper always (where z sd is
                        // below the rounding of ln beta); 0 and Inf where a variance
                        // is not positive (the collapse on exact zeros: the likelihood
                        // grows without bound as R -> 0), NaN where alpha is not in
                        // (0, 1)
    double count;       // sum of the frequencies
    // the sums of the frequencies of the kinds that warnings name: exact zeros (not
    // censored, without a resolution), censored observations, cells (not censored, with
    // a resolution); 0 where nothing was fitted (every count but count)
    double zeros;
    double censored;
    double cells;
    FitStatus status;
    double data_step;  // fine_grid: the step of the grid the cells' centres lie on
                       // (NaN otherwise)
    double higher_R;   // higher_elsewhere: an R of the scan below with a higher
                       // likelihood than the plain fit's root (NaN otherwise)
};

// How a fit whose exponent is R ended, with zeros the frequency of its exact zeros,
// cells whether it fitted cells (a resolution), higher_R the R of a higher likelihood
// than the plain fit's root (NaN: none).
FitStatus fit_status(double R, double zeros, bool cells = false,
                     double higher_R = std::numeric_limits<double>::quiet_NaN());

// For exact values without censoring (and n <= max_samples) R and beta are those of
// kolvar() (no freq) or wkolvar() (with freq, observations of frequency 0 left out)
// bit for bit; where that beta is 0 or Inf (data near the ends of the doubles) nll,
// avar and the bounds come from ln beta of the maximum in beta at that R,
// ln(sum f / (R sum f |x|^R)), in the data's units.  Unless that fit collapsed on
// exact zeros (R below fit_first_trial) its root is compared with the profile
// likelihood (beta at its maximum, in closed form) on the grid of the search below:
// higher_elsewhere, with higher_R, where the profile is lower by more than 1e-12 of nll
// (a grid point whose profile is bounded above that from below is not computed).
// Exact zeros make nll fall without bound as R -> 0: with them "the search range" is R
// from fit_first_trial up, and the fit collapses (status zeros) where the profile
// still falls at that end.
// Otherwise the whole range R in [2^-32, 20] is searched: the profile nll_p(R) = min
// over beta of nll, each by Newton steps in ln beta kept inside a bracket of the sign
// change of its slope, on a grid of quarter octaves from the cap down to 0.05 and of
// doubling steps below; the parabola through the lowest grid point and its
// neighbours; then Newton steps in (ln R, ln beta) from there, cut to at most 1 in
// each and halved until nll does not rise, R at or below the cap (at most 100 steps of
// at most 40 halvings, NaN counting as no gain).  A descent from one start can stop
// at a saddle or at the edge of a flat region (censored samples and cells bound the
// likelihood on one side only); the scan compares every part of the range, and only a
// peak of the profile narrower than its grid could escape it.  Below 2^-32 nll keeps
// no digit worth comparing: a profile still falling there is a collapse, reported at
// R = 2^-32 unpolished.  Censored values at 0 carry no information (each adds ln 2)
// and are left out of the starts.
// Status: higher_elsewhere as above (exact values); cap when R is 20; with R below
// fit_first_trial, zeros when there are exact zeros of non-zero frequency, fine_grid
// when there are cells (data_step the grid the data show); interior otherwise.  alpha
// in (0, 1), e.g. 1e-320.  Throws std::bad_alloc when working memory cannot be had;
// nothing else but what check throws: check (where it has a function) is called before
// each pass over the observations and may end the fit by throwing (a host's pending
// interrupt); it changes no arithmetic.  For exact values without frequencies the
// passes run on up to `threads` threads (0 as 1), with the same bits for every count:
// the plain fit's (estimator/drivers.hpp's threaded_kolvar) and the likelihood's over
// the caller's array, whose terms are added in index order.
Estimate ggd_fit(const Observations& obs, double alpha, kolvar_estimator::PassCheck check = {},
                 unsigned threads = 1);

}  // namespace kolvar_model
