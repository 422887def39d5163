// The checks of every front end's arguments: see checks.hpp.  Each array is read
// only after its extents have been found to be those of x, so that no front end
// hands the core an array shorter than n that is read.

#include "model/checks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "estimator/drivers.hpp"
#include "estimator/threads.hpp"
#include "model/grid.hpp"

namespace kolvar_model {

namespace {

// Stands for every number not computed: reports start out filled with it, so a caller who
// overlooks a failed verdict reads NaN and not a plausible estimate.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Shapes agree only dimension by dimension: 3x1 and 1x3 differ although both hold 3 elements. The
// counts of dimensions are compared first, so the loop reads only entries that both have.
bool same_extents(Extents a, Extents b) {
    if (a.n != b.n) return false;
    for (std::size_t i = 0; i < a.n; ++i)
        if (a.d[i] != b.d[i]) return false;
    return true;
}

// The first element of v[0, n) that fails ok, or no_element; in parts of 2^18
// elements on up to `threads` threads, the first of the parts' first.
template <class Ok>
std::size_t first_failing(const double* v, std::size_t n, Ok ok, unsigned threads) {
    constexpr std::size_t part = std::size_t{1} << 18;
    // Rounded up, so a short last part is still scanned: n = 600000 gives 3 parts, the last from
    // 524288 to the end. With n = 0 there are no parts and the answer is no_element.
    const std::size_t parts = (n + part - 1) / part;
    std::vector<std::size_t> first(parts, no_element);
    // Each task writes only its own slot of first, so the tasks need no lock. A part stops at its
    // own first failure but does not stop the others.
    kolvar_estimator::for_each_task(parts, threads, [&](std::size_t p) {
        for (std::size_t i = p * part; i < std::min(n, (p + 1) * part); ++i) {
            if (!ok(v[i])) {
                first[p] = i;
                return;
            }
        }
    });
    // Read in the order of the parts and not of their completion, so the index reported is the
    // lowest failing one whatever the number of threads.
    for (const std::size_t f : first)
        if (f != no_element) return f;
    return no_element;
}

// Turns the result of first_failing into a verdict: no_element means that every element passed,
// anything else is the place where the rule was broken.
Verdict at(Rule rule, std::size_t index) {
    return index == no_element ? Verdict{} : Verdict{rule, index};
}

// Whether the weights sum to 0: added in index order after scaling by the power of
// two that brings the largest magnitude to [1, 2), so that the sum cannot overflow.
bool sum_is_zero(const double* g, std::size_t n) {
    double largest = 0;
    for (std::size_t i = 0; i < n; ++i) largest = std::fmax(largest, std::fabs(g[i]));
    // Also the answer for n = 0. It must come before ilogb, which has no usable exponent for 0.
    if (largest == 0) return true;
    const int e = std::ilogb(largest);  // largest = f * 2^e, f in [1, 2)
    double sum = 0;
    // For {3, -1, -2} the largest is 3 and e = 1, so the sum runs 1.5, 1, 0. Where no weight is
    // negative, as with frequencies, the largest alone contributes at least 1, so the sum is 0
    // only if every weight is.
    for (std::size_t i = 0; i < n; ++i) sum = std::ldexp(g[i], -e) + sum;
    return sum == 0;
}

// The rules of the observations, fitting or not; those of a whole set (not empty, not
// weighing nothing) unless a chunk of a stream.
Verdict check_observations(const Arguments& a, bool fitting, bool chunk = false,
                           unsigned threads = 1) {
    const Observations& obs = a.obs;
    // The order of the rules decides which one is reported when several are broken. The count
    // comes first because it is the bound of every scan below.
    if (const Verdict v = check_count(obs.n); v.rule != Rule::ok) return v;
    if (fitting && obs.n == 0 && !chunk) return {Rule::empty, no_element};
    if (fitting) {
        const Verdict v =
            at(Rule::x_not_finite, first_failing(
                                       obs.x, obs.n, [](double x) { return std::isfinite(x); },
                                       threads));
        if (v.rule != Rule::ok) return v;
    }
    // The shape is settled before the first mark is read, since the scan runs over obs.n elements.
    // A NaN mark equals neither 0 nor 1 and is refused.
    if (obs.censored) {
        if (!same_extents(a.marks_extents, a.x_extents)) return {Rule::marks_shape, no_element};
        const Verdict v = at(Rule::mark_value, first_failing(
                                                   obs.censored, obs.n,
                                                   [](double c) { return c == 0 || c == 1; },
                                                   threads));
        if (v.rule != Rule::ok) return v;
    }
    if (obs.freq) {
        if (!same_extents(a.freq_extents, a.x_extents)) return {Rule::freq_shape, no_element};
        // Written as what is allowed, so that NaN, which fails every comparison, is refused along
        // with negative and infinite frequencies. Single zeros pass.
        const Verdict v = at(Rule::freq_value, first_failing(
                                                   obs.freq, obs.n,
                                                   [](double f) { return f >= 0 && f < HUGE_VAL; },
                                                   threads));
        if (v.rule != Rule::ok) return v;
        // A chunk may weigh nothing while others of its stream do not, so this is asked of whole
        // sets only. An empty set, which gets here when not fitting, is left out because
        // sum_is_zero would call it zero.
        if (obs.n > 0 && !chunk && sum_is_zero(obs.freq, obs.n)) {
            return {Rule::weights_zero, no_element};
        }
    }
    if (a.resolution_given) return check_resolution(obs.delta);
    return {};
}

// An estimate of nothing: every number NaN, every count 0.
Estimate unfitted() {
    // Filled by position: the values must follow the order of Estimate's members, so a member
    // added or moved there has to be matched here.
    return {nan, nan, nan, {{nan, nan}, {nan, nan}}, {{nan, nan}, {nan, nan}}, 0, 0, 0, 0,
            FitStatus::nothing, nan, nan};
}

// The observations as the kernels take them: exact values where no resolution is given.
Observations kernel_observations(const Arguments& a) {
    Observations obs = a.obs;
    // Whatever delta holds when no resolution was given was never checked, so it is replaced by 0
    // before a kernel can read it. Only the local copy changes.
    if (!a.resolution_given) obs.delta = 0;
    return obs;
}

}  // namespace

Verdict check_chunk(const Arguments& a) { return check_observations(a, true, true); }

Verdict check_count(std::size_t n) {
    return n <= static_cast<std::size_t>(kolvar_estimator::max_samples)
               ? Verdict{}
               : Verdict{Rule::too_long, no_element};
}

Verdict check_resolution(double delta) {
    // Both comparisons are false for NaN, so it is refused together with 0, negative values and
    // infinity.
    return delta > 0 && delta < HUGE_VAL ? Verdict{} : Verdict{Rule::resolution_value, no_element};
}

Verdict check_alpha(double alpha) {
    return alpha > 0 && alpha < 1 ? Verdict{} : Verdict{Rule::alpha_value, no_element};
}

// Runs check_observations, then check_alpha, and fits only if both pass; the first broken rule is
// the one reported, and the estimate is then still that of unfitted.
FitReport checked_fit(const Arguments& a, double alpha, kolvar_estimator::PassCheck check,
                      unsigned threads) {
    FitReport r{check_observations(a, true, false, threads), unfitted(), Warning::none, {}};
    if (r.verdict.rule == Rule::ok) r.verdict = check_alpha(alpha);
    if (r.verdict.rule != Rule::ok) return r;
    r.estimate = ggd_fit(kernel_observations(a), alpha, check, threads);
    // Data can pass every check and still determine no fit. The kernel says so by its status,
    // which becomes a verdict here, so callers need to look in one place only.
    if (r.estimate.status == FitStatus::nothing) {
        r.verdict = {Rule::nothing_to_fit, no_element};
        return r;
    }
    r.warning = warning_of(r.estimate.status);
    if (a.resolution_given) r.off_grid = grid_check(a.obs);
    return r;
}

// With fitting unset, an empty set and values of x that are not finite are let through, and R and
// beta reach ggd_likelihood as they come.
LikelihoodReport checked_likelihood(const Arguments& a, double R, double beta) {
    LikelihoodReport r{check_observations(a, false), {nan, {{nan, nan}, {nan, nan}}}};
    if (r.verdict.rule == Rule::ok) r.likelihood = ggd_likelihood(kernel_observations(a), R, beta);
    return r;
}

Verdict check_weights(const double* g, std::size_t n) {
    // Must precede the sum: sum_is_zero scales by the exponent of the largest magnitude, and an
    // infinity has none. With n = 0 the scan passes and the verdict is weights_zero.
    const Verdict v =
        at(Rule::weight_value, first_failing(g, n, [](double w) { return std::isfinite(w); }, 1));
    if (v.rule != Rule::ok) return v;
    return sum_is_zero(g, n) ? Verdict{Rule::weights_zero, no_element} : Verdict{};
}

// Scalars go with any shape; the first argument that is not one sets the shape for the rest. For
// 1x1, 3x1, 1x1, 3x2 the shape is 3x1 and the mismatch is reported at index 3.
Verdict check_sizes(const Extents* args, std::size_t k) {
    const auto scalar = [](Extents e) {
        // An empty product is 1, so an argument without dimensions counts as a scalar, while one
        // with an extent of 0 does not.
        std::int64_t count = 1;
        for (std::size_t i = 0; i < e.n; ++i) count *= e.d[i];
        return count == 1;
    };
    std::size_t first = no_element;
    for (std::size_t i = 0; i < k; ++i) {
        if (scalar(args[i])) continue;
        if (first == no_element) {
            first = i;
        } else if (!same_extents(args[i], args[first])) {
            return {Rule::size_mismatch, i};
        }
    }
    return {};
}

FitReport plain_report(const double* x, const double* g, std::size_t n, double R, double beta) {
    FitReport r{{}, unfitted(), Warning::none, {}};
    Estimate& e = r.estimate;
    e.R = R;
    e.beta = beta;
    // Set ahead of the loop for the early return at a value that is not finite, which leaves with
    // this status, no warning and the counts summed so far.
    e.status = FitStatus::interior;
    bool informative = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(x[i])) return r;
        const double f = g ? g[i] : 1;
        e.count += f;
        // An observation of frequency 0 must not make the data informative: x = {0, 0, 2} with g =
        // {1, 2, 0} has count 3 and zeros 3, and its status is nothing.
        if (f == 0) continue;
        if (x[i] == 0) {
            e.zeros += f;
        } else {
            informative = true;
        }
    }
    e.status = informative ? fit_status(R, e.zeros) : FitStatus::nothing;
    r.warning = warning_of(e.status);
    return r;
}

