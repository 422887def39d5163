// The likelihood of every kind of observation and its maximum: see likelihood.hpp.
//
// Everything is computed on the data set of cells.hpp (cells and tails merged into
// distinct magnitudes) in units of a power of two near the largest magnitude, so that
// data c*x with c a power of two give the same R bit for bit and beta scaled by c^-R;
// nll gains (exact count) * ln c.  The likelihood at a given (R, beta) uses the values
// as given where R k ln 2, the shift of ln beta to those units, would be rounded by
// more than 1 (huge R); where its derivatives overflow it is formed again with counts
// in units 2^600 times as large.
//
// The maximum: for exact values without censoring the drivers' fit, checked against
// the profile on the scan's grid.  Otherwise the scan of the profile in R (the
// minimum over w at each R), refined by a parabola around its lowest grid point and
// polished by Newton steps in (ln R, w): an indefinite Hessian is shifted to be
// positive definite, a step is cut to at most 1 in each coordinate and at the cap
// R = 20, and halved until nll does not rise.  The polish ends when a step is below
// 1e-12 (or, taken, below 1e-10), after a short step (below 1e-6) whose predicted gain
// is below the rounding of nll (taken without comparison), when no halving helps, or
// after 100 steps of at most 40 halvings each; NaN counts as no improvement.
//
// Covariance: avar is the inverse of the Hessian of nll in (R, beta), formed from the
// Hessian M in theta as J M^-1 J' with J = d(R, beta)/d theta, M corrected by the
// gradient terms that the change of variables adds away from a maximum.  The intervals
// come from the same matrix in (ln R, ln beta), so that a beta far outside the range of
// doubles squared still has one.

#include "model/likelihood.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "model/cells.hpp"
#include "model/distribution.hpp"
#include "estimator/drivers.hpp"
#include "estimator/ordered_pass.hpp"
#include "estimator/threads.hpp"
#include "numerics/gamma_tails.hpp"
#include "numerics/special.hpp"

namespace kolvar_model {

using kolvar_estimator::default_tolerance;
using kolvar_estimator::fit_cap;
using kolvar_estimator::fit_first_trial;
using kolvar_estimator::max_samples;
using kolvar_numerics::gamma_values;
using kolvar_numerics::GammaValues;
using kolvar_numerics::log_tail;
using kolvar_numerics::tail_in_a;
using kolvar_numerics::TailInA;

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

constexpr int most_steps = 100;
constexpr int most_halvings = 40;
constexpr double converged_step = 1e-12;  // in ln R and ln s
constexpr double taken_step = 1e-10;
constexpr double trusted_step = 1e-6;
constexpr double largest_step = 1;
constexpr double noise = 0x1p-50;  // relative rounding of a sum of many terms

// A power of two near 1/max|H|: the 2x2 systems are solved on H scaled by it, so that
// frequencies near the ends of the range of doubles neither overflow nor underflow a
// determinant, and a common factor of the frequencies that is a power of two changes
// no bit.
double inverse_size(double H00, double H01, double H11) {
    const double largest = std::max({std::fabs(H00), std::fabs(H01), std::fabs(H11)});
    return largest > 0 && largest < HUGE_VAL ? std::ldexp(1.0, -std::ilogb(largest)) : 1;
}

constexpr double cancelled = 0x1p-20;  // a sum this much below its terms has lost digits

// Half the binary exponent of x (0 where x is 0 or not finite).
int half_exponent(double x) { return x != 0 && std::fabs(x) < HUGE_VAL ? std::ilogb(x) / 2 : 0; }

// Covariance of (R, beta) and of (ln R, ln beta) at R, w = ln beta (true units) from
// nll's derivatives d in theta.
struct Covariance {
    double avar[2][2];
    double log_var[2][2];
};

// The inverse of the symmetric [M00 M01; M01 M11].
struct Inverse {
    double i00, i01, i11;
};

Inverse inverse(double M00, double M01, double M11) {
    // On M scaled to a unit diagonal by powers of two, D M D with D = diag(2^-s0, 2^-s1):
    // entries of very different sizes (huge a) neither underflow nor overflow the
    // determinant, and no bit changes where none would.
    const int s0 = half_exponent(M00), s1 = half_exponent(M11);
    const double m00 = std::ldexp(M00, -2 * s0), m11 = std::ldexp(M11, -2 * s1);
    const double m01 = std::ldexp(M01, -s0 - s1);
    const double det = m00 * m11 - m01 * m01;
    double j00 = m11 / det, j01 = -m01 / det, j11 = m00 / det;
    if (det == 0 && m01 == 0) {
        // one direction without information in doubles (its entries below the
        // smallest double): its variance Inf, the other's the inverse of its own
        j00 = m00 == 0 ? HUGE_VAL : 1 / m00;
        j11 = m11 == 0 ? HUGE_VAL : 1 / m11;
        j01 = 0;
    } else if (det == 0 || std::fabs(det) == HUGE_VAL) {
        // m01^2 below the smallest double or beyond the largest (the off-diagonal
        // dominates): det = m01^2 (r - 1), r = m00 m11 / m01^2
        const double q = m01 * ((m00 / m01) * (m11 / m01) - 1);
        j00 = (m11 / m01) / q;
        j01 = -1 / q;
        j11 = (m00 / m01) / q;
    }
    return {std::ldexp(j00, -2 * s0), std::ldexp(j01, -s0 - s1), std::ldexp(j11, -2 * s1)};
}

// The covariance from that of (ln R, ln beta), l, at R, w = ln beta, counts in units
// 2^count_exponent: avar = diag(R, beta) l diag(R, beta).
Covariance from_log_var(double l00, double l01, double l11, double R, double w,
                        int count_exponent) {
    Covariance out;
    out.log_var[0][0] = l00;
    out.log_var[0][1] = out.log_var[1][0] = l01;
    out.log_var[1][1] = l11;
    // Back from counts in units of 2^e, e = count_exponent, half of e with each factor
    // R or beta, so that avar(beta, beta) near 1e308 is formed without overflow.
    const int e1 = count_exponent / 2, e2 = count_exponent - e1;
    const double beta = std::exp(w);
    const double R1 = std::ldexp(R, -e1), R2 = std::ldexp(R, -e2);
    const double b1 = std::ldexp(beta, -e1), b2 = std::ldexp(beta, -e2);
    // R^2 v as R (R v) where R^2 underflows
    out.avar[0][0] = R < 0x1p-500 ? R1 * (R2 * l00) : R1 * R2 * l00;
    const double Rb = R1 * b2;  // (R beta) v, or R (beta v) where R beta overflows
    out.avar[0][1] = out.avar[1][0] = Rb < HUGE_VAL ? Rb * l01 : R1 * (b2 * l01);
    out.avar[1][1] = (b1 * l11) * b2;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j)
            out.log_var[i][j] = std::ldexp(out.log_var[i][j], -count_exponent);
    }
    return out;
}

