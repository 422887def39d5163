#pragma once
// The search shared by both estimators: a geometric bracket search over the trial
// exponents 0.05 * 1.6180339887^k below 20, Brent's method on the bracket, and the
// closed-form rate beta(R) = count / (R * S0(R)).
//
// A data set type D provides
//   Eval DLDR(double R) const  the objective and its sum S0 = sum of the terms ax^R [* wx],
//   double S0(double R) const  that sum alone, in the objective's order of operations,
//   double count() const       N as a double, or the weight sum W.
// Every exponent is evaluated at most once: the bracket's ends are handed to the root
// finder with their known values, and beta reuses the S0 of the returned exponent.

#include <cmath>

#include "numerics/zeroin.hpp"

namespace kolvar_estimator {

// One evaluation of an objective: its value, and the sum S0 from the same pass.
struct Eval {
    double value;
    double S0;
};

constexpr double first_trial = 0.05;
constexpr double growth = 1.6180339887;  // the golden ratio to ten decimals, as that literal
constexpr double cap = 20;

template <class D>
double fit(const D& data, double tol, double* beta) {
    const auto objective = [&data](double R) { return data.DLDR(R); };

    // Bracket search: lower is the last trial whose value was not positive (a NaN
    // counts as not positive), or 0 if the first one was positive.
    double lower = 0;
    Eval f_lower{};
    bool lower_known = false;
    double c = first_trial;
    Eval f_c{};
    for (;;) {
        f_c = data.DLDR(c);
        if (f_c.value > 0) break;
        lower = c;
        f_lower = f_c;
        lower_known = true;
        c = c * growth;
        if (!(c < cap)) break;
    }

    double R;
    double sum;
    // The test that ended the search above: no positive value below 20, the estimate
    // is the cap.  (No trial exponent is exactly 20.)
    if (!(c < cap)) {
        R = cap;
        sum = data.S0(R);
    } else {
        if (!lower_known) f_lower = data.DLDR(lower);  // at 0 the objective is NaN
        const auto root = kolvar_numerics::zeroin_known(lower, f_lower, c, f_c, objective, tol);
        R = root.x;
        sum = root.fx.S0;
    }
    *beta = data.count() / (R * sum);
    return R;
}

}  // namespace kolvar_estimator
