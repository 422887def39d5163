#pragma once
// The words of every refusal and warning of the likelihood fit, its likelihood and
// the distribution functions, one row each, for every front end (ggdcore and the .m
// files, the Python package, the command-line fitter).  A row gives the mnemonic of
// the host's identifier (Octave: FNAME:Mnemonic), the argument it concerns and the
// sentence; each front end adds its own prefix (the function's name, a file and
// line) and the place of the offending element in its own convention.  Sentences
// begin in lower case and end without a full stop.  No host header here: plain
// constant text.

#include "model/likelihood.hpp"

namespace kolvar_model {

// What refuses a call, in the order of the checks (model/checks.hpp).
enum class Rule {
    ok = 0,
    too_long,          // more observations than the fit counts
    empty,             // no observations to fit
    x_not_finite,      // an observation to fit is NaN or infinite (element)
    marks_shape,       // censoring marks not of the shape of x
    mark_value,        // a censoring mark other than 0 and 1 (element)
    freq_shape,        // frequencies not of the shape of x
    freq_value,        // a frequency negative or not finite (element)
    weight_value,      // a weight of the plain fit not finite (element)
    weights_zero,      // the weights sum to 0 (frequencies: all 0)
    resolution_value,  // the resolution not positive and finite
    alpha_value,       // alpha not in (0, 1)
    nothing_to_fit,    // no observation tells anything of R and beta
    size_mismatch,     // non-scalar arguments of a distribution function of different sizes
    gof_statistic,     // goodness of fit: an EDF statistic of cells or censored data
    gof_freq,          // goodness of fit: frequencies not whole, or their sum too large
    gof_clipping,      // goodness of fit: censored values of a side at several levels, or 0
    resamples_value,   // goodness of fit: more resamples than max_resamples
    loc_value,         // a location given, not finite
    R_value,           // R fixed, not positive and finite
    beta_value,        // beta fixed, not positive and finite
    R_test_fixed,      // a test of R on a fit that fixes R
    counts_resolution,  // cell counts without a resolution, or merged with another's
    count
};

// The argument a rule concerns; front ends name them in their own words (Octave:
// x, censoring, freq, 'Resolution', alpha; Python: x, censored, weights, resolution,
// alpha; the command line: the samples, marks and weights files, --resolution,
// --alpha).
enum class Slot { none = 0, x, marks, weights, resolution, alpha, arguments, loc, R, beta };

struct Words {
    const char* mnemonic;
    Slot slot;
    const char* text;
};

constexpr char nothing_text[] =
    "nothing to fit: no observation tells anything of R and beta (every observation "
    "of non-zero frequency that is not censored is 0 or lies in the cell of 0 at this "
    "resolution; censored observations alone only bound the tails); give observations "
    "away from 0 that are not censored, or a smaller resolution";

// One row per Rule, in its order.
constexpr Words refusal_words[] = {
    {"", Slot::none, ""},
    {"BadX", Slot::x, "more than 2147483647 observations"},
    {"BadX", Slot::x, "x is empty; give the observations to fit"},
    {"BadX", Slot::x, "the observations to fit must be finite; leave out NaN and Inf"},
    {"BadCensoring", Slot::marks,
     "the censoring marks must have the shape of x, one per observation"},
    {"BadCensoring", Slot::marks,
     "censoring marks are 0 (exact) or 1 (censored: the true value lies at or beyond "
     "the observation, away from 0); frequencies are another argument"},
    {"BadFreq", Slot::weights, "the frequencies must have the shape of x, one per observation"},
    {"BadFreq", Slot::weights, "frequencies must be finite and non-negative"},
    {"BadWeights", Slot::weights, "weights must be finite"},
    {"BadFreq", Slot::weights, "the weights sum to 0, so they weigh nothing"},
    {"BadResolution", Slot::resolution,
     "the resolution must be a positive finite number, the step of the grid (1 for integers)"},
    {"BadAlpha", Slot::alpha, "alpha must be a number between 0 and 1, e.g. 0.05 for 95 % bounds"},
    {"NothingToFit", Slot::none, nothing_text},
    {"SizeMismatch", Slot::arguments,
     "the non-scalar arguments must have one size (a scalar stands for every element)"},
    {"BadStatistic", Slot::none,
     "the Kolmogorov-Smirnov, Anderson-Darling and Cramer-von Mises statistics take exact "
     "values without censoring; for cells (a resolution) or censored data take chi2"},
    {"BadFreq", Slot::weights,
     "for goodness of fit the frequencies are counts: whole numbers summing to at most "
     "2147483647, the size of each resample"},
    {"BadCensoring", Slot::marks,
     "for goodness of fit censoring is clipping: every censored value of a side at one "
     "level, away from 0"},
    {"BadResamples", Slot::none, "the number of resamples must be a whole number from 0 to 1000000"},
    {"BadLocation", Slot::loc, "the location must be a finite number, or fitted"},
    {"BadR", Slot::R, "a fixed R must be a positive finite number"},
    {"BadBeta", Slot::beta, "a fixed beta must be a positive finite number"},
    {"BadR", Slot::R, "the test of R needs R free in the fit; leave R unfixed"},
    {"BadResolution", Slot::resolution,
     "cell counts hold the cells of one resolution, a positive finite number: counts of "
     "another resolution cannot be merged, and exact values (no resolution) are fitted "
     "whole"},
};
static_assert(sizeof refusal_words / sizeof refusal_words[0] == static_cast<int>(Rule::count),
              "one row of words per rule");

// The warning of a fit that still returns, one row per FitStatus that warns.  Texts
// are printf formats of the facts that warning_text (model/checks.hpp) fills in, in
// the order its row names.
// off_grid warns of the data, not of how the fit ended (model/grid.hpp), and off_centre
// of the location (model/located.hpp): their rows' status is interior, which warns of
// nothing else.
enum class Warning {
    none = 0, cap, zeros, nothing, fine_grid, higher_elsewhere, off_grid, off_centre, count
};

struct WarningRow {
    FitStatus status;
    const char* mnemonic;
    const char* format;
};

// One row per Warning after none, in its order.
constexpr WarningRow warning_rows[] = {
    {FitStatus::interior, "", ""},
    // the cap
    {FitStatus::cap, "cap",
     "the likelihood has no maximum below the cap R = %g of the search: the data are "
     "flatter than any exponential-power density (evenly spread or bounded data, or very "
     "few); clipped samples need their censoring marks, data on a coarse grid its step "
     "as the resolution, and data on a bounded range another distribution"},
    // the count of exact zeros, R, the first trial exponent
    {FitStatus::zeros, "zeros",
     "%.10g exact zeros drove R towards 0 (R = %g, below the smallest trial exponent "
     "%g): a point mass at 0 has no density; quantized data need the step of their grid "
     "as the resolution"},
    // the plain fit, which fits what the likelihood fit refuses
    {FitStatus::nothing, "nothing", nothing_text},
    // R, the step of the grid the data show, that step again
    {FitStatus::fine_grid, "fineGrid",
     "the cells of 0 drove R towards 0 (R = %g): the data lie on a grid of step %.10g, "
     "coarser than the resolution given; give %.10g as the resolution"},
    // R, the R of the higher likelihood, the cap
    {FitStatus::higher_elsewhere, "higherElsewhere",
     "R = %g is the plain fit's root (the first exponent where the likelihood stops "
     "rising), but the likelihood is higher at R = %g, within the search range up to "
     "%g: the data may be a mixture, or clipped or quantized data whose marks or grid "
     "step are missing"},
    // the count of values off the grid, its step, the first of them
    {FitStatus::interior, "offGrid",
     "%.10g observations are not whole multiples of the resolution %.10g (the first: %.10g), "
     "so cells of that step centred on them do not tile the line: give the step of the "
     "data's grid as the resolution (k * delta, the cell of 0 centred on 0), or none for "
     "exact values"},
    // of no status (the location's test, model/located.hpp): the location given, the
    // fitted one, the statistic, its level
    {FitStatus::interior, "offCentre",
     "the data are not centred on %g: the likelihood is far higher with the location "
     "at %.6g (likelihood-ratio statistic %.4g, beyond the %g point of chi-square with "
     "1 degree of freedom); fit the location"},
};
static_assert(sizeof warning_rows / sizeof warning_rows[0] == static_cast<int>(Warning::count),
              "one row per warning");

}  // namespace kolvar_model