Covariance covariance(const Derivatives& d, double R, double w, int count_exponent) {
    const double gv = d.g[1];
    const double gR = (d.g[0] + w * gv / R) / R;  // dnll/dR
    const double c = gv / R;                      // -beta dnll/dbeta
    // For R near the smallest doubles gR and c overflow where gR R = g0 + w c and
    // c R = gv do not.
    const bool tiny = !(std::fabs(gR) < HUGE_VAL && std::fabs(c) < HUGE_VAL);
    const double M00 = d.H[0][0] - (tiny ? d.g[0] + w * c : gR * R) + c * w * (w + 1);
    const double M01 = d.H[0][1] - (tiny ? gv : c * R) * (w + 1);
    double M11 = d.H[1][1] + (tiny ? gv * R : c * R * R);
    // Where H11 and c R^2 cancel (R far beyond 1: both near R^2 sum z), the sum
    // without them.
    if (std::fabs(M11) < cancelled * std::fabs(d.H[1][1])) M11 = d.H11_R_g1;
    if (M00 == 0 && M01 == 0 && M11 == 0) {
        // No information in doubles (every observation certain, e.g. all in the cell
        // of 0 with P = 1): variances Inf, covariance 0.
        return Covariance{{{HUGE_VAL, 0}, {0, HUGE_VAL}}, {{HUGE_VAL, 0}, {0, HUGE_VAL}}};
    }
    const Inverse v = inverse(M00, M01, M11);
    // d(ln R, ln beta)/d theta = [1 0; w -R]
    const double l01 = w * v.i00 - R * v.i01;
    return from_log_var(v.i00, l01, w * (w * v.i00 - R * v.i01) - R * (w * v.i01 - R * v.i11), R, w,
                        count_exponent);
}

bool valid_delta(double delta) { return delta >= 0 && delta < HUGE_VAL; }

// x + (n + n_lo) ln 2 with n + n_lo a number in two doubles, ln 2 as hi + lo and the
// products split exactly by fma, so that the sum keeps its digits where x and n ln 2
// nearly cancel (data near 1e-300 with beta near 1e150: terms of 345 for a w' near 1).
constexpr double ln2_lo = 0x1.abc9e3b39803fp-56;  // ln 2 - ln2 = 2.3190468138462996e-17

double plus_log2_times(double x, double n, double n_lo) {
    const double p = n * ln2;
    const double p_lo = std::fma(n, ln2, -p) + (n * ln2_lo + n_lo * ln2);
    const double sum = x + p;
    const double error = (x - (sum - (sum - x))) + (p - (sum - x));  // Knuth's two-sum
    return sum + (error + p_lo);
}

// ln beta' = ln beta + R k ln 2 in the data set's units 2^k, from beta = f 2^e itself:
// ln f + (e + R k) ln 2, so that no rounding of ln beta (1 ulp of 345 for beta near
// 1e150) reaches ln z.
double scaled_log(double beta, double R, int k) {
    int e;
    const double f = std::frexp(beta, &e);
    const double t = R * k, t_lo = std::fma(R, k, -t);
    const double n = e + t;
    const double n_lo = (e - (n - (n - e))) + (t - (n - e)) + t_lo;
    return plus_log2_times(std::log(f), n, n_lo);
}

// ln beta from ln beta' in the data set's units 2^k.
double unscaled(double w, double R, int k) {
    const double t = -R * k;
    return plus_log2_times(w, t, -std::fma(R, k, t));
}

constexpr double largest_shift = 0x1p53;

// The starts of the scan: the magnitudes as exact values, the cell of 0 at delta/4,
// censored samples at their values (those at 0 tell nothing and are left out), and at
// each R the w where their likelihood is largest, ln(sum c / (R sum c v^R)).  A kind of
// more than start_values distinct magnitudes is thinned to that many blocks of
// neighbours (they are sorted), each the magnitude in its middle with the block's
// count: a start only has to lie near the maximum in w.
constexpr std::size_t start_values = 16384;

struct Magnitudes {
    std::vector<double> v, c;
    double rate(double R) const {
        double W = 0, S = 0;
        for (std::size_t i = 0; i < v.size(); ++i) {
            W += c[i];
            S += c[i] * std::pow(v[i], R);
        }
        return std::log(W / (R * S));
    }
};

