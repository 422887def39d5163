// Fuzz target for zeroin: piecewise functions made of linear, constant, NaN and pole
// pieces, on generated ends with generated tolerances.  Every search must end within
// the pass limit, return a point of the starting interval, and, when f changes sign
// between the ends and yields finite numbers at every point visited, return a point
// with a sign change of f within twice the working tolerance.
//
// Input layout (missing bytes read as zero): number of pieces and mode byte; for each
// piece its kind and two coefficients, for each inner break point its position; the
// two ends; the tolerance.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "numerics/zeroin.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

using kolvar_fuzz::Bytes;
using kolvar_fuzz::require;

enum Kind { LINEAR, CONSTANT, NOT_A_NUMBER, POLE };

// Piece i holds on [breaks[i-1], breaks[i]); the first extends to -inf, the last to
// +inf.  LINEAR is s*x + c, CONSTANT is c, POLE is s/(x - c).
struct Piece {
    Kind kind;
    double s, c;
};

struct Function {
    std::vector<Piece> pieces;
    std::vector<double> breaks;  // ascending, pieces.size() - 1 of them
};

// zeroin passes no context: the function under search and its record live here.
Function fn;
long evaluations = 0;
bool all_finite = true;
double smallest = INFINITY, largest = 0;  // of the nonzero |f| seen

double value_at(double x) {
    const std::size_t i = static_cast<std::size_t>(
        std::upper_bound(fn.breaks.begin(), fn.breaks.end(), x) - fn.breaks.begin());
    const Piece& p = fn.pieces[i];
    switch (p.kind) {
        case LINEAR: return p.s * x + p.c;
        case CONSTANT: return p.c;
        case NOT_A_NUMBER: return std::numeric_limits<double>::quiet_NaN();
        case POLE: return p.s / (x - p.c);
    }
    return 0;
}

double f(double x) {
    ++evaluations;
    // A runaway search is stopped here rather than by libFuzzer's timeout.
    require(evaluations <= kolvar_numerics::zeroin_max_passes + 2,
            "zeroin evaluates f more often than its pass limit allows", x, x);
    const double v = value_at(x);
    if (!std::isfinite(v)) all_finite = false;
    if (v != 0) {
        smallest = std::fmin(smallest, std::fabs(v));
        largest = std::fmax(largest, std::fabs(v));
    }
    return v;
}

double moderate(Bytes& in) { return kolvar_fuzz::moderate(in, -32, 48); }

int sign(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// Is there a point y within d of b, inside [lo, hi], with f(y) = 0 or of the other
// sign than f(b)?  Each piece's computed values are monotone on each side of its pole,
// so the ends of the window, the break points and the poles with their neighbours are
// the only candidates needed.
bool sign_change_near(double b, double d, double lo, double hi) {
    const int sb = sign(value_at(b));
    if (sb == 0) return true;
    const double left = std::max(lo, b - d), right = std::min(hi, b + d);
    std::vector<double> candidates = {left, right};
    for (double t : fn.breaks) {
        candidates.push_back(t);
        candidates.push_back(std::nextafter(t, -INFINITY));
    }
    for (const Piece& p : fn.pieces) {
        if (p.kind != POLE) continue;
        candidates.push_back(p.c);
        candidates.push_back(std::nextafter(p.c, -INFINITY));
        candidates.push_back(std::nextafter(p.c, INFINITY));
    }
    for (double y : candidates) {
        if (!(y >= left && y <= right)) continue;
        if (sign(value_at(y)) != sb) return true;
    }
    return false;
}

void run(Bytes& in) {
    const int count = in.byte() % 4 + 1;
    const unsigned mode = in.byte();
    fn.pieces.clear();
    fn.breaks.clear();
    bool has_nan_piece = false;
    for (int i = 0; i < count; ++i) {
        const Kind kind = static_cast<Kind>(in.byte() % 4);
        const double s = moderate(in), c = moderate(in);
        fn.pieces.push_back({kind, s, c});
        has_nan_piece = has_nan_piece || kind == NOT_A_NUMBER;
    }
    for (int i = 1; i < count; ++i) fn.breaks.push_back(moderate(in));
    std::sort(fn.breaks.begin(), fn.breaks.end());

    // Ends: moderate numbers, or (mode bit 0) any bit patterns but NaN.
    double a0, b0;
    if (mode & 1) {
        a0 = in.raw_double();
        b0 = in.raw_double();
        if (std::isnan(a0) || std::isnan(b0)) return;
    } else {
        a0 = moderate(in);
        b0 = moderate(in);
    }
    const double tol = kolvar_fuzz::tolerance(in);

    evaluations = 0;
    all_finite = true;
    smallest = INFINITY;
    largest = 0;
    const double fa = value_at(a0), fb = value_at(b0);
    const double r = kolvar_numerics::zeroin(a0, b0, f, tol);
    const double lo = std::min(a0, b0), hi = std::max(a0, b0);

    require(evaluations >= 2 && evaluations <= kolvar_numerics::zeroin_max_passes + 2,
            "zeroin made a number of evaluations outside [2, passes + 2]",
            static_cast<double>(evaluations), r);
    // With one value of f so much larger than another that their ratio is 0, a secant
    // step has length 0 and becomes a step of -tol_act, whichever side c lies on.
    const bool zero_ratio = smallest / largest == 0;
    require(r >= lo && r <= hi,
            zero_ratio ? "zeroin returned a point outside the starting interval after a "
                         "secant step of 0 (a ratio of two values of f is 0)"
                       : "zeroin returned a point outside the starting interval",
            r, tol);

    // The bracketing guarantee, where it is promised: opposite signs (or a zero) at the
    // ends, finite values everywhere visited, a positive working tolerance.
    const bool bracket = sign(fa) * sign(fb) <= 0 && !std::isnan(fa) && !std::isnan(fb);
    const double tol_act = 0x1p-51 * std::fabs(r) + tol / 2;
    if (!bracket || has_nan_piece || !all_finite || !std::isfinite(tol) || !(tol_act > 0)) return;
    if (!std::isfinite(hi - lo)) return;  // the interval's width overflows
    // |c - b|/2 <= tol_act, to within the roundings of c - b and of its half, which
    // among subnormal numbers are a whole unit.
    // A negative tol can leave tol_act positive but below half a unit of b, which no
    // step can reach; the pass limit then ends the search with b and c adjacent.
    const double unit = std::nextafter(std::fabs(r), INFINITY) - std::fabs(r);
    const double d = std::max(2 * tol_act * (1 + 0x1p-50) + 0x1p-1072, tol < 0 ? 2 * unit : 0.0);
    require(sign_change_near(r, d, lo, hi),
            "no sign change of f within twice the working tolerance of the result", r, tol);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    run(in);
    return 0;
}