Warning warning_of(FitStatus s) {
    if (s == FitStatus::interior) return Warning::none;  // off_centre is of no status
    // The rows of warning_rows are indexed by Warning, so the index found is the warning itself.
    // The first row with the status wins, and a status without a row gives no warning.
    for (int w = 1; w < static_cast<int>(Warning::count); ++w)
        if (warning_rows[w].status == s) return static_cast<Warning>(w);
    return Warning::none;
}

std::string warning_text(Warning w, const Estimate& e) {
    char text[1024];
    const char* const format = warning_rows[static_cast<int>(w)].format;
    int length = 0;
    // The arguments of each case must match, in number, order and type, the conversions in that
    // warning's row of warning_rows; change the two together.
    switch (w) {
        case Warning::cap:
            length = std::snprintf(text, sizeof text, format, kolvar_estimator::fit_cap);
            break;
        case Warning::zeros:
            length = std::snprintf(text, sizeof text, format, e.zeros, e.R,
                                   kolvar_estimator::fit_first_trial);
            break;
        case Warning::fine_grid:
            length = std::snprintf(text, sizeof text, format, e.R, e.data_step, e.data_step);
            break;
        case Warning::higher_elsewhere:
            length = std::snprintf(text, sizeof text, format, e.R, e.higher_R,
                                   kolvar_estimator::fit_cap);
            break;
        default: return format;
    }
    if (length < 0) return format;
    // snprintf returns the length the whole text would have had, which may exceed the buffer. The
    // cut at 1023 characters keeps the string from reading past what was written.
    return std::string(text, std::min(std::size_t(length), sizeof text - 1));
}