Magnitudes magnitudes(const DataSet& data) {
    // the frequencies as given, unless they lie near the ends of the doubles
    const int unit = std::abs(data.count_exponent) < 512 ? data.count_exponent : 0;
    Magnitudes out;
    const auto take = [&](const std::vector<Distinct>& list, double shift, double lowest) {
        const std::size_t n = list.size();
        const std::size_t block = (n + start_values - 1) / start_values;
        for (std::size_t i = 0; i < n; i += block) {
            const std::size_t end = std::min(n, i + block);
            const double m = list[(i + end) / 2].m;
            if (m == 0 && shift == 0) continue;  // censored at 0
            double count = 0;
            for (std::size_t j = i; j < end; ++j) count += std::ldexp(list[j].count, unit);
            out.v.push_back(std::max(std::fabs(m) + shift, lowest));
            out.c.push_back(count);
        }
    };
    if (data.zeros != 0) {
        out.v.push_back(0);
        out.c.push_back(std::ldexp(data.zeros, unit));
    }
    take(data.exact, 0, 0);
    take(data.cells, 0, data.delta / 4);
    take(data.tails, data.delta / 2, data.delta / 4);
    return out;
}

// One Newton step from derivatives d (in the coordinates they are in), before the
// line search.
void newton_step(const Derivatives& d, bool at_cap, double step[2]) {
    const double f = inverse_size(d.H[0][0], d.H[0][1], d.H[1][1]);
    double H00 = f * d.H[0][0], H01 = f * d.H[0][1], H11 = f * d.H[1][1];
    const double g0 = f * d.g[0], g1 = f * d.g[1];
    const double mean = (H00 + H11) / 2;
    const double spread = std::hypot((H00 - H11) / 2, H01);
    const double lowest = mean - spread, highest = mean + spread;
    if (!(lowest > 0)) {
        // Shift an indefinite Hessian to be positive definite.
        const double shift = -lowest + 1e-3 * std::max(std::fabs(highest), 1.0);
        H00 += shift;
        H11 += shift;
    }
    const double det = H00 * H11 - H01 * H01;
    step[0] = -(H11 * g0 - H01 * g1) / det;
    step[1] = -(H00 * g1 - H01 * g0) / det;
    if (at_cap && step[0] > 0) {  // at the cap, only the scale moves
        step[0] = 0;
        step[1] = -g1 / H11;
    }
    const double longest = std::max(std::fabs(step[0]), std::fabs(step[1]));
    if (longest > largest_step) {
        step[0] *= largest_step / longest;
        step[1] *= largest_step / longest;
    }
}

// R and w = ln beta in the data set's units.
struct Parameters {
    double R, w;
};

// (u, w) + t * step from (R, w), u = ln R kept at or below the cap.
Parameters moved(const Parameters& p, const double step[2], double t) {
    const double top = std::log(fit_cap);
    const double u = std::log(p.R) + t * step[0];
    return {u >= top ? fit_cap : std::exp(u), p.w + t * step[1]};
}

// The derivatives in theta = (u, v) taken to (u, w), w = -R v, with v_u = -v,
// v_uu = v, v_w = -1/R, v_uw = 1/R: the steps of the search run in (u, w), where
// the scale of a small R (|v| near ln(R)/R) does not cut every step.
Derivatives in_u_w(const Derivatives& d, double R, double w) {
    const double v = -w / R;
    Derivatives out = d;
    out.g[0] = d.g[0] - v * d.g[1];
    out.g[1] = -d.g[1] / R;
    out.H[0][0] = d.H[0][0] - 2 * v * d.H[0][1] + v * v * d.H[1][1] + v * d.g[1];
    out.H[0][1] = out.H[1][0] = (v * d.H[1][1] - d.H[0][1] + d.g[1]) / R;
    out.H[1][1] = d.H[1][1] / (R * R);
    return out;
}

// The maximum of the likelihood of data, from its start.
Parameters newton(const DataSet& data, Parameters p, Derivatives& d) {
    d = log_likelihood(data, p.R, p.w, true);
    for (int k = 0; k < most_steps; ++k) {
        double step[2];
        const Derivatives e = in_u_w(d, p.R, p.w);
        newton_step(e, p.R == fit_cap, step);
        // Cut at the cap.
        const double room = std::log(fit_cap) - std::log(p.R);
        double t = 1;
        if (step[0] > room) t = room / step[0];
        const double size = t * std::max(std::fabs(step[0]), std::fabs(step[1]));
        if (!(size > converged_step)) break;  // converged, or NaN
        // A short step whose predicted gain is below the rounding of nll is taken as it
        // is: no comparison of values could judge it.  A long one (along a flat
        // direction, where the Newton step's length says nothing) has to descend.
        const double gain = -t * (e.g[0] * step[0] + e.g[1] * step[1]) / 2;
        const bool last = gain <= noise * std::fabs(d.nll);
        const bool trusted = last && size <= trusted_step;
        bool improved = false;
        for (int h = 0; h < most_halvings; ++h, t /= 2) {
            const Parameters q = moved(p, step, t);
            const Derivatives f = log_likelihood(data, q.R, q.w, true);
            if (f.nll <= d.nll || (trusted && std::isfinite(f.nll))) {
                p = q;
                d = f;
                improved = true;
                break;
            }
        }
        if (!improved || last ||
            t * std::max(std::fabs(step[0]), std::fabs(step[1])) <= taken_step) {
            break;
        }
    }
    return p;
}

