#pragma once
// The observations of one likelihood as distinct kinds and magnitudes with their
// summed frequencies, in units of a power of two, and the log-likelihood of the
// exponential-power density with its gradient and Hessian in theta = (ln R, ln s),
// s = beta^(-1/R) the scale.
//
// The density is symmetric, so an observation depends on |x| alone:
//   exact     ln p(m) = ln R - ln s - ln 2 - ln Gamma(a) - z,   a = 1/R, z = (m/s)^R;
//   cell      ln of its probability [m - delta/2, m + delta/2]:
//               narrow against the density there: the density at the centre times
//               the width with the midpoint rule's correction (a cell tiny against
//               the scale: one density), or Gauss-Legendre quadrature of the density
//               over the cell with 2 to 16 nodes, in logarithms;
//               wide: (P(a, z_hi) - P(a, z_lo))/2 or (Q(a, z_lo) - Q(a, z_hi))/2,
//               whichever has the smaller terms, (P(a, z_lo) + P(a, z_hi))/2 for the
//               cell that holds 0; in logarithms, so below the smallest double too;
//   tail      censored at m with inner edge e (m, or m - delta/2 with a resolution):
//               Q(a, z_e)/2, or (1 + P(a, z_|e|))/2 when the edge lies beyond 0.
// Shape derivatives of P and Q come from gamma_tails.hpp, those in z in closed form.

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "estimator/ordered_pass.hpp"
#include "model/likelihood.hpp"
#include "numerics/constants.hpp"

