// The data set of distinct observations and its log-likelihood: see cells.hpp.
//
// Derivatives.  With u = ln R, v = ln s and lambda = ln z = R (ln m - ln s):
//   d lambda/du = lambda, d lambda/dv = -R, d a/du = -a.
// Exact value: l = b(u, v) - z with b = u - v - ln 2 - ln Gamma(a),
//   b_u = 1 + a psi(a), b_uu = -a psi(a) - a^2 psi'(a), b_v = -1;
//   (-z)_u = -z lambda, (-z)_v = R z, (-z)_uu = -z lambda (1 + lambda),
//   (-z)_uv = R z (1 + lambda), (-z)_vv = -R^2 z.
// A quadrature node is an exact value at the node.  A tail term f(a, lambda) = ln P or
// ln Q has f_lambda = +-z gamma_a(z)/P or Q, f_a and f_aa from gamma_tails.hpp, and
//   f_ll = f_l (a - z - f_l),   f_al = f_l (lambda - psi(a) - f_a),
// and in (u, v), with a_u = -a, a_uu = a, lambda_u = lambda_uu = lambda, lambda_v = -R:
//   l_u = -a f_a + lambda f_l,  l_v = -R f_l,
//   l_uu = a^2 f_aa - 2 a lambda f_al + lambda^2 f_ll + a f_a + lambda f_l,
//   l_uv = a R f_al - R lambda f_ll - R f_l,  l_vv = R^2 f_ll.
// A probability made of several terms sum sigma_k exp(f_k) has the gradient
// sum pi_k grad f_k and the Hessian sum pi_k (H_k + e_k e_k'), pi_k its shares and e_k
// the deviations of the terms' gradients from it.
//
// Which way a cell goes: its narrowness kappa = (delta/m) / r, r the relative distance
// from m within which the density keeps to a factor e (narrowness below).  The
// corrected midpoint up to kappa = 1.4e-4, Gauss-Legendre with 2, 4, 8, 16 nodes up to
// 2.1e-4, 0.03, 0.34, 1.17 (error about 12 (kappa/4)^(2n), below 1e-16), beyond that the
// difference of tails, which then loses at most a few digits: the cell holds a fair
// share of the smaller tail.

#include "model/cells.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <numeric>
#include <type_traits>

#include "estimator/threads.hpp"
#include "model/tally.hpp"
#include "numerics/gamma_tails.hpp"