// ---- the search over the whole range of R ----
//
// The profile nll_p(R) = min over w of nll(R, w) is scanned on a grid in ln R, a
// bracket of three neighbours around its lowest point is refined by a parabola and
// the maximum is polished by the Newton steps.  Descent alone cannot be trusted: from
// one start it stops at saddles and at the edges of flat regions (censored samples and
// cells bound the likelihood in one direction only).

// The grid of the scan, from the cap down: quarter octaves down to fit_first_trial,
// then steps that double each time, to 2^-32.  Below that the density's normalization
// a ln beta - ln Gamma(a), a difference of terms of the size of a ln a, keeps no digit
// worth comparing (its rounding 2^-53 a ln a passes 1e-5 per observation): a profile
// still falling there is a collapse, whatever lies beyond.
constexpr double scan_step = 0.25;  // in log2 R
constexpr double lowest_R = 0x1p-32;

std::vector<double> scan_grid() {
    std::vector<double> grid = {fit_cap};
    double e = std::log2(fit_cap) - scan_step, step = scan_step;
    const double first = std::log2(fit_first_trial);
    while (e > std::log2(lowest_R)) {
        grid.push_back(std::exp2(e));
        if (e <= first) step *= 2;
        e -= step;
    }
    grid.push_back(lowest_R);
    return grid;
}

struct Profiled {
    double R, w, nll;
};

// The minimum of nll over w at fixed R, from w: Newton steps on dnll/dw = -g1/R,
// kept inside the bracket of a sign change of that slope once one is known (halving it
// where a step leaves it) and, before, replaced by doubling steps downhill where the
// curvature is not positive.  Values beyond the doubles (nll Inf or NaN) count as
// beyond the minimum on the side of the step.  It ends where the gain a Newton step
// predicts is below the rounding of nll.  The lowest point seen is returned.
constexpr int most_profile_steps = 200;
constexpr double profile_tolerance = 0x1p-45;  // in w, relative to max(1, |w|)

Profiled profile(const DataSet& data, double R, double w) {
    Profiled best{R, w, HUGE_VAL};
    // The slope of nll in w: +1 rising, -1 falling, 0 flat, 2 beyond the doubles;
    // newton gets the Newton step in w, R g1 / H11 (NaN where H11 <= 0).
    double newton = nan, gain = HUGE_VAL;
    const auto slope = [&](double at) {
        const Derivatives d = log_likelihood(data, R, at, true);
        if (d.nll < best.nll) best = {R, at, d.nll};
        newton = d.H[1][1] > 0 ? R * d.g[1] / d.H[1][1] : nan;
        gain = d.H[1][1] > 0 ? d.g[1] * d.g[1] / (2 * d.H[1][1]) : HUGE_VAL;  // Newton's
        if (!(gain > noise * std::fabs(d.nll))) return 0;  // within the rounding of nll
        if (!std::isfinite(d.nll) || std::isnan(d.g[1])) return 2;
        return d.g[1] < 0 ? 1 : d.g[1] > 0 ? -1 : 0;
    };
    double lo = -HUGE_VAL, hi = HUGE_VAL, at = w, reach = 1;
    int s = slope(at);
    if (s == 2) return best;
    (s > 0 ? hi : lo) = at;
    for (int k = 0; k < most_profile_steps && s != 0; ++k) {
        double next = at + newton;
        if (!(next > lo && next < hi)) {
            if (lo > -HUGE_VAL && hi < HUGE_VAL) {
                next = lo / 2 + hi / 2;  // bisection
            } else {
                next = (lo > -HUGE_VAL ? lo : hi) + (lo > -HUGE_VAL ? reach : -reach);
                reach *= 2;  // downhill towards the open side
            }
        }
        if (!(std::fabs(next - at) > profile_tolerance * std::max(1.0, std::fabs(at)))) break;
        s = slope(next);
        if (s == 1 || (s == 2 && next > best.w)) {
            hi = next;
        } else if (s == -1 || s == 2) {
            lo = next;
        }
        at = next;
        if (!(hi - lo > profile_tolerance * std::max(1.0, std::fabs(at)))) break;
    }
    return best;
}

// The profile along the grid, each point started from the magnitudes' rate there.
std::vector<Profiled> scan(const DataSet& data, const std::vector<double>& grid) {
    const Magnitudes start = magnitudes(data);
    std::vector<Profiled> out;
    for (const double R : grid) out.push_back(profile(data, R, start.rate(R)));
    return out;
}

// Where the profile is lowest: its grid point, then the vertex of the parabola in ln R
// through it and its neighbours where that is lower still.
// The index of the lowest of the first n points.
std::size_t lowest_index(const std::vector<Profiled>& p, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t k = 1; k < n; ++k) {
        if (p[k].nll < p[i].nll) i = k;
    }
    return i;
}

// Exact zeros make nll fall without bound as R -> 0 (the profile by n a ln(n/(n - n0))
// for n0 zeros among n): with them the maximum is sought above fit_first_trial, and
// the whole range is taken only where the profile still falls at that end.
Profiled lowest(const DataSet& data, const std::vector<Profiled>& p) {
    std::size_t above = 0;  // the grid points at or above fit_first_trial
    while (above < p.size() && p[above].R >= fit_first_trial) ++above;
    std::size_t i = lowest_index(p, data.zeros != 0 ? above : p.size());
    if (i + 1 == above && data.zeros != 0) i = lowest_index(p, p.size());
    if (i == 0 || i + 1 == p.size()) return p[i];
    const double x0 = std::log(p[i - 1].R), x1 = std::log(p[i].R), x2 = std::log(p[i + 1].R);
    const double f0 = p[i - 1].nll, f1 = p[i].nll, f2 = p[i + 1].nll;
    const double d0 = (f1 - f0) / (x1 - x0), d1 = (f2 - f1) / (x2 - x1);
    const double curvature = (d1 - d0) / (x2 - x0);
    if (!(curvature > 0)) return p[i];
    const double x = (x0 + x1) / 2 - d0 / (2 * curvature);
    const Profiled v = profile(data, std::exp(x), p[i].w * std::exp(x - x1));
    return v.nll < p[i].nll ? v : p[i];
}