// ---- fits with a location and fixed parameters ----

Verdict check_options(const FitOptions& o) {
    // NaN marks a parameter as free, so it passes; a fixed one must be positive and finite.
    const auto fixed_ok = [](double v) { return std::isnan(v) || (v > 0 && v < HUGE_VAL); };
    // A loc that is to be fitted is not checked here; only one held fixed has to be finite.
    if (!o.fit_loc && !std::isfinite(o.loc)) return {Rule::loc_value, no_element};
    if (!fixed_ok(o.fixed.R)) return {Rule::R_value, no_element};
    if (!fixed_ok(o.fixed.beta)) return {Rule::beta_value, no_element};
    return {};
}

OptionsReport checked_fit_with(const Arguments& a, double alpha, const FitOptions& options,
                               kolvar_estimator::PassCheck check, unsigned threads) {
    OptionsReport r{check_observations(a, true, false, threads),
                    {unfitted(), options.loc, nan, {nan, nan}, 0, nan, nan, false},
                    Warning::none,
                    Warning::none,
                    {}};
    if (r.verdict.rule == Rule::ok) r.verdict = check_alpha(alpha);
    if (r.verdict.rule == Rule::ok) r.verdict = check_options(options);
    if (r.verdict.rule != Rule::ok) return r;
    r.located = ggd_fit_located(kernel_observations(a), alpha, options, check, threads);
    if (r.located.estimate.status == FitStatus::nothing) {
        r.verdict = {Rule::nothing_to_fit, no_element};
        return r;
    }
    r.warning = warning_of(r.located.estimate.status);
    // Kept apart from r.warning because it does not come from the status: a fit may carry both
    // warnings at once.
    if (r.located.off_centre) r.location_warning = Warning::off_centre;
    // The grid is checked on the values as the fit saw them, hence after the shift by a fixed loc;
    // with a fitted loc there is no check and off_grid keeps its initial value. The object shifted
    // returns lives to the end of this statement, so through the call that reads its obs.
    if (a.resolution_given && !options.fit_loc)
        r.off_grid = options.loc == 0 ? grid_check(a.obs) : grid_check(shifted(a.obs, options.loc).obs);
    return r;
}