namespace kolvar_model {

using kolvar_numerics::log_tail;
using kolvar_numerics::gamma_values;
using kolvar_numerics::GammaValues;
using kolvar_numerics::tail_in_a;
using kolvar_numerics::TailInA;

namespace {

// Gauss-Legendre rules on [-1, 1], the non-negative nodes with their weights (each
// node is taken with both signs).
struct Node {
    double x, w;
};
constexpr Node gauss2[] = {
    {0x1.279a74590331cp-1, 0x1.0000000000000p+0},  // 0.57735026918962576 1
};
constexpr Node gauss4[] = {
    {0x1.5c23fd9dd3dfcp-2, 0x1.4de5f840c24cap-1},  // 0.33998104358485626 0.65214515486254614
    {0x1.b8e6dbcf63985p-1, 0x1.64340f7e7b66bp-2},  // 0.86113631159405258 0.34785484513745386
};
constexpr Node gauss8[] = {
    {0x1.77ac94f3c7345p-3, 0x1.736360b199343p-2},  // 0.1834346424956498 0.36268378337836198
    {0x1.0d129583284b4p-1, 0x1.413c50a255615p-2},  // 0.52553240991632899 0.31370664587788729
    {0x1.97e4ab249f41ep-1, 0x1.c76fb531d2b96p-3},  // 0.79666647741362674 0.22238103445337447
    {0x1.ebab1cb0acc67p-1, 0x1.9ea1d04ca0374p-4},  // 0.96028985649753623 0.10122853629037626
};
constexpr Node gauss16[] = {
    {0x1.852bd6676a9f9p-4, 0x1.83feae80e4dfcp-3},  // 0.09501250983763744 0.1894506104550685
    {0x1.205cae642337cp-2, 0x1.75f8c77e0c00fp-3},  // 0.28160355077925891 0.18260341504492359
    {0x1.d50259a43a772p-2, 0x1.5a6ebbb5a75fcp-3},  // 0.45801677765722739 0.16915651939500254
    {0x1.3c5a466d5e8b8p-1, 0x1.325f61bca3cbfp-3},  // 0.61787624440264375 0.14959598881657673
    {0x1.82c45dda4726bp-1, 0x1.fe7af2bad386ap-4},  // 0.75540440835500303 0.12462897125553387
    {0x1.bb3403514e483p-1, 0x1.85c4ee79cc258p-4},  // 0.86563120238783174 0.095158511682492785
    {0x1.e39f56616f9b0p-1, 0x1.fdfb1a2c1265dp-5},  // 0.94457502307323258 0.062253523938647893
    {0x1.fa92c264d787ep-1, 0x1.bcddab4b7c211p-6},  // 0.98940093499164993 0.027152459411754095
};

// A rule and the largest narrowness kappa (below) for which it keeps the cell's
// probability to about 1e-16: its error is about 12 (kappa/4)^(2n) for n nodes.
struct Rule {
    const Node* nodes;
    int half;  // number of non-negative nodes
    double most_kappa;
};
constexpr Rule rules[] = {
    {gauss2, 1, 2.1e-4},
    {gauss4, 2, 0.03},
    {gauss8, 4, 0.34},
    {gauss16, 8, 1.17},
};
// The midpoint rule with its leading correction, delta p(m) (1 + delta^2 p''/(24 p)),
// is of the order of the two-node rule with an error 2.25 times as large.
constexpr double corrected_midpoint_kappa = 1.4e-4;

// Narrowness of a cell of relative width eps = delta/m at z = (m/s)^R: eps over the
// relative distance r from m within which the density keeps to a factor e (at most the
// distance 1 to the branch point 0 of t^R):
//   z (((1 + r)^R) - 1) = 1,   r = expm1(log1p(1/z) / R).
// The bound r >= ln 2 / (R max(1, z)) decides the tiny cells without logarithms.
double narrowness(double eps, double R, double z, bool exact_radius) {
    if (!exact_radius) return eps * std::max(1.0, R * std::max(1.0, z) / ln2);
    const double r = std::expm1(std::log1p(1 / z) / R);
    return eps / std::min(1.0, r);
}

// a^2 x, as a * a * x where a^2 is a double, else a * (a x) (huge a or R, small x).
double squared_times(double a, double x) { return a < 0x1p500 ? a * a * x : a * (a * x); }

// Gradient and Hessian in (u, v) of one term of a log-likelihood.
struct Grad {
    double g[2];
    double h[3];  // uu, uv, vv
};

// Accumulates count * (l, grad l, Hess l).
struct Sum {
    double L = 0;
    double g[2] = {0, 0};
    double h[3] = {0, 0, 0};
    void add(double count, double l, const Grad& d) {
        L += count * l;
        g[0] += count * d.g[0];
        g[1] += count * d.g[1];
        for (int k = 0; k < 3; ++k) h[k] += count * d.h[k];
    }
    // d formed in units (gradient times unit, Hessian times unit^2)
    void add(double count, double l, const Grad& d, double unit) {
        if (unit == 1) return add(count, l, d);
        L += count * l;
        const double c1 = count / unit, c2 = c1 / unit;
        g[0] += c1 * d.g[0];
        g[1] += c1 * d.g[1];
        for (int k = 0; k < 3; ++k) h[k] += c2 * d.h[k];
    }
};

// One term sigma exp(f) of a probability, with f's derivatives.
struct Term {
    double sign;
    double f;
    Grad d;
};

// The gradient and Hessian of ln sum_k q_k exp(f_k) from the shares pi_k of its terms
// (summing to 1) and their derivatives: sum pi_k g_k, and sum pi_k (H_k + e_k e_k')
// with e_k = g_k - g, the deviations from the mean (a gradient large against the
// spread of the terms' gradients keeps the Hessian's digits so).
Grad mixture(const double* pi, const Grad* d, int n) {
    Grad out{{0, 0}, {0, 0, 0}};
    for (int k = 0; k < n; ++k) {
        if (pi[k] == 0) continue;  // a term below the rounding of the others
        out.g[0] += pi[k] * d[k].g[0];
        out.g[1] += pi[k] * d[k].g[1];
    }
    for (int k = 0; k < n; ++k) {
        if (pi[k] == 0) continue;  // a term below the rounding of the others
        const double e0 = d[k].g[0] - out.g[0], e1 = d[k].g[1] - out.g[1];
        out.h[0] += pi[k] * (d[k].h[0] + e0 * e0);
        out.h[1] += pi[k] * (d[k].h[1] + e0 * e1);
        out.h[2] += pi[k] * (d[k].h[2] + e1 * e1);
    }
    return out;
}

// ln sum_k sign_k exp(f_k) with its derivatives; terms[0] the largest positive term.
double log_sum(const Term* terms, int n, Grad& out) {
    const double top = terms[0].f;
    if (top == -HUGE_VAL) {  // every term below the smallest double's logarithm
        out = terms[0].d;
        return top;
    }
    double rest = 0;
    double share[2] = {1, 0};
    Grad d[2] = {terms[0].d, {}};
    for (int k = 1; k < n; ++k) {
        share[k] = terms[k].sign * std::exp(terms[k].f - top);
        rest += share[k];
        d[k] = terms[k].d;
    }
    const double total = 1 + rest;
    for (int k = 0; k < n; ++k) share[k] /= total;
    out = mixture(share, d, n);
    return top + std::log1p(rest);
}

// The parameters of one evaluation of the log-likelihood.
struct Evaluation {
    double R;
    double w;
    GammaValues s;  // of a = 1/R
    bool derivatives;
    double unit;  // tail terms' gradients are formed times unit, Hessians times unit^2
    double log_R;
    bool stirling;   // a beyond huge_a: the normalization from Stirling's series
    bool shapeless;  // 1/R beyond the doubles
};

// ln P(a, z) or ln Q(a, z) at t (ln t = log_t) with its derivatives in (u, v); f the
// value when it is known already.
Term tail_term(const Evaluation& p, double sign, double log_t, bool upper, const double* f = nullptr) {
    const double lambda = p.R * log_t + p.w;
    const double z = std::exp(lambda);
    if (!(z < HUGE_VAL)) {  // z beyond the doubles: P = 1, flat; ln Q = -Inf
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return upper ? Term{sign, -HUGE_VAL, {{nan, nan}, {nan, nan, nan}}} : Term{sign, 0, {}};
    }
    Term t{sign, f ? *f : log_tail(p.s, z, lambda, upper), {{0, 0}, {0, 0, 0}}};
    if (!p.derivatives) return t;
    const TailInA e = tail_in_a(p.s, z, lambda, upper, t.f);
    const double a = p.s.a, R = p.R;
    const double u1 = p.unit, u2 = p.unit * p.unit;
    const double fl1 = u1 * e.f_z;
    t.d.g[0] = -a * (u1 * e.f_a) + lambda * fl1;
    t.d.g[1] = -R * fl1;
    const double fl = u2 * e.f_z, f_a = u2 * e.f_a, f_aa = u2 * e.f_aa;
    const double fll = fl * e.f_zz_factor;
    const double fal = fl * e.f_az_factor;
    t.d.h[0] = squared_times(a, f_aa) - 2 * a * lambda * fal + lambda * lambda * fll + a * f_a +
               lambda * fl;
    t.d.h[1] = a * R * fal - R * lambda * fll - R * fl;
    t.d.h[2] = squared_times(R, fll);
    return t;
}

// A term of value exp(0) = 1 and no derivatives.
constexpr Term one{1, 0, {{0, 0}, {0, 0, 0}}};

// ln of the probability of a cell [lo, hi] from tail probabilities, minus nothing
// (the 1/2 of the mirrored side is added by the caller); for the cell of 0, ln(delta/2)
// is given (delta/2 may be below the smallest double).
double wide_cell(const Evaluation& p, double lo, double hi, const double* log_half_delta, Grad& d) {
    Term terms[2];
    if (log_half_delta || lo < 0) {  // the cell holds 0: P(|X| <= -lo) + P(|X| <= hi)
        const Term a = tail_term(p, 1, log_half_delta ? *log_half_delta : std::log(hi), false);
        if (log_half_delta) {
            d = a.d;
            return a.f + ln2;
        }
        const Term b = tail_term(p, 1, std::log(-lo), false);
        terms[0] = a.f >= b.f ? a : b;
        terms[1] = a.f >= b.f ? b : a;
        return log_sum(terms, 2, d);
    }
    const double log_hi = std::log(hi);
    if (lo == 0) {  // P(hi)
        const Term t = tail_term(p, 1, log_hi, false);
        d = t.d;
        return t.f;
    }
    const double log_lo = std::log(lo);
    const double lambda_lo = p.R * log_lo + p.w, lambda_hi = p.R * log_hi + p.w;
    const double p_hi = log_tail(p.s, std::exp(lambda_hi), lambda_hi, false);
    const double q_lo = log_tail(p.s, std::exp(lambda_lo), lambda_lo, true);
    if (p_hi < q_lo) {  // P(hi) - P(lo)
        terms[0] = tail_term(p, 1, log_hi, false, &p_hi);
        terms[1] = tail_term(p, -1, log_lo, false);
    } else {  // Q(lo) - Q(hi)
        terms[0] = tail_term(p, 1, log_lo, true, &q_lo);
        terms[1] = tail_term(p, -1, log_hi, true);
    }
    return log_sum(terms, 2, d);
}

// ln of the quadrature sum over the cell, without the density's common part b and
// the factor delta/2: ln sum_i w_i exp(-z_i), with the derivatives of that sum.
double narrow_cell(const Evaluation& p, const Rule& rule, double eps, double lambda_m, double z_m,
                   Grad& d) {
    const double R = p.R;
    constexpr int most_nodes = 16;
    double q[most_nodes];
    Grad node[most_nodes];
    double total = 0;
    int n = 0;
    const bool centred = z_m > 0x1p20;
    const double u1 = p.unit, u2 = p.unit * p.unit;
    for (int k = 0; k < rule.half; ++k) {
        for (const double side : {-1.0, 1.0}) {
            const double log_ratio = std::log1p(side * rule.nodes[k].x * eps / 2);
            // z_i - z_m (z_i itself where z_m underflows: R log_ratio may be huge)
            const double dz =
                z_m != 0 ? z_m * std::expm1(R * log_ratio) : std::exp(lambda_m + R * log_ratio);
            const double lambda = lambda_m + R * log_ratio;
            const double z = z_m + dz;
            q[n] = rule.nodes[k].w * std::exp(-dz);
            total += q[n];
            // derivatives of -z_i (in p.unit); far in the tail the gradients less the
            // centre's, -(dz lambda_i + z_m R ln ratio) and R dz, whose spread keeps
            // its digits
            const double z1 = u1 * z, z2 = u2 * z, zl = z2 * lambda;
            const Grad g =
                centred ? Grad{{-(u1 * (dz * lambda + z_m * (R * log_ratio))), R * (u1 * dz)}, {}}
                        : Grad{{-(z1 * lambda), R * z1}, {}};
            node[n] = Grad{{g.g[0], g.g[1]},
                           {-zl * (1 + lambda), R * z2 * (1 + lambda), squared_times(R, -z2)}};
            ++n;
        }
    }
    for (int k = 0; k < n; ++k) q[k] /= total;
    d = mixture(q, node, n);
    if (centred) {
        d.g[0] -= (u1 * z_m) * lambda_m;
        d.g[1] += R * (u1 * z_m);
    }
    return std::log(total) - z_m;
}

// ln(1 + C), C = delta^2 p''(m) / (24 p(m)) = (eps^2/24) A (A - R + 1) with A = R z,
// the correction of the midpoint rule, with its derivatives in (u, v):
//   A_u = A (1 + lambda), A_v = -R A, A_uu = A_u (1 + lambda) + A lambda,
//   A_uv = -R A (2 + lambda), A_vv = R^2 A.
double midpoint_correction(double R, double eps, double z, double lambda, bool derivatives,
                           Grad& d) {
    const double eta = eps * eps / 24;
    const double A = R * z;
    const double k = 2 * A - R + 1;
    const double C = eta * A * (A - R + 1);
    if (!derivatives) return std::log1p(C);
    const double Au = A * (1 + lambda), Av = -R * A;
    const double Auu = Au * (1 + lambda) + A * lambda, Auv = -R * A * (2 + lambda),
                 Avv = squared_times(R, A);
    const double Cu = eta * (Au * k - A * R), Cv = eta * Av * k;
    const double Cuu = eta * (2 * Au * Au + Auu * k - 2 * Au * R - A * R);
    const double Cuv = eta * (2 * Au * Av + Auv * k - Av * R);
    const double Cvv = eta * (2 * Av * Av + Avv * k);
    const double q = 1 / (1 + C);
    d.g[0] = Cu * q;
    d.g[1] = Cv * q;
    d.h[0] = Cuu * q - d.g[0] * d.g[0];
    d.h[1] = Cuv * q - d.g[0] * d.g[1];
    d.h[2] = Cvv * q - d.g[1] * d.g[1];
    return std::log1p(C);
}

// Whether ln p is straight across a cell of relative width eps at z to the last bit:
// z(t) = z (1 + t eps/2)^R = z + c t + q t^2 + ..., c = R z eps/2, with
// q = z R (R - 1) eps^2 / 8 and R eps negligible.  Only cells too narrow for their
// difference of tails (their edges one or two doubles apart, far in the tail) and
// too steep for the quadrature come here.
bool straight(double R, double eps, double z) {
    return R * eps <= 0x1p-40 && z * R * std::fabs(R - 1) * (eps * eps / 8) <= 0x1p-60;
}

// ln of the mean of exp(-(z(t) - z)) over t in [-1, 1] where z(t) - z = c t:
// h(c) = ln(sinh(c)/c), with its derivatives in (u, v) through
//   c_u = c (1 + lambda), c_v = -R c, c_uu = c ((1 + lambda)^2 + lambda),
//   c_uv = -R c (2 + lambda), c_vv = R^2 c,
// h' = coth c - 1/c, h'' = 1/c^2 - 1/sinh^2 c (their series below c = 1e-3).
double exponential_profile(double R, double eps, double z, double lambda, Grad& d) {
    const double c = R * z * (eps / 2);
    double h, h1, h2;
    if (c < 1e-3) {
        const double c2 = c * c;
        h = c2 / 6 - c2 * c2 / 180;
        h1 = c / 3 - c2 * c / 45;
        h2 = 1.0 / 3 - c2 / 15;
    } else {
        const double e = std::exp(-2 * c);  // coth c = (1 + e) / (1 - e)
        h = c - ln2 + std::log1p(-e) - std::log(c);
        h1 = (1 + e) / (1 - e) - 1 / c;
        h2 = 1 / (c * c) - 4 * e / ((1 - e) * (1 - e));
    }
    const double cu = c * (1 + lambda), cv = -R * c;
    const double cuu = c * ((1 + lambda) * (1 + lambda) + lambda), cuv = -R * c * (2 + lambda);
    const double cvv = squared_times(R, c);
    d.g[0] = h1 * cu;
    d.g[1] = h1 * cv;
    d.h[0] = h2 * cu * cu + h1 * cuu;
    d.h[1] = h2 * cu * cv + h1 * cuv;
    d.h[2] = h2 * cv * cv + h1 * cvv;
    return h;
}

// ln m of each entry whose scaled magnitude is a normal double (the others have it).
void take_logarithms(std::vector<Distinct>& v) {
    for (Distinct& d : v) {
        if (std::fabs(d.m) >= DBL_MIN) d.log_m = std::log(std::fabs(d.m));
    }
}

// Sorts by magnitude and merges equal magnitudes, summing their frequencies in order.
void merge(std::vector<Distinct>& v) {
    std::sort(v.begin(), v.end(), [](const Distinct& x, const Distinct& y) { return x.m < y.m; });
    std::size_t out = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (out > 0 && v[out - 1].m == v[i].m) {
            v[out - 1].count += v[i].count;
        } else {
            v[out++] = v[i];
        }
    }
    v.resize(out);
    take_logarithms(v);
}

// The count by value (tally.hpp) keeps the sort's ln m only for a normal or zero m:
// below the normal range ln m comes from the value as given, and two values may share
// one scaled m.
bool normal_or_zero(double m) { return m == 0 || std::fabs(m) >= DBL_MIN; }

// The power of two 2^e near the largest of |v| (e = 0 when there is none or it is
// not finite).
int exponent_near(double largest) {
    return largest > 0 && largest < HUGE_VAL ? std::ilogb(largest) : 0;
}

// Frequency f in units of 2^e; one below the smallest double kept as the smallest.
double count_of(double f, int e) {
    const double c = std::ldexp(f, -e);
    return c != 0 ? c : std::copysign(std::numeric_limits<double>::denorm_min(), f);
}

// The data set of exact values of frequency 1 read from the caller's array: its
// largest magnitude (NaN left out, as std::max leaves it) and the count of its zeros,
// in parts on up to `threads` threads; whole numbers and a maximum, the same in any
// order, and the same as data_set's loop over every value gives.
DataSet borrowed_set(const Observations& obs, bool scale, unsigned threads) {
    constexpr std::size_t part_size = 1 << 18;  // samples, against a thread's start
    const std::size_t n = obs.n;
    const std::size_t parts =
        std::clamp<std::size_t>((n + part_size - 1) / part_size, 1, threads);
    std::vector<double> largest(parts, 0);
    std::vector<std::size_t> zeros(parts, 0);
    kolvar_estimator::for_each_task(parts, threads, [&](std::size_t p) {
        double most = 0;
        std::size_t z = 0;
        for (std::size_t i = n * p / parts; i < n * (p + 1) / parts; ++i) {
            const double v = std::fabs(obs.x[i]);
            most = std::max(most, v);
            z += v == 0;
        }
        largest[p] = most;
        zeros[p] = z;
    });
    DataSet data;
    if (scale)
        data.scale_exponent = exponent_near(*std::max_element(largest.begin(), largest.end()));
    data.borrowed = obs.x;
    data.borrowed_n = n;
    const std::size_t z = std::accumulate(zeros.begin(), zeros.end(), std::size_t{0});
    data.count = data.exact_count = static_cast<double>(n);
    data.zeros = static_cast<double>(z);
    data.informative = z < n;
    return data;
}

}  // namespace

