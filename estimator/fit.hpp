#pragma once
// The search shared by both estimators: a geometric bracket search over the trial
// exponents 0.05 * 1.6180339887^k below 20, Brent's method on the bracket, and the
// closed-form rate beta(R) = count / (R * S0(R)).  Then, for data whose sums leave the
// range of doubles, the same fit on the data brought to a scale where they stay in
// it, with beta scaled back.
//
// A data set type D provides
//   Eval DLDR(double R) const  the objective and the sums S0 = sum of the terms ax^R [* wx]
//                              and S1 = sum of the terms ax^R [* wx] * ln ax, from one pass,
//   double S0(double R) const  that sum alone, in the objective's order of operations,
//   double count() const       N as a double, or the weight sum W;
// and, for fit_in_range(), std::optional<int> normalise_samples(), and when it has
// weights (D::weighted) bool normalise_weights() and std::optional<Fit>
// fit_in_logarithms(double tol): see there.
// Every exponent is evaluated at most once: the bracket's ends are handed to the root
// finder with their known values, and beta reuses the S0 of the returned exponent.

#include <cfloat>
#include <cmath>
#include <optional>

#include "estimator/drivers.hpp"
#include "numerics/zeroin.hpp"

namespace kolvar_estimator {

// One evaluation of an objective: its value, and the sums S0 and S1 of the same pass.
struct Eval {
    double value;
    double S0;
    double S1;
};

constexpr double growth = 1.6180339887;  // the golden ratio to ten decimals, as that literal

// A fit: the estimate R, its rate beta, and whether every pass of the fit stayed
// within the range of doubles (see in_range).
struct Fit {
    double R;
    double beta;
    bool in_range;
};

// Whether a sum is a normal double in magnitude: not 0, subnormal, infinite or NaN.
inline bool normal_sum(double s) {
    const double m = std::fabs(s);
    return m >= DBL_MIN && m <= DBL_MAX;
}

// Whether a pass at exponent R met no limit of the double range.  On finite data a
// sum that is 0, subnormal, infinite or NaN can only come from terms ax^R [* wx] that
// underflowed or overflowed (or from data that are all 0, or whose weights cancel).
// The objective itself is not finite at R = 0 and, with exact zeros, near it; from
// the first trial exponent on, with normal sums, a positive count and a positive S0
// (so beta(R) > 0), it is not finite only where beta(R), beta'(R) or a product with
// them overflowed.
inline bool in_range(const Eval& e, double R, double count) {
    if (!normal_sum(e.S0) || !std::isfinite(e.S1)) return false;
    return !(R >= fit_first_trial && count > 0 && e.S0 > 0) || std::isfinite(e.value);
}

// The fit as it stands: bracket search, root finder, rate.
template <class D>
Fit fit(const D& data, double tol) {
    const double count = data.count();
    bool in_range_so_far = normal_sum(count);
    const auto evaluate = [&](double R) {
        const Eval e = data.DLDR(R);
        in_range_so_far = in_range_so_far && in_range(e, R, count);
        return e;
    };

    // Bracket search: lower is the last trial whose value was not positive (a NaN
    // counts as not positive), or 0 if the first one was positive.
    double lower = 0;
    Eval f_lower{};
    bool lower_known = false;
    double c = fit_first_trial;
    Eval f_c{};
    for (;;) {
        f_c = evaluate(c);
        if (f_c.value > 0) break;
        lower = c;
        f_lower = f_c;
        lower_known = true;
        c = c * growth;
        if (!(c < fit_cap)) break;
    }

    double R;
    double sum;
    // The test that ended the search above: no positive value below 20, the estimate
    // is the cap.  (No trial exponent is exactly 20.)
    if (!(c < fit_cap)) {
        R = fit_cap;
        sum = data.S0(R);
        in_range_so_far = in_range_so_far && normal_sum(sum);
    } else {
        if (!lower_known) f_lower = evaluate(lower);  // at 0 the objective is NaN
        const auto root = kolvar_numerics::zeroin_known(lower, f_lower, c, f_c, evaluate, tol);
        R = root.x;
        sum = root.fx.S0;
    }
    return {R, count / (R * sum), in_range_so_far};
}

// The fit as it stands, R returned and beta written through beta.
template <class D>
double fit(const D& data, double tol, double* beta) {
    const Fit f = fit(data, tol);
    *beta = f.beta;
    return f.R;
}

// The rate of samples x for the rate beta_s of the samples x * 2^s at the same
// exponent R: sum |x|^R = 2^(-s*R) * sum |x * 2^s|^R, so beta = beta_s * 2^(s*R).
// s*R is split exactly into a whole k and a fraction f (R into halves of 26 and 27
// bits, each times s exact in 38 bits), so that beta = (beta_s * 2^f) * 2^k is
// rounded twice and once more where it is subnormal, and overflows only where it is
// beyond the largest double.
inline double rate_at_scale(double beta_s, double R, int s) {
    constexpr double splitter = 0x1p27 + 1;  // Veltkamp's split of a double in two halves
    const double t = splitter * R;
    const double R_hi = t - (t - R);
    const double R_lo = R - R_hi;
    const double p_hi = s * R_hi;
    const double k = std::nearbyint(p_hi);
    const double f = (p_hi - k) + s * R_lo;
    return std::ldexp(beta_s * std::exp2(f), static_cast<int>(k));
}

// The fit of fit(), unless one of its passes left the range of doubles (in_range):
// then the fit again on weights brought to [1, 2) in magnitude by a power of two,
// which scales every weighted sum exactly (unless a weight falls below the doubles)
// and so leaves R and beta as for weights of that size; and if that is not enough,
// on samples brought to [1, 2) in the same way, with beta scaled back.  The model
// has both invariances: R is the same for the samples c*x and any weights c*g,
// beta(c*x) = beta(x) * c^(-R).  Weights and samples that together reach beyond the
// range at every scale (the terms of small samples with large weights and of a large
// sample with a small weight) are fitted last with their terms in logarithms,
// D::fit_in_logarithms().  A refit is taken only if it stays in range itself;
// otherwise the first fit stands (data with a NaN or infinite sample or weight, all
// samples 0, no weight that is not 0, are never refitted: normalise_* and
// fit_in_logarithms refuse them, as the latter refuses negative weights).
//
// D::normalise_weights() scales the weights by a power of two so that the largest
// magnitude lies in [1, 2) and returns true, or returns false and changes nothing
// when they are already there, are all 0 or one is not finite.
// D::normalise_samples() does the same for the magnitudes ax (and their logarithms)
// and returns the power s of the factor 2^s, or nothing.
template <class D>
double fit_in_range(D& data, double tol, double* beta) {
    Fit f = fit(data, tol);
    if constexpr (D::weighted) {
        if (!f.in_range && data.normalise_weights()) {
            const Fit w = fit(data, tol);
            if (w.in_range) f = w;
        }
    }
    if (!f.in_range) {
        if (const std::optional<int> s = data.normalise_samples()) {
            const Fit scaled = fit(data, tol);
            if (scaled.in_range) f = {scaled.R, rate_at_scale(scaled.beta, scaled.R, *s), true};
        }
    }
    if constexpr (D::weighted) {
        if (!f.in_range) {
            if (const std::optional<Fit> l = data.fit_in_logarithms(tol)) f = *l;
        }
    }
    *beta = f.beta;
    return f.R;
}

}  // namespace kolvar_estimator