// A root of the plain fit is taken as the maximum unless the profile is lower
// elsewhere by more than this, relative to max(1, |nll|): the rounding of nll and the
// root's tolerance lie far below.
constexpr double elsewhere_margin = 1e-12;

// The step of the grid the cells' centres lie on, in true units: the largest h of
// which every centre is a whole multiple to step_tolerance of the largest (Euclid's
// algorithm with remainders of the smaller magnitude).
constexpr double step_tolerance = 1e-9;

double data_step(const DataSet& data) {
    double largest = 0;
    for (const Distinct& c : data.cells) largest = std::max(largest, c.m);
    const double small = step_tolerance * largest;
    double h = 0;
    for (const Distinct& c : data.cells) {
        if (!(c.m > small)) continue;
        double a = std::max(h, c.m), b = std::min(h, c.m);
        while (b > small) {
            const double r = std::fabs(std::remainder(a, b));
            a = b;
            b = r;
        }
        h = a;
    }
    return std::ldexp(h, data.scale_exponent);
}

// ln beta' of exact values at R where beta is largest: sum count / (R sum count m'^R).
double rate_at(const DataSet& data, double R) {
    struct Sum {
        double S;
        void add(double count, double t, double) { S += count * t; }
        void add_block(const double* t, const double* u, std::size_t n) {
            double s = S;
            for (std::size_t i = 0; i < n; ++i)
                if (!(u[i] < 0)) s += t[i];
            S = s;
        }
    };
    const auto term = [R](const Distinct& e, double& t, double& u) {
        t = std::exp(R * e.log_m);
        u = 0;
    };
    const double S = exact_pass(data, term, Sum{0}).S;
    return std::log(data.exact_count) - std::log(R) - std::log(S);
}

// A lower bound of the profile nll at R of exact values of frequency 1 borrowed from
// the caller (data.borrowed), from a histogram of their magnitudes: where it lies at
// or above the threshold of a higher likelihood, there is none at R, and the two passes
// of its nll are saved; elsewhere the nll is computed.
//   The profile nll_p(R) = -n (ln R + a w - ln 2 - ln Gamma(a)) + n a at
// w = ln(n / (R S)), S = sum exp(R ln m_i) over the values off 0 (n counting the zeros
// too), grows with S, and nll at any w is at least the profile.  Each m_i lies in its
// bin [lo, hi) of the top bin_bits bits of its mantissa, so S >= sum count exp(R ln lo),
// taken lower by twice the rounding of that sum and of its terms; the bound's own
// rounding is at most 16 u T, T the sum of the magnitudes of its terms, ln Gamma(a)
// within that, taken twice.  The bound is short of the profile by about
// n 2^-bin_bits from the bins.
//   It bounds the profile itself, not the nll a pass would compute: at R = 2^-32
// (a = 2^32) the rounding of the running sum of z (up to n u sum z = n^2 u a) may exceed
// every difference of the profile, so a computed nll there below the threshold would be
// rounding, not a higher likelihood.
class ProfileFloor {
public:
    // The histogram, formed in parts of the samples on up to `threads` threads: the
    // counts are whole numbers, the same in any order.
    ProfileFloor(const DataSet& data, unsigned threads) : n_(data.exact_count) {
        const double* const x = data.borrowed;
        const std::size_t n = data.borrowed_n;
        const std::size_t parts =
            std::clamp<std::size_t>((n + part_size - 1) / part_size, 1, threads);
        const auto part = [n, parts](std::size_t p) {
            return std::pair<std::size_t, std::size_t>{n * p / parts, n * (p + 1) / parts};
        };
        // the binary exponents of the magnitudes off 0
        std::vector<std::vector<unsigned char>> seen(parts);
        kolvar_estimator::for_each_task(parts, threads, [&](std::size_t p) {
            std::vector<unsigned char> e(exponents, 0);
            const auto [b, end] = part(p);
            for (std::size_t i = b; i < end; ++i) {
                const std::uint64_t m = magnitude(x[i]);
                if (m != 0) e[m >> 52] = 1;  // zeros add to n alone
            }
            seen[p] = std::move(e);
        });
        std::vector<std::size_t> rank(exponents, exponents);  // exponents: not seen
        std::vector<std::uint64_t> used;                       // the exponents seen, rising
        for (std::size_t e = 0; e < exponents; ++e) {
            for (const auto& s : seen) {
                if (s[e]) {
                    rank[e] = used.size();
                    used.push_back(e);
                    break;
                }
            }
        }
        // 4 MiB, or a byte a sample (4 for the list of bins) where that is more: data
        // spread over more binary exponents are checked at every point
        const std::size_t budget = std::max<std::size_t>(64, n / (4 * bins));
        if (rank[exponents - 1] != exponents || used.size() > budget) return;
        // each counting part its own table, within the budget of the whole
        const std::size_t tables =
            std::clamp<std::size_t>(budget / std::max<std::size_t>(1, used.size()), 1, parts);
        const std::size_t width = used.size() * bins;
        std::vector<std::unique_ptr<std::uint32_t[]>> count(tables);
        const auto counted = [n, tables](std::size_t p) {
            return std::pair<std::size_t, std::size_t>{n * p / tables, n * (p + 1) / tables};
        };
        kolvar_estimator::for_each_task(tables, threads, [&](std::size_t p) {
            std::unique_ptr<std::uint32_t[]> c(new std::uint32_t[width]());
            const auto [b, end] = counted(p);
            for (std::size_t i = b; i < end; ++i) {
                const std::uint64_t m = magnitude(x[i]);
                if (m != 0) ++c[rank[m >> 52] * bins + ((m >> shift) & (bins - 1))];
            }
            count[p] = std::move(c);
        });
        // the bins of each exponent on the threads, listed in rising order
        const double log_unit = data.scale_exponent * ln2;
        std::vector<std::vector<Bin>> list(used.size());
        std::vector<double> largest(used.size(), 0);
        kolvar_estimator::for_each_task(used.size(), threads, [&](std::size_t r) {
            for (std::uint64_t j = 0; j < bins; ++j) {
                std::uint64_t c = 0;
                for (const auto& t : count) c += t[r * bins + j];
                if (c == 0) continue;
                const std::uint64_t lo = ((used[r] << bin_bits) | j) << shift;
                double v_lo;
                std::memcpy(&v_lo, &lo, sizeof v_lo);
                const double log_lo = std::log(v_lo);  // -Inf for the bin of 0
                list[r].push_back({log_lo - log_unit, static_cast<double>(c)});
                if (log_lo > -HUGE_VAL)
                    largest[r] = std::max(largest[r], std::fabs(log_lo) + std::fabs(log_unit));
            }
        });
        for (std::size_t r = 0; r < used.size(); ++r) {
            lowest_.insert(lowest_.end(), list[r].begin(), list[r].end());
            largest_log_ = std::max(largest_log_, largest[r]);
        }
        usable_ = true;
    }