DataSet data_set(const Observations& obs, bool scale, bool count, bool borrow,
                 unsigned threads) {
    if (borrow && !(obs.delta > 0) && !obs.censored && !obs.freq)
        return borrowed_set(obs, scale, threads);
    DataSet data;
    const double delta = obs.delta;
    double largest = delta > 0 ? delta : 0, most = 0, total = 0;
    bool whole = count;  // every frequency a whole number, and no value NaN
    for (std::size_t i = 0; i < obs.n; ++i) {
        const double f = obs.freq ? obs.freq[i] : 1;
        if (f != 0) {
            const double v = std::fabs(obs.x[i]);
            largest = std::max(largest, v);
            most = std::max(most, std::fabs(f));
            total += std::fabs(f);
            if (std::isnan(v) || (obs.freq && f != std::nearbyint(f))) whole = false;
        }
    }
    if (!(total <= exact_total)) whole = false;
    // A power of two near the largest magnitude: every scaled value is exact, or
    // below the normal range; and one near the largest frequency.
    if (scale) data.scale_exponent = exponent_near(largest);
    data.count_exponent = exponent_near(most);
    const int k = data.scale_exponent;
    const double log_unit = k * ln2;
    const bool cells = delta > 0;
    data.delta = cells ? std::ldexp(delta, -k) : 0;
    data.log_half_delta = !cells                      ? 0
                          : data.delta / 2 >= DBL_MIN ? std::log(data.delta / 2)
                                                      : std::log(delta) - ln2 - log_unit;
    // m scaled from v, with ln |m| where m is below the normal range (0 if it is normal:
    // take_logarithms gives it).
    const auto entry = [&](double v, double count) {
        const double m = std::ldexp(v, -k);
        const double log_m = std::fabs(m) >= DBL_MIN ? 0 : std::log(std::fabs(v)) - log_unit;
        return Distinct{m, log_m, count};
    };
    const double unit_count = count_of(1, data.count_exponent);
    const bool any_censored = obs.censored != nullptr;
    // Whole-number frequencies: cells and tails counted by value, the distinct ones
    // sorted afterwards; otherwise (or where that count gives up) every entry kept and
    // sorted.
    Tally cell_tally, tail_tally;
    const bool tallied = whole && (cells || any_censored);
    // d kept in its list, or counted by value; false where the count gives up (a
    // magnitude below the normal range, whose ln m the count does not keep)
    const auto keep = [tallied](const Distinct& d, std::vector<Distinct>& list, Tally& tally) {
        if (!tallied) {
            list.push_back(d);
        } else if (!normal_or_zero(d.m)) {
            return false;
        } else {
            tally.add(d);
        }
        return true;
    };
    if (!tallied) {
        (cells ? data.cells : data.exact).reserve(obs.n);
        if (any_censored) data.tails.reserve(obs.n);
    }
    for (std::size_t i = 0; i < obs.n; ++i) {
        const double f = obs.freq ? obs.freq[i] : 1;
        data.count += f;
        if (f == 0) continue;  // left out, whatever its value
        const double c = obs.freq ? count_of(f, data.count_exponent) : unit_count;
        const double v = std::fabs(obs.x[i]);
        if (obs.censored && obs.censored[i] != 0) {
            if (!keep(entry(cells ? v - delta / 2 : v, c), data.tails, tail_tally))
                return data_set(obs, scale, false);  // the count gives up
        } else if (cells) {
            if (2 * v >= delta) data.informative = true;
            if (!keep(entry(v, c), data.cells, cell_tally))
                return data_set(obs, scale, false);  // the count gives up
        } else {
            data.exact_count += c;
            if (v == 0) {
                data.zeros += c;
            } else {
                data.exact.push_back(entry(v, c));
                data.informative = true;
            }
        }
    }
    if (tallied) {
        data.cells = cell_tally.sorted();
        data.tails = tail_tally.sorted();
        take_logarithms(data.exact);
        take_logarithms(data.cells);
        take_logarithms(data.tails);
        return data;
    }
    take_logarithms(data.exact);  // one exp each costs less than a sort
    merge(data.cells);
    merge(data.tails);
    return data;
}