LikelihoodReport checked_likelihood_at(const Arguments& a, double R, double beta, double loc) {
    // Tested before the observations, so a bad loc is reported even where they break a rule too,
    // and no value is ever shifted by it.
    if (!std::isfinite(loc))
        return {{Rule::loc_value, no_element}, {nan, {{nan, nan}, {nan, nan}}}};
    LikelihoodReport r{check_observations(a, false), {nan, {{nan, nan}, {nan, nan}}}};
    if (r.verdict.rule == Rule::ok)
        r.likelihood = ggd_likelihood(shifted(kernel_observations(a), loc).obs, R, beta);
    return r;
}

TestReport checked_test_R(const Arguments& a, double alpha, const FitOptions& options, double R0,
                          kolvar_estimator::PassCheck check, unsigned threads) {
    TestReport r{check_observations(a, true, false, threads), {}};
    r.test.lr = {nan, nan};
    if (r.verdict.rule == Rule::ok) r.verdict = check_alpha(alpha);
    if (r.verdict.rule == Rule::ok) r.verdict = check_options(options);
    // The test compares R0 with a fit in which R is free, so options that fix R contradict it. R0
    // itself is checked last and shares R_value with a bad fixed R.
    if (r.verdict.rule == Rule::ok && !std::isnan(options.fixed.R))
        r.verdict = {Rule::R_test_fixed, no_element};
    if (r.verdict.rule == Rule::ok && !(R0 > 0 && R0 < HUGE_VAL))
        r.verdict = {Rule::R_value, no_element};
    if (r.verdict.rule != Rule::ok) return r;
    r.test = test_R(kernel_observations(a), alpha, options, R0, check, threads);
    // Only the status of the free fit decides whether there was anything to fit.
    if (r.test.free.estimate.status == FitStatus::nothing) r.verdict = {Rule::nothing_to_fit, no_element};
    return r;
}

std::string warning_text(Warning w, const LocatedEstimate& l) {
    // Only off_centre needs the location's numbers; every other warning is worded by the overload
    // above from the estimate alone.
    if (w != Warning::off_centre) return warning_text(w, l.estimate);
    char text[1024];
    const int length =
        std::snprintf(text, sizeof text, warning_rows[static_cast<int>(w)].format, l.loc, l.centre,
                      l.centre_statistic, off_centre_margin * off_centre_level);
    const char* const format = warning_rows[static_cast<int>(w)].format;
    if (length < 0) return format;
    return std::string(text, std::min(std::size_t(length), sizeof text - 1));
}

}  // namespace kolvar_model
