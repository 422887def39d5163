#pragma once
// golden_minimum: a minimum of f on [a, b] by golden-section search (Kiefer 1953):
// each pass keeps the two interior points at the golden ratio of the bracket and drops
// the end beyond the larger value, shrinking the bracket by 0.618.  For a unimodal f
// it converges to the minimum; for any f it returns the lowest point it evaluated (an
// end's value is compared too), so a caller that evaluates its own candidates loses
// nothing.  Stops when the bracket is below tol (absolute) or after most_passes
// evaluations; NaN counts as larger than any number.

#include <cmath>

namespace kolvar_model {

struct Minimum {
    double x;
    double f;
};

template <class F>
Minimum golden_minimum(F&& f, double a, double b, double tol, int most_passes = 80) {
    constexpr double ratio = 0.6180339887498949;  // (sqrt(5) - 1)/2
    const auto lower = [](double u, double v) { return u < v || (std::isnan(v) && !std::isnan(u)); };
    Minimum best{a, f(a)};
    if (const double fb = f(b); lower(fb, best.f)) best = {b, fb};
    double c = b - ratio * (b - a), d = a + ratio * (b - a);
    double fc = f(c), fd = f(d);
    for (int pass = 0; pass < most_passes && std::fabs(b - a) > tol; ++pass) {
        if (lower(fc, fd) || (fc == fd)) {
            b = d;
            d = c;
            fd = fc;
            c = b - ratio * (b - a);
            fc = f(c);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + ratio * (b - a);
            fd = f(d);
        }
        if (lower(fc, best.f)) best = {c, fc};
        if (lower(fd, best.f)) best = {d, fd};
    }
    return best;
}

}  // namespace kolvar_model