namespace {

// Densities at points: sum of counts, of count z, count z lambda, count z lambda^2,
// and of count R z = exp(lambda + ln R) for the normalization at huge a.  A z of 0
// adds nothing (lambda may be -Inf there: z lambda tends to 0).
struct Densities {
    double n = 0, Sz = 0, Szl = 0, Szll = 0, SRz = 0;
    void add(double count, double z, double lambda, double log_R, bool huge_a) {
        n += count;
        if (z == 0) return;
        if (z > 0x1p900 && count > 0) {
            // z near or beyond the largest double: count z (exp(lambda + ln count)
            // where z overflows) may be a double (counts in small units), and its
            // products with lambda too
            const double cz = z < HUGE_VAL ? count * z : std::exp(lambda + std::log(count));
            Sz += cz;
            Szl += cz * lambda;
            Szll += cz * lambda * lambda;
            if (huge_a) SRz += std::exp(lambda + log_R + std::log(count));
            return;
        }
        Sz += count * z;
        Szl += count * (z * lambda);
        Szll += count * (z * lambda * lambda);
        if (huge_a) SRz += count * std::exp(lambda + log_R);
    }
};

// Beyond this a the normalization is formed from Stirling's series (below, a ln beta
// and ln Gamma(a) are doubles):
//   ln R + a ln beta - ln Gamma(a) = a (1 + t) + ln R / 2 - ln(2 pi) / 2 + O(R),
// t = ln(beta R), so that the density's terms are (count (1 + t) - sum count R z) / R,
// one difference of terms of the size of the counts, which tends to -Inf with R
// unless beta R is near 1.
constexpr double huge_a = 0x1p1000;
using kolvar_numerics::half_ln_2pi;

// The sums over the observations of one evaluation: those taken as densities (zeros,
// exact values, and the cells narrow against the density), the widths of those cells,
// the log-probabilities of the rest with their derivatives, and over the exact values
// the sums of count z mu^i.
struct Sums {
    Densities dens;
    double density_cells = 0;  // the counts of the cells among dens.n
    double constant = 0;       // the widths of the cells taken as densities
    double exact_z[3] = {0, 0, 0};
    Sum sum;
};

// The sums over the exact values: an exact value of frequency count with mu = R ln m
// and z = exp(mu + w) (exact_pass).
struct ExactSums {
    const Evaluation* p;
    Densities dens;
    double z[3];  // Sums::exact_z
    void add(double count, double mu, double z_) {
        const double lambda = mu + p->w;
        dens.add(count, z_, lambda, p->log_R, p->stirling);
        if (p->derivatives && z_ != 0) {
            const double cz = z_ < HUGE_VAL || !(count > 0) ? count * z_
                                                            : std::exp(lambda + std::log(count));
            z[0] += cz;
            z[1] += cz * mu;
            z[2] += cz * mu * mu;
        }
    }
    // add(1, mu[i], z[i]) for each value off 0 (z[i] not below 0): where every z is at
    // most 2^900 and the normalization is not Stirling's, in a loop without calls,
    // whose sums stay in registers (the caller's adding sets the pace of a threaded
    // pass).
    void add_block(const double* mu, const double* zs, std::size_t n) {
        bool plain = !p->stirling;
        for (std::size_t i = 0; i < n && plain; ++i) plain = zs[i] <= 0x1p900;
        if (!plain) {
            for (std::size_t i = 0; i < n; ++i)
                if (!(zs[i] < 0)) add(1, mu[i], zs[i]);
            return;
        }
        const double w = p->w;
        double c = dens.n, Sz = dens.Sz, Szl = dens.Szl, Szll = dens.Szll;
        double z0 = z[0], z1 = z[1], z2 = z[2];
        const auto each = [&](auto derivatives) {
            for (std::size_t i = 0; i < n; ++i) {
                const double y = zs[i];
                if (y < 0) continue;  // a zero
                c += 1;
                if (y == 0) continue;
                const double lambda = mu[i] + w;
                Sz += y;
                Szl += y * lambda;
                Szll += y * lambda * lambda;
                if (derivatives) {
                    z0 += y;
                    z1 += y * mu[i];
                    z2 += y * mu[i] * mu[i];
                }
            }
        };
        if (p->derivatives) {
            each(std::true_type{});
        } else {
            each(std::false_type{});
        }
        dens.n = c;
        dens.Sz = Sz;
        dens.Szl = Szl;
        dens.Szll = Szll;
        z[0] = z0;
        z[1] = z1;
        z[2] = z2;
    }
};

// The ways of forming the probability of a cell (see the head), chosen once per cell.
enum class CellWay {
    midpoint,    // the density at the centre times the width, and the midpoint correction
    quadrature,  // Gauss-Legendre quadrature of the density over the cell
    straight,    // the density at the centre times the width, and the exponential profile
    tails,       // a difference or sum of tail probabilities (every cell that reaches 0)
};

struct CellPlan {
    CellWay way;
    const Rule* rule;       // for quadrature
    double eps, lambda, z;  // delta/m, ln z and z at the centre, for cells clear of 0
};

CellPlan plan(const Distinct& c, double delta, double R, double w) {
    if (!(c.m - delta / 2 > 0)) return {CellWay::tails, nullptr, 0, 0, 0};
    const double eps = delta / c.m;
    const double lambda = R * c.log_m + w;
    const double z = std::exp(lambda);
    if (narrowness(eps, R, z, false) <= corrected_midpoint_kappa) {
        return {CellWay::midpoint, nullptr, eps, lambda, z};
    }
    const double kappa = narrowness(eps, R, z, true);
    for (const Rule& r : rules) {
        if (kappa <= r.most_kappa) return {CellWay::quadrature, &r, eps, lambda, z};
    }
    return {straight(R, eps, z) ? CellWay::straight : CellWay::tails, nullptr, eps, lambda, z};
}

void add_cell(const Distinct& c, const DataSet& data, const Evaluation& p, Sums& s) {
    if (p.shapeless) {  // probability below the smallest double's logarithm
        s.sum.L -= c.count * HUGE_VAL;
        return;
    }
    const double log_half_delta = data.log_half_delta;
    const CellPlan k = plan(c, data.delta, p.R, p.w);
    Grad d;
    switch (k.way) {
        case CellWay::midpoint: {
            s.constant += c.count * (log_half_delta + ln2);
            s.dens.add(c.count, k.z, k.lambda, p.log_R, p.stirling);
            s.density_cells += c.count;
            const double l = midpoint_correction(p.R, k.eps, k.z, k.lambda, p.derivatives, d);
            if (l != 0) s.sum.add(c.count, l, d);
            return;
        }
        case CellWay::quadrature:
            s.dens.n += c.count;
            s.density_cells += c.count;
            s.constant += c.count * log_half_delta;
            s.sum.add(c.count, narrow_cell(p, *k.rule, k.eps, k.lambda, k.z, d), d, p.unit);
            return;
        case CellWay::straight:
            s.constant += c.count * (log_half_delta + ln2);
            s.dens.add(c.count, k.z, k.lambda, p.log_R, p.stirling);
            s.density_cells += c.count;
            s.sum.add(c.count, exponential_profile(p.R, k.eps, k.z, k.lambda, d), d);
            return;
        case CellWay::tails: {
            const double lo = c.m - data.delta / 2, hi = c.m + data.delta / 2;
            const double* of_zero = c.m == 0 ? &log_half_delta : nullptr;
            s.sum.add(c.count, wide_cell(p, lo, hi, of_zero, d) - ln2, d, p.unit);
            return;
        }
    }
}

// A censored sample with inner edge t.m: Q(a, z_e)/2 beyond 0, (1 + P(a, z_|e|))/2
// where the edge lies beyond 0, 1/2 at 0 (no information).
void add_tail(const Distinct& t, const Evaluation& p, Sums& s) {
    Grad d{{0, 0}, {0, 0, 0}};
    if (p.shapeless) {
        s.sum.L -= t.count * ln2;
    } else if (t.m > 0) {
        const Term q = tail_term(p, 1, t.log_m, true);
        s.sum.add(t.count, q.f - ln2, q.d, p.unit);
    } else if (t.m < 0) {
        const Term terms[2] = {one, tail_term(p, 1, t.log_m, false)};
        const double l = log_sum(terms, 2, d);
        s.sum.add(t.count, l - ln2, d, p.unit);
    } else {
        s.sum.add(t.count, -ln2, d);
    }
}

}  // namespace