    // The bound at each R of grid (-Inf where there is none), on up to `threads` threads.
    std::vector<double> at(const std::vector<double>& grid, unsigned threads) const {
        std::vector<double> floor(grid.size(), -HUGE_VAL);
        if (!usable_) return floor;
        kolvar_estimator::for_each_task(grid.size(), threads,
                                        [&](std::size_t i) { floor[i] = at(grid[i]); });
        return floor;
    }

private:
    double at(double R) const {
        constexpr double u = 0x1p-53;
        double S = 0;
        for (const Bin& b : lowest_) S += b.count * std::exp(R * b.log_lo);
        // the rounding of S: of each ln lo and R ln lo (4 u R |ln lo| at most), exp,
        // product and addition, relative; taken twice
        S *= 1 - 2 * u * ((static_cast<double>(lowest_.size()) + 3) + 4 * R * largest_log_);
        const double a = 1 / R;
        const double log_gamma = gamma_values(a).log_gamma;
        const double w = std::log(n_) - std::log(R) - std::log(S);
        const double nll = -(n_ * (std::log(R) + a * w - ln2 - log_gamma)) + n_ * a;
        const double terms = n_ * (std::fabs(std::log(R)) + std::fabs(a * w) + ln2 +
                                   std::fabs(log_gamma) + 2 * a);
        const double floor = nll - 2 * (16 * u * terms);
        return std::isnan(floor) ? -HUGE_VAL : floor;
    }

    // |v|'s bits: 0 for 0, its binary exponent from bit 52 (0 below the normal range,
    // whose bins are those of its own bits; 2047 where v is not finite)
    static std::uint64_t magnitude(double v) {
        std::uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return b & ~(std::uint64_t{1} << 63);
    }

    static constexpr int bin_bits = 14;
    static constexpr std::uint64_t bins = std::uint64_t{1} << bin_bits;
    static constexpr int shift = 52 - bin_bits;
    static constexpr std::size_t exponents = 2048;
    static constexpr std::size_t part_size = 1 << 18;  // samples, against a thread's start
    struct Bin {
        double log_lo, count;
    };
    double n_;
    double largest_log_ = 0;  // of |ln lo| + |ln 2^k| over the bins
    bool usable_ = false;
    std::vector<Bin> lowest_;
};

// The bounds x exp(-+z sd) (or exp(ln x -+ z sd) where x may lie beyond the doubles)
// of an estimate x with variance var of ln x, kept on either side of x (where z sd is
// below the rounding of ln x the exponentials could cross it); 0 and Inf where var is
// not positive (the likelihood does not fall in that direction), NaN where z is.
void bounds(double x, double log_x, bool by_factor, double var, double z, double& lo, double& hi) {
    if (!(var > 0) && !std::isnan(z)) {
        lo = 0;
        hi = HUGE_VAL;
        return;
    }
    const double sd = std::sqrt(var);
    lo = by_factor ? x * std::exp(-z * sd) : std::exp(log_x - z * sd);
    hi = by_factor ? x * std::exp(z * sd) : std::exp(log_x + z * sd);
    if (lo > x) lo = x;
    if (hi < x) hi = x;
}

