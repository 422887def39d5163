#pragma once
// Goodness of fit of the exponential-power density fitted by the likelihood fit
// (model/checks.hpp's checked_fit), for every front end.
//
// Statistics, of the data with the fitted (R, beta):
//   ks, ad, cvm  exact values without censoring: Kolmogorov-Smirnov D, Anderson-Darling
//                A^2 and Cramer-von Mises W^2 of u = F(x) (A^2 from ln F and ln(1 - F),
//                so that the far tails keep their terms);
//   chi2         Pearson's X^2 over bins with expected counts of at least 5: with a
//                resolution the cells of the grid k*delta (the cells between two
//                occupied ones one bin, the outer cells reaching to -+Inf), without one
//                ceil(2 n^(2/5)) bins of equal probability under the fitted law; censored
//                values are clipping: on each side every censored value lies at one
//                level c, and the tail beyond c (with a resolution, beyond the inner
//                edge of c's cell, as the likelihood takes it) is a bin of its own that
//                holds the censored values and any exact one beyond.  Bins are merged in
//                order from -Inf up: each closed where its expected count reaches 5, the
//                rest at +Inf joined to the last closed one.  df = bins - 1 - 2 and the
//                asymptotic p-value Q(df/2, X^2/2).  That law is exact only asymptotically,
//                and only for cells of a fixed grid (the fit is then the cells'
//                multinomial fit); bins of equal probability under the fitted law put X^2
//                between the chi-square laws of df and df + 2 (Chernoff and Lehmann): the
//                bootstrap p-value is the one to use there.
//
// p-value by the parametric bootstrap with the parameters re-estimated on each replicate:
// replicate b draws N values from the fitted law (N the sum of the frequencies, which
// must be whole), rounds them to the grid where a resolution is given and clips them at
// the data's censoring levels (marked censored), refits them with the same fit and
// recomputes the statistic T*_b; p = (1 + #{T*_b >= T}) / (B + 1).  A replicate whose fit
// gives no estimate counts T* = +Inf.  Replicate b draws from its own stream, a
// std::mt19937_64 seeded by splitmix64 of (seed, b): uniform numbers from its top 53
// bits, normal ones by Marsaglia's polar method (sqrt and log: glibc and msvcrt may
// differ in a last bit of log, so the Windows draws may too), through the core's draw
// (model/draw.hpp).  So the results are the same for a seed on any count of threads:
// the replicates run on up to `threads` threads, each writing its own slot.

#include <cstdint>
#include <limits>
#include <vector>

#include "estimator/drivers.hpp"
#include "model/checks.hpp"

namespace kolvar_model {

enum class GofStatistic { ad = 0, ks, cvm, chi2, count };

// The names by which the front ends take the statistics, in GofStatistic's order.
constexpr const char* gof_statistic_names[] = {"ad", "ks", "cvm", "chi2"};

struct GofOptions {
    GofStatistic statistic = GofStatistic::ad;
    std::size_t resamples = 999;  // B; 0: no bootstrap (chi2's asymptotic p alone)
    std::uint64_t seed = 0;
    unsigned threads = 1;
    double alpha = 0.05;  // of the fit's bounds
};

struct GofReport {
    Verdict verdict;  // the fit's refusal, or the test's (gof_* rules)
    FitReport fit;    // the user's fit, with its warnings
    double statistic = std::numeric_limits<double>::quiet_NaN();
    double pvalue = std::numeric_limits<double>::quiet_NaN();  // bootstrap; NaN for B = 0
    double bins = std::numeric_limits<double>::quiet_NaN();    // chi2: after merging
    double df = std::numeric_limits<double>::quiet_NaN();      // chi2: bins - 3
    double chi2_pvalue = std::numeric_limits<double>::quiet_NaN();  // NaN for df < 1
    std::vector<double> null;  // T*_1 ... T*_B
};

// The largest B a call takes.
constexpr std::size_t max_resamples = 1000000;

// The test of the arguments a as checked_fit fits them.  Refusals after the fit's:
// gof_statistic (ks, ad or cvm of cells or censored data), gof_freq (frequencies not
// whole or summing past max_samples), gof_clipping (censored values of one side at
// several levels, or at 0), resamples_value (B above max_resamples).  check: before
// each replicate the calling thread takes (a host's pending interrupt).  Throws
// std::bad_alloc when working memory cannot be had.
GofReport checked_gof(const Arguments& a, const GofOptions& o,
                      kolvar_estimator::PassCheck check = {nullptr, nullptr});

}  // namespace kolvar_model