Derivatives log_likelihood(const DataSet& data, double R, double w, bool derivatives,
                           double log_beta) {
    if (data.check.check) data.check();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double a = 1 / R;
    const double log_R = std::log(R);
    const bool stirling = !(a <= huge_a);
    // 1/R beyond the doubles: every density and cell probability is below the smallest
    // double's logarithm (beta R < 1/e), every tail 1/2; no derivatives.
    const bool shapeless = !(a < HUGE_VAL);
    const Evaluation p{R,
                       w,
                       shapeless ? GammaValues{a, nan, nan, nan, nan, nan} : gamma_values(a),
                       derivatives,
                       data.unit,
                       log_R,
                       stirling,
                       shapeless};

    Sums s;
    s.dens.n = data.zeros;
    const ExactSums exact = exact_pass(
        data,
        [R, w](const Distinct& e, double& mu, double& z) {
            mu = R * e.log_m;
            z = std::exp(mu + w);
        },
        ExactSums{&p, s.dens, {0, 0, 0}});
    s.dens = exact.dens;
    for (int i = 0; i < 3; ++i) s.exact_z[i] = exact.z[i];
    for (const Distinct& c : data.cells) add_cell(c, data, p, s);
    for (const Distinct& t : data.tails) add_tail(t, p, s);

    const double b = std::log(R) + a * w - ln2 - p.s.log_gamma;  // ln density at 0
    // The exact values' densities in the units of the values as given, where log_beta
    // is: their normalization from ln beta itself (the cells' stays in the data set's
    // units, where it and the width of the cell have no shift to cancel).
    const bool as_given = !std::isnan(log_beta);
    const double n = s.dens.n, n_exact = n - s.density_cells;
    const auto normalization = [&](bool given) {
        if (stirling) {
            const double first = given ? n_exact * (1 + (log_beta + log_R)) +
                                             s.density_cells * (1 + (w + log_R))
                                       : n * (1 + (w + log_R));
            return (first - s.dens.SRz) / R + n * (log_R / 2 - ln2 - half_ln_2pi);
        }
        const double b_exact = std::log(R) + a * log_beta - ln2 - p.s.log_gamma;
        return (given ? n_exact * b_exact + s.density_cells * b : n * b) - s.dens.Sz;
    };
    Derivatives out;
    out.nll = -(normalization(as_given) + s.constant + s.sum.L);
    out.nll_scaled = as_given ? -(normalization(false) + s.constant + s.sum.L) : out.nll;
    if (!derivatives || shapeless) {
        out.g[0] = out.g[1] = nan;
        out.H[0][0] = out.H[0][1] = out.H[1][0] = out.H[1][1] = out.H11_R_g1 = nan;
        out.exact_z[0] = out.exact_z[1] = out.exact_z[2] = nan;
        return out;
    }
    // b_u = 1 + a psi(a), b_uu = -a psi(a) - a^2 psi'(a); for small a (R beyond 2^20)
    // from psi(a + 1) = psi(a) + 1/a and psi'(a + 1) = psi'(a) - 1/a^2, which keep the
    // digits that the sums of 1 and -1 lose (and psi'(a) ~ 1/a^2 may overflow).
    const bool small_a = a < 0x1p-20;
    const Grad db{{small_a ? a * p.s.digamma1 : 1 + a * p.s.digamma, -1},
                  {small_a ? -a * p.s.digamma1 - a * a * p.s.trigamma1
                           : -a * p.s.digamma - squared_times(a, p.s.trigamma),
                   0, 0}};
    const Sum& sum = s.sum;
    const double Sz = s.dens.Sz, Szl = s.dens.Szl, Szll = s.dens.Szll;
    out.g[0] = -(n * db.g[0] - Szl + sum.g[0]);
    out.g[1] = -(n * db.g[1] + R * Sz + sum.g[1]);
    out.H[0][0] = -(n * db.h[0] - Szl - Szll + sum.h[0]);
    out.H[0][1] = out.H[1][0] = -(R * (Sz + Szl) + sum.h[1]);
    out.H[1][1] = -(squared_times(R, -Sz) + sum.h[2]);
    out.H11_R_g1 = R * (n - sum.g[1]) - sum.h[2];
    for (int i = 0; i < 3; ++i) out.exact_z[i] = s.exact_z[i];
    return out;
}

void count_kinds(const DataSet& data, Estimate& e) {
    const auto total = [&](const std::vector<Distinct>& list) {
        double c = 0;
        for (const Distinct& d : list) c += d.count;
        return std::ldexp(c, data.count_exponent);
    };
    e.zeros = std::ldexp(data.zeros, data.count_exponent);
    e.censored = total(data.tails);
    e.cells = total(data.cells);
}

}  // namespace kolvar_model