// The covariance of exact values from their Hessian in (ln R, ln beta) with the
// gradient terms of the change to (R, beta) taken off in closed form, where the way
// through theta loses the digits (ln beta near 709: terms (ln beta)^2 times larger
// cancel).  With n the count, a = 1/R, mu = R ln|x| and S_i = sum count z mu^i:
//   [n (1 - 2 a w + 2 a psi(a) + a^2 psi'(a)) + S_2,  n a + S_1;  n a + S_1,  n a],
// whose inverse is the covariance of (ln R, ln beta).
Covariance exact_covariance(const DataSet& data, const Derivatives& d, double R, double w) {
    const GammaValues s = gamma_values(1 / R);
    const double a = s.a, n = data.exact_count;
    const double shift = R * (data.scale_exponent * ln2);  // mu = mu' + shift
    const double S0 = d.exact_z[0], S1 = d.exact_z[1] + shift * S0;
    const double S2 = d.exact_z[2] + shift * (2 * d.exact_z[1] + shift * S0);
    const double aa_trigamma = a < 0x1p-20 ? 1 + a * a * s.trigamma1 : a * a * s.trigamma;
    const double K00 = n * (1 - 2 * a * w + 2 * a * s.digamma + aa_trigamma) + S2;
    const Inverse v = inverse(K00, n * a + S1, n * a);
    return from_log_var(v.i00, v.i01, v.i11, R, w, data.count_exponent);
}

// Whether every derivative is finite.
bool finite(const Derivatives& d) {
    return std::isfinite(d.g[0]) && std::isfinite(d.g[1]) && std::isfinite(d.H[0][0]) &&
           std::isfinite(d.H[0][1]) && std::isfinite(d.H[1][1]);
}

// The counts of data in units 2^e times as large.
constexpr int count_shift = 600;
void scale_counts(DataSet& data, int e) {
    for (auto* list : {&data.exact, &data.cells, &data.tails}) {
        for (Distinct& d : *list) d.count = std::ldexp(d.count, -e);
    }
    data.zeros = std::ldexp(data.zeros, -e);
    data.exact_count = std::ldexp(data.exact_count, -e);
    data.count_exponent += e;
    data.unit = std::ldexp(1.0, -e / 2);
}

}  // namespace

Likelihood ggd_likelihood(const Observations& obs, double R, double beta) {
    Likelihood out{nan, {{nan, nan}, {nan, nan}}};
    if (!(valid_parameter(R) && valid_parameter(beta)) || !valid_delta(obs.delta)) {
        return out;
    }
    DataSet data = data_set(obs);
    const double w = std::log(beta);
    // In the data set's units ln z = R ln m' + w' with w' = w + R k ln 2; where that
    // shift's rounding would exceed 1 in ln z (huge R), the values as given.
    if (!(std::fabs(R * (data.scale_exponent * ln2)) <= largest_shift)) data = data_set(obs, false);
    const double w_scaled = scaled_log(beta, R, data.scale_exponent);
    Derivatives d = log_likelihood(data, R, w_scaled, true, w);
    out.nll = std::ldexp(d.nll, data.count_exponent);
    if (!finite(d) && 1 / R < HUGE_VAL) {
        // Derivatives beyond the doubles (z near the largest double, huge R): again
        // with the counts in units 2^600 times as large.
        scale_counts(data, count_shift);
        d = log_likelihood(data, R, w_scaled, true);
    }
    if (!(1 / R < HUGE_VAL)) {
        // 1/R beyond the doubles: an exact value or a cell makes the information
        // unbounded (avar 0); tails alone leave the likelihood flat (avar Inf).
        const double v = out.nll == HUGE_VAL ? 0 : HUGE_VAL;
        out.avar[0][0] = out.avar[1][1] = v;
        out.avar[0][1] = out.avar[1][0] = 0;
        return out;
    }
    Covariance c = covariance(d, R, w, data.count_exponent);
    if (!(std::isfinite(c.avar[0][0]) && std::isfinite(c.avar[0][1]) &&
          std::isfinite(c.avar[1][1])) &&
        data.cells.empty() && data.tails.empty()) {
        c = exact_covariance(data, d, R, w);
    }
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) out.avar[i][j] = c.avar[i][j];
    return out;
}

FitStatus fit_status(double R, double zeros, bool cells, double higher_R) {
    const bool collapsed = R < fit_first_trial;
    return !std::isnan(higher_R)     ? FitStatus::higher_elsewhere
           : R == fit_cap            ? FitStatus::cap
           : collapsed && zeros != 0 ? FitStatus::zeros
           : collapsed && cells      ? FitStatus::fine_grid
                                     : FitStatus::interior;
}

