#pragma once
// The checked entry points of the likelihood fit and of its likelihood, and the
// checks of the weights of the plain fit and of the sizes of the distribution
// functions' arguments: every rule that refuses a call is decided here, once, for
// every front end.  A front end converts its arguments to doubles (its type rules
// are its own), calls one of these, and maps what comes back to its own form: the
// rule to an identifier, exception or message (model/refusals.hpp gives the words),
// the index to its convention (1-based, 0-based, a line of a file).
//
// The rules, in the order they are checked (the first that fails decides):
//   too_long          more than max_samples observations (fit and likelihood);
//   empty             no observations (fit);
//   x_not_finite      an observation NaN or infinite (fit);
//   marks_shape       censoring marks given, not of the extents of x;
//   mark_value        a mark other than 0 and 1;
//   freq_shape        frequencies given, not of the extents of x;
//   freq_value        a frequency negative, NaN or infinite;
//   weights_zero      frequencies given, non-empty and all 0;
//   resolution_value  a resolution given, not positive and finite;
//   alpha_value       alpha not in (0, 1) (fit);
//   nothing_to_fit    the fit found nothing to fit (FitStatus::nothing).
// Streams of cell counts: counts_resolution (no valid resolution, or a merge of
// another one).
// The plain weighted fit: weight_value (a weight NaN or infinite), then weights_zero
// (the weights, which may be negative, sum to 0).  Distribution functions:
// size_mismatch.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "model/grid.hpp"
#include "model/compare.hpp"
#include "model/likelihood.hpp"
#include "model/located.hpp"
#include "model/refusals.hpp"

namespace kolvar_model {

// The extents of an array as its host lays them out (Octave: size(a); Python:
// a.shape; the command line: the count of a file's numbers).  Two arrays have one
// shape when their extents are equal, entry by entry.
struct Extents {
    const std::int64_t* d = nullptr;
    std::size_t n = 0;
};

// What a front end was given: the observations (obs.delta the resolution where one
// is given, else 0) and the extents of x and of the arrays given.
struct Arguments {
    Observations obs;
    Extents x_extents, freq_extents, marks_extents;
    bool resolution_given = false;
};

// A rule and the index of the first offending element of the array the rule's slot
// names, flat in the order of the arrays given; no_element where the rule concerns
// an array or an argument as a whole.
constexpr std::size_t no_element = std::numeric_limits<std::size_t>::max();
struct Verdict {
    Rule rule = Rule::ok;
    std::size_t index = no_element;
};

// The fit of the arguments: the verdict, and where it is ok the estimate and the
// warning its status maps to (Warning::none for an interior maximum), and with a
// resolution the observations off its grid (model/grid.hpp: Warning::off_grid where
// off_grid.count > 0, beside the status's warning).
struct FitReport {
    Verdict verdict;
    Estimate estimate;
    Warning warning = Warning::none;
    OffGrid off_grid;
};

// The likelihood at (R, beta): the verdict, and where it is ok the likelihood.
struct LikelihoodReport {
    Verdict verdict;
    Likelihood likelihood;
};

// Throw std::bad_alloc when working memory cannot be had; nothing else but what check
// throws (see ggd_fit).
FitReport checked_fit(const Arguments& a, double alpha, kolvar_estimator::PassCheck check = {},
                      unsigned threads = 1);
LikelihoodReport checked_likelihood(const Arguments& a, double R, double beta);

// The fit with a location and fixed parameters (model/located.hpp): after the rules
// above, loc_value, R_value, beta_value (check_options).  warning is that of the
// estimate's status, location_warning off_centre where the given location fails its
// test; off_grid as checked_fit's, of the observations less the given location (not
// checked where the location is fitted).
struct OptionsReport {
    Verdict verdict;
    LocatedEstimate located;
    Warning warning = Warning::none;
    Warning location_warning = Warning::none;
    OffGrid off_grid;  // with a resolution and a given location: the grid about it
};
OptionsReport checked_fit_with(const Arguments& a, double alpha, const FitOptions& options,
                               kolvar_estimator::PassCheck check = {}, unsigned threads = 1);
Verdict check_options(const FitOptions& options);

// The likelihood of the observations shifted by loc (loc_value where not finite).
LikelihoodReport checked_likelihood_at(const Arguments& a, double R, double beta, double loc);

// The test of R = R0 against free R with the options' location and beta: after the
// rules of checked_fit_with, R_test_fixed where the options fix R, R_value where R0 is
// not positive and finite; nothing_to_fit where the free fit has nothing to fit.
struct TestReport {
    Verdict verdict;
    RTest test;
};
TestReport checked_test_R(const Arguments& a, double alpha, const FitOptions& options, double R0,
                          kolvar_estimator::PassCheck check = {}, unsigned threads = 1);
// The rules of the observations of one chunk of a stream (model/cell_counts.hpp): those
// of the fit but empty, weights_zero (the stream as a whole is judged when it is
// fitted) and the resolution (the stream's own).
Verdict check_chunk(const Arguments& a);

// The single-number rules alone, for a front end that checks an option as it reads it
// or the count of its observations before it converts them.
Verdict check_count(std::size_t n);
Verdict check_resolution(double delta);
Verdict check_alpha(double alpha);

// The weights of the plain weighted fit (kolvar's wkolvar), n of them.
Verdict check_weights(const double* g, std::size_t n);

// The arguments of a distribution function, k of them: the non-scalar ones (of more
// or fewer than one element) must have one shape; index is the first argument that
// differs from the first non-scalar one.
Verdict check_sizes(const Extents* args, std::size_t k);

// The report of the plain fit (R, beta) of the n samples x with weights g (null:
// every one 1): the warning the likelihood fit of the same data would give or the
// refusal it would turn into one (nothing to fit), with the estimate's R, beta,
// count, zeros and status; no warning where a sample is not finite.
FitReport plain_report(const double* x, const double* g, std::size_t n, double R, double beta);

// The warning of a fit whose status is s.
Warning warning_of(FitStatus s);

// The text of warning w for the estimate e, its row's format filled in.
std::string warning_text(Warning w, const Estimate& e);
// The same for a located fit (off_centre from its test's facts).
std::string warning_text(Warning w, const LocatedEstimate& l);

}  // namespace kolvar_model
