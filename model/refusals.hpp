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
    counts_resolution,  // cell counts without a resolution, or merged with another's
    count
};

// The argument a rule concerns; front ends name them in their own words (Octave:
// x, censoring, freq, 'Resolution', alpha; Python: x, censored, weights, resolution,
// alpha; the command line: the samples, marks and weights files, --resolution,
// --alpha).
enum class Slot { none = 0, x, marks, weights, resolution, alpha, arguments };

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
enum class Warning { none = 0, cap, zeros, nothing, fine_grid, higher_elsewhere, count };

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
};
static_assert(sizeof warning_rows / sizeof warning_rows[0] == static_cast<int>(Warning::count),
              "one row per warning");

}  // namespace kolvar_model