namespace {

// ln beta as given of the plain fit's beta: that of beta itself where it is a normal
// double, else from w = ln beta in the data set's units (scale exponent k).
double plain_log_beta(double beta, double w, double R, int k) {
    return beta >= DBL_MIN && beta < HUGE_VAL ? std::log(beta) : unscaled(w, R, k);
}

// The fit of the data set of obs (obs.delta valid; obs's values are read again only by
// the plain fit of exact values).
Estimate fit_data(DataSet data, const Observations& obs, double alpha,
                  kolvar_estimator::PassCheck check, unsigned threads) {
    Estimate e{nan,
               nan,
               nan,
               {{nan, nan}, {nan, nan}},
               {{nan, nan}, {nan, nan}},
               nan,
               0,
               0,
               0,
               FitStatus::nothing,
               nan,
               nan};
    if (!valid_delta(obs.delta)) return e;
    data.check = check;
    data.threads = threads;
    // the plain fit's drivers take a check that always has a function
    const kolvar_estimator::PassCheck passes = check.check ? check : kolvar_estimator::unchecked;
    e.count = data.count;
    if (!data.informative) return e;
    count_kinds(data, e);
    const int k = data.scale_exponent;

    double R, w;  // w = ln beta in the data set's units
    Derivatives d;
    const bool plain =
        data.cells.empty() && data.tails.empty() && obs.n <= static_cast<std::size_t>(max_samples);
    const std::vector<double> grid = scan_grid();
    if (plain) {
        double beta;
        if (!obs.freq) {
            R = kolvar_estimator::threaded_kolvar(obs.x, static_cast<int>(obs.n), default_tolerance,
                                                  &beta, {threads}, passes);
        } else {
            // Observations of frequency 0 are left out: they would add 0 * ln 0.
            std::vector<double> x, g;
            for (std::size_t i = 0; i < obs.n; ++i) {
                if (obs.freq[i] != 0) {
                    x.push_back(obs.x[i]);
                    g.push_back(obs.freq[i]);
                }
            }
            const int m = static_cast<int>(x.size());
            R = kolvar_estimator::threaded_wkolvar(x.data(), g.data(), m, default_tolerance, &beta,
                                                   {threads}, passes);
        }
        e.beta = beta;
        // ln beta in the data set's units; where beta is not a normal double (data
        // near the ends of the range), from the maximum in beta at this R,
        // beta' = sum count / (R sum count m'^R).
        w = beta >= DBL_MIN && beta < HUGE_VAL ? scaled_log(beta, R, k) : rate_at(data, R);
        // The plain fit's root against the profile, in closed form for exact values,
        // with the bound of the profile for values from the caller's array: formed on
        // the threads the pass of the derivatives leaves, beside it, or after it.
        const bool against_profile = !(R < fit_first_trial && data.zeros != 0);
        const auto bound = [&](unsigned t) {
            return against_profile && data.borrowed ? ProfileFloor(data, t).at(grid, t)
                                                    : std::vector<double>(grid.size(), -HUGE_VAL);
        };
        std::vector<double> floor;
        kolvar_estimator::with_beside(
            threads,
            // one pass for the derivatives in the data set's units and nll as given (below)
            [&] { d = log_likelihood(data, R, w, true, plain_log_beta(e.beta, w, R, k)); },
            [&](unsigned t) { floor = bound(t); });
        if (against_profile) {
            double best = d.nll_scaled;
            for (std::size_t i = 0; i < grid.size(); ++i) {
                const double r = grid[i];
                // the cap, where kolvar() found no root; below fit_first_trial exact zeros
                // make nll fall without bound
                if (r == R || (data.zeros != 0 && r < fit_first_trial)) continue;
                const double limit =
                    best - elsewhere_margin * std::max(1.0, std::fabs(d.nll_scaled));
                if (floor[i] >= limit) continue;  // no higher likelihood there
                const double nll = log_likelihood(data, r, rate_at(data, r), false).nll;
                if (nll < limit) {
                    best = nll;
                    e.higher_R = r;
                }
            }
        }
    } else {
        Profiled p = lowest(data, scan(data, grid));
        Parameters q{p.R, p.w};
        if (p.R == lowest_R) {
            // the profile still falls at the scan's end: a collapse, not polished into
            // the R where nll keeps no digit
            d = log_likelihood(data, q.R, q.w, true);
        } else {
            q = newton(data, q, d);
        }
        R = q.R;
        w = q.w;
        e.beta = std::exp(unscaled(w, R, k));
    }
    e.R = R;
    const double log_beta = plain ? plain_log_beta(e.beta, w, R, k) : unscaled(w, R, k);
    e.nll = std::ldexp(plain ? d.nll : log_likelihood(data, R, w, false, log_beta).nll,
                       data.count_exponent);
    // At a maximum of the search the gradient is zero but for its rounding, which the
    // terms of the change of variables (w^2 g with w = ln beta in true units) would
    // make depend on the data's units: it is left out there.
    if (!plain && R < fit_cap && R > lowest_R) d.g[0] = d.g[1] = 0;
    const Covariance c = covariance(d, R, log_beta, data.count_exponent);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) e.avar[i][j] = c.avar[i][j];
    const bool collapsed = R < fit_first_trial;
    if (collapsed && data.zeros == 0 && obs.delta > 0) e.data_step = data_step(data);
    e.status = fit_status(R, data.zeros, obs.delta > 0, e.higher_R);
    const double z = alpha > 0 && alpha < 1 ? kolvar_numerics::normal_upper_quantile(alpha) : nan;
    // A variance that is not positive (the collapse on exact zeros: nll falls without
    // bound as R -> 0) leaves no interval for either estimate: the other's variance then
    // is the curvature of no maximum.
    const bool positive = c.log_var[0][0] > 0 && c.log_var[1][1] > 0;
    bounds(R, std::log(R), true, positive ? c.log_var[0][0] : 0, z, e.ci[0][0], e.ci[1][0]);
    bounds(e.beta, log_beta, false, positive ? c.log_var[1][1] : 0, z, e.ci[0][1], e.ci[1][1]);
    return e;
}

}  // namespace

Estimate ggd_fit(const Observations& obs, double alpha, kolvar_estimator::PassCheck check,
                 unsigned threads) {
    // exact values without frequencies are read from obs.x, not copied
    const bool borrow = obs.n <= static_cast<std::size_t>(max_samples);
    threads = std::max(threads, 1u);  // 0: the caller's thread alone, as for threaded_kolvar
    return fit_data(
        valid_delta(obs.delta) ? data_set(obs, true, true, borrow, threads) : DataSet{}, obs,
        alpha, check, threads);
}

Estimate fit_cells(DataSet data, double delta, double alpha, kolvar_estimator::PassCheck check) {
    Observations obs;  // no values: a data set of cells is never the plain fit's
    obs.delta = delta;
    return fit_data(std::move(data), obs, alpha, check, 1);
}

}  // namespace kolvar_model
