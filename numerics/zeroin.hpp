#pragma once
// zeroin: a zero of f(x) between two points where f has opposite signs, by
// Brent's method (R. P. Brent, Algorithms for Minimization without Derivatives,
// 1973, ch. 4): each pass takes a bisection, secant or inverse quadratic
// interpolation step, and the zero stays bracketed between the best point b and
// a counterpoint c.  Stops when |c - b|/2 <= tol_act = 2^-51*|b| + tol/2, or at
// an exact zero.
//
// Beyond the classical passes, which it follows operation for operation while f
// yields numbers and tol_act is positive:
//  - a NaN value of f counts as larger in magnitude than any number, so b never
//    holds a NaN point while c holds a number; and a NaN counterpoint gives way
//    to the previous point as soon as that point and the new one bracket a sign
//    change; a new NaN point beside a NaN counterpoint replaces it, and b goes
//    back to the previous point.  So a NaN at one end, or over a stretch next to
//    it, does not pull the search towards that end;
//  - a step of exactly 0 (an interpolation whose p underflows to 0) is widened to
//    tol_act towards c, not always to -tol_act, so b never leaves the bracket;
//  - a bracket wider than the largest double is bisected through halves of its
//    ends, since c - b overflows;
//  - a working tolerance that is not positive (tol NaN, -Inf or below
//    -2^-50*|b|) is replaced by its relative part 2^-51*|b|, and no search makes
//    more than max_passes passes, so every call ends.

#include <cmath>

namespace kolvar_numerics {

// Upper bound on the passes of one search; searches on finite ends with a
// positive working tolerance end far below it (tens of passes at tolerance 0).
constexpr int zeroin_max_passes = 4096;

// The value of f carried by an evaluation record: the record itself when f returns
// a double, or its member `value` when f returns more (e.g. a sum the caller reuses).
inline double zeroin_value(double fx) { return fx; }
template <class E>
double zeroin_value(const E& e) {
    return e.value;
}

template <class E>
struct ZeroinResult {
    double x;   // the final best approximation b
    E fx;       // f's record at b
    int evals;  // evaluations of f made by this search
};

// Brent's search from ends whose records fa0 = f(a0) and fb0 = f(b0) are known.
// f(x) returns a record E (see zeroin_value).  f is called once per pass that does
// not end the search.
template <class E, class F>
ZeroinResult<E> zeroin_known(double a0, const E& fa0, double b0, const E& fb0, F&& f, double tol) {
    constexpr double eps2 = 0x1p-51;  // twice the machine epsilon: relative tolerance
    double a = a0, b = b0;
    E ea = fa0, eb = fb0;
    double c = a;
    E ec = ea;
    int evals = 0;

    for (int pass = 0; pass < zeroin_max_passes; ++pass) {
        double fa = zeroin_value(ea), fb = zeroin_value(eb), fc = zeroin_value(ec);
        const double prev_step = b - a;

        // Keep the smaller |f| at b; a NaN counts as larger than any number.
        if (std::fabs(fc) < std::fabs(fb) || (std::isnan(fb) && !std::isnan(fc))) {
            a = b;
            b = c;
            c = a;
            ea = eb;
            eb = ec;
            ec = ea;
            fa = fb;
            fb = fc;
            fc = fa;
        }

        double tol_act = eps2 * std::fabs(b) + tol / 2;
        if (!(tol_act > 0)) tol_act = eps2 * std::fabs(b);  // tol NaN or too negative
        const double cb = c - b;
        // Bisection; when c - b overflows (ends beyond +-DBL_MAX/2 on either side of
        // 0) the halves are taken first, so the midpoint stays inside the bracket.
        double new_step = std::isinf(cb) ? c / 2 - b / 2 : cb / 2;

        if (std::fabs(new_step) <= tol_act || fb == 0) return {b, eb, evals};

        if (std::fabs(prev_step) >= tol_act && std::fabs(fa) > std::fabs(fb)) {
            double p, q;
            if (a == c) {  // only two distinct points: secant
                const double t1 = fb / fa;
                p = cb * t1;
                q = 1 - t1;
            } else {  // inverse quadratic interpolation through a, b, c
                q = fa / fc;
                const double t1 = fb / fc;
                const double t2 = fb / fa;
                p = t2 * (cb * q * (q - t1) - (b - a) * (t1 - 1));
                q = (q - 1) * (t1 - 1) * (t2 - 1);
            }
            if (p > 0)
                q = -q;
            else
                p = -p;
            // Accept only a step towards c, short of 3/4 of the way by more than
            // tol_act/2, and less than half the previous step; a NaN p fails both.
            if (p < 0.75 * cb * q - std::fabs(tol_act * q) / 2 && p < std::fabs(prev_step * q / 2))
                new_step = p / q;
        }

        // At least tol_act, towards c.  Every step but a zero one already points
        // towards c; a zero step (p = 0, e.g. fb/fa underflowing) goes that way too,
        // rather than to -tol_act, which can leave the bracket.
        if (std::fabs(new_step) < tol_act)
            new_step = new_step > 0 || (new_step == 0 && cb > 0) ? tol_act : -tol_act;

        a = b;
        ea = eb;
        b = b + new_step;
        eb = f(b);
        ++evals;
        fb = zeroin_value(eb);
        fa = zeroin_value(ea);

        // Counterpoint: keep a point of the other sign as c.  A NaN at c gives way to
        // the previous point once it and the new point have opposite signs.
        if ((fb > 0 && fc > 0) || (fb < 0 && fc < 0) ||
            (std::isnan(fc) && ((fb > 0 && fa < 0) || (fb < 0 && fa > 0)))) {
            c = a;
            ec = ea;
        } else if (std::isnan(fb) && std::isnan(fc)) {
            // A NaN point beside a NaN counterpoint narrows the NaN side: it becomes
            // the counterpoint, and b goes back to the previous point.
            c = b;
            ec = eb;
            b = a;
            eb = ea;
        }
    }
    return {b, eb, evals};
}

// Brent's search on [a0, b0] (either order) for f: double -> double; f is called at
// a0, then at b0, then once per pass that does not end the search.
double zeroin(double a0, double b0, double (*f)(double), double tol);

}  // namespace kolvar_numerics