namespace kolvar_model {

using kolvar_numerics::ln2;

// Observations of one kind: magnitude m (scaled), ln m, frequency.  Cells and tails
// are distinct magnitudes, sorted, with their summed frequencies; exact values stay
// as given (a density costs less than their sort).
struct Distinct {
    double m;
    double log_m;
    double count;
};

struct DataSet {
    int scale_exponent = 0;       // values are |x| * 2^-scale_exponent
    int count_exponent = 0;       // counts are frequencies * 2^-count_exponent
    double delta = 0;             // the grid step, scaled (0 where that underflows)
    double log_half_delta = 0;    // ln(delta/2), scaled, from the step itself
    std::vector<Distinct> exact;  // m > 0, in the order given
    // or, where borrowed is set, the exact values are those of the caller's array
    // borrowed[0, borrowed_n) off 0, each of count 1, formed as they pass
    // (exact_pass): no copy of the samples
    const double* borrowed = nullptr;
    std::size_t borrowed_n = 0;
    unsigned threads = 1;         // the passes over borrowed values may take this many
    double zeros = 0;             // summed frequency of exact zeros
    std::vector<Distinct> cells;
    std::vector<Distinct> tails;  // m is the inner edge e, signed (negative: beyond 0)
    double count = 0;             // sum of every frequency, as given
    double exact_count = 0;       // sum of the counts of exact values, zeros included
    bool informative = false;     // an exact value off 0 or a cell clear of 0
    kolvar_estimator::PassCheck check{};  // called before each pass where it has a function
    double unit = 1;              // the derivatives of tail probabilities are formed in units of
                                  // unit (gradients) and unit^2 (Hessians): 2^-300 with counts near
                                  // 2^-600, where one term's Hessian may exceed the doubles
};

// The counts of the kinds of data back from their units into e: its exact zeros, its
// censored observations and its cells.
void count_kinds(const DataSet& data, Estimate& e);

// The data set of obs; observations of frequency 0 are left out, whatever their value,
// and every other frequency is taken as given (a negative one subtracts its term).
// Values are scaled by the power of two near the largest magnitude (by 1 unless
// scale is set), frequencies by the power of two near the largest of them, so that
// sums of counts neither overflow nor underflow (a count below the smallest double
// against the largest is kept as the smallest); ln m comes from the value itself
// where the scaled one underflows.  Cells and tails of whole-number frequencies (or
// none) with a total up to 2^53 are counted by value and only the distinct ones sorted
// (count set): their sums are exact, so those of a sort of every entry (count unset).
// Throws std::bad_alloc.
// With borrow set, exact values without frequencies or censoring are read from obs.x
// as each pass needs them instead of copied (obs.x must outlive the data set), and
// counted on up to `threads` threads.
DataSet data_set(const Observations& obs, bool scale = true, bool count = true,
                 bool borrow = false, unsigned threads = 1);

// 2^-k where it is a double, else 0: v * 2^-k is then ldexp(v, -k), the one rounding
// of the same product, at the cost of a multiplication.
inline double inverse_unit(int k) { return k >= -1023 && k <= 1074 ? std::ldexp(1.0, -k) : 0; }

// The entry of exact value v (a magnitude off 0, frequency 1) as data_set forms it:
// m = v 2^-k (unit = inverse_unit(k)), and ln m from m itself, or from v where m is
// below the normal range.
inline Distinct exact_entry(int k, double unit, double v) {
    const double m = unit != 0 ? v * unit : std::ldexp(v, -k);
    const double log_m =
        std::fabs(m) >= DBL_MIN ? std::log(std::fabs(m)) : std::log(v) - k * kolvar_numerics::ln2;
    return {m, log_m, 1};
}

// One pass over the exact values off 0, in the order given: term(e, t, u) forms the
// two terms t, u of entry e (u not negative, or NaN), and sums.add(e.count, t, u) adds
// them; the sums are returned.  Over borrowed values, on up to data.threads threads,
// the terms of a block are formed on any of them (term copied to each; a zero's u is
// -1) and added on the caller's in index order (estimator/ordered_pass.hpp) by
// sums.add_block(t, u, n), which must add those of each i whose u[i] is not below 0
// as add(1, t[i], u[i]) would: every sum is then the serial loop's bit for bit.  The
// caller reads the terms alone, not the values: its adding sets the pace.
template <class Term, class Sums>
Sums exact_pass(const DataSet& data, const Term& term, Sums sums) {
#if KOLVAR_HAS_THREADS
    const std::size_t n = data.borrowed_n;
    if (data.borrowed && data.threads > 1 && n >= 2 * kolvar_estimator::pass_block) {
        const double* const x = data.borrowed;
        const int k = data.scale_exponent;
        const double unit = inverse_unit(k);
        kolvar_estimator::OrderedPass(data.threads, n)
            .run(
                n,
                [x, k, unit, &term](std::size_t b, std::size_t e, double* t, double* u) {
                    // on this thread's stack, not on a line the caller writes as it adds
                    const Term f = term;
                    for (std::size_t i = b; i < e; ++i) {
                        const double v = std::fabs(x[i]);
                        if (v != 0) {
                            f(exact_entry(k, unit, v), t[i - b], u[i - b]);
                        } else {
                            u[i - b] = -1;
                        }
                    }
                },
                [&sums](std::size_t b, std::size_t e, const double* t, const double* u) {
                    sums.add_block(t, u, e - b);
                });
        return sums;
    }
#endif
    const auto one = [&](const Distinct& e) {
        double t = 0, u = 0;
        term(e, t, u);
        sums.add(e.count, t, u);
    };
    if (!data.borrowed) {
        for (const Distinct& e : data.exact) one(e);
        return sums;
    }
    const double unit = inverse_unit(data.scale_exponent);
    for (std::size_t i = 0; i < data.borrowed_n; ++i) {
        const double v = std::fabs(data.borrowed[i]);
        if (v != 0) one(exact_entry(data.scale_exponent, unit, v));
    }
    return sums;
}

// nll = -sum count * ln(probability or density), with gradient g and Hessian H in
// (ln R, ln s) when derivatives is set (otherwise they are NaN).  w = ln beta in the
// data set's units.  With log_beta, ln beta in the units of the values as given, the
// exact values' densities are those of the values as given, their normalization
// a ln beta - ln Gamma(a) from log_beta, so that no shift k ln 2 of the size of the scale
// is added to each and taken away again (one of 690 for data near 1e-300, where nll may
// be near 1).  The cells taken as densities stay in the data set's units, where their
// normalization and width have no such shift to cancel.
struct Derivatives {
    double nll;
    double nll_scaled;  // with every density in the data set's units (nll without log_beta)
    double g[2];
    double H[2][2];
    double H11_R_g1;  // H[1][1] + R g[1] without the densities' R^2 sum z, which cancel
    // over the exact values, sum count z mu^i for i = 0, 1, 2, mu = R ln m (scaled):
    // the information in (ln R, ln beta) without the terms that cancel
    double exact_z[3];
};
Derivatives log_likelihood(const DataSet& data, double R, double w, bool derivatives,
                           double log_beta = std::numeric_limits<double>::quiet_NaN());

// The fit of a data set of cells of step delta > 0 formed already (e.g. by
// CellCounts, model/cell_counts.hpp): ggd_fit's estimate of the observations it came
// from, bit for bit.  Throws what ggd_fit throws.
Estimate fit_cells(DataSet data, double delta, double alpha, kolvar_estimator::PassCheck check = {});

}  // namespace kolvar_model
