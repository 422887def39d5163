// The Boost.Math special functions behind numerics/special.hpp, with one policy for
// all (see the header), and the pieces Boost 1.74 lacks or gets wrong in double: the
// incomplete gamma functions of the plain argument (a, z), by the regions and methods of
// numerics/gamma_regions.hpp (Boost's own choice of method is wrong for a >= 1000: its
// large-z series is taken near z = a and stops after 10^6 terms, relative errors 1e-10
// at a = 1e6, 1 from a = 1e12, 2 ms a call).
//
// ln P, ln Q: the logarithm of the value where it is a normal double (log1p of the
// complement where that is above 1/2); where it is not, the sum of
//   ln(z^a e^-z / Gamma(a))  (Boost's Lanczos form of it, written in logarithms) and
//   ln of the cofactor: the power series of P (z < a), the continued fraction of Q
//   (z > a), both Boost's, or for a >= large_a the asymptotic expansion.
// The cofactor f = P e^z z^-a Gamma(a) solves z f' + (a - z) f = 1, and -Q e^z z^-a
// Gamma(a) solves the same equation, so both tails share one expansion in powers of
// 1/u and z/u^2, u = a - z, good where y is large (terms fall like (2k-1)!! (2y)^-k).
//
// Other peak relative errors against the 256-bit mpmath table
// (tests/numerics/special_reference.*): inverses, round trip 3e-13 (p near 1e-300,
// a <= 1e3); ln Gamma 1.7e-16 (absolute where |ln Gamma| < 1), trigamma 2e-16, normal
// upper quantile 3e-16 (p down to 5e-324).
// Cost an element with z drawn from the gamma distribution, a = 1/R, R = 0.5 / 1.3 /
// 2 / 8: P 43 / 228 / 15 / 126 ns, Q 45 / 239 / 19 / 142 ns, the inverses 320 / 600 /
// 26 / 360 ns; for a >= 1000 about 300 ns (P, Q) and 0.4-2 us (inverses).

#include "numerics/special.hpp"

#include <array>
#include <cmath>
#include <limits>

#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/expint.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <boost/math/special_functions/log1p.hpp>
#include <boost/math/special_functions/trigamma.hpp>

#include "numerics/gamma_regions.hpp"

namespace kolvar_numerics {
namespace {

namespace bp = boost::math::policies;

using Policy =
    bp::policy<bp::promote_float<false>, bp::promote_double<false>,
               bp::domain_error<bp::ignore_error>, bp::pole_error<bp::ignore_error>,
               bp::overflow_error<bp::ignore_error>, bp::underflow_error<bp::ignore_error>,
               bp::evaluation_error<bp::ignore_error>, bp::rounding_error<bp::ignore_error>,
               bp::indeterminate_result_error<bp::ignore_error>>;

// The Lanczos approximation Boost uses for double under this policy.
using Lanczos = boost::math::lanczos::lanczos<double, Policy>::type;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double eps = std::numeric_limits<double>::epsilon();
constexpr double dbl_min = std::numeric_limits<double>::min();

using regions::large_a;
using regions::temme_y;
constexpr int max_terms = 64;  // bound on every series and fraction taken here

// ln(z^a e^-z / Gamma(a)) for a > 0, 0 < z < inf: Boost's regularised_gamma_prefix in
// logarithms.  With Gamma(a) = L(a) e^g (agh/e)^(a - 1/2), agh = a + g - 1/2, it is
// a ln(z/agh) + (a - z) + ln(sqrt(agh/e)/L(a)); from z = agh/2 up the first two terms
// are written a*log1pmx(d) + z(1/2 - g)/agh, d = (z - agh)/agh, which keeps their
// digits near z = agh and has no difference of large logarithms above.
double log_prefix(double a, double z) {
    if (a < 1) return a * std::log(z) - z - boost::math::lgamma(a, Policy());
    const double g = Lanczos::g();
    const double agh = a + g - 0.5;
    const double d = ((z - a) - g + 0.5) / agh;
    const double ratio = z / agh;  // ln(z/agh) from the ratio unless it underflows
    const double power = d > -0.5 ? a * boost::math::log1pmx(d, Policy()) + z * (0.5 - g) / agh
                         : ratio >= dbl_min ? a * std::log(ratio) + (a - z)
                                            : a * (std::log(z) - std::log(agh)) + (a - z);
    return power + 0.5 * (std::log(agh) - 1) - std::log(Lanczos::lanczos_sum_expG_scaled(a));
}

// The cofactor of P, P/prefix = sum_n z^n / (a (a+1) ... (a+n)), for z well below a + 1.
double lower_cofactor(double a, double z) {
    boost::math::detail::lower_incomplete_gamma_series<double> s(a, z);
    std::uintmax_t terms = max_terms;
    return boost::math::tools::sum_series(s, eps, terms, 0.0) / a;
}

// The cofactor of Q, Q/prefix by Legendre's continued fraction, for z well above a.
double upper_cofactor(double a, double z) {
    boost::math::detail::upper_incomplete_gamma_fract<double> f(a, z);
    std::uintmax_t terms = max_terms;
    return 1 / (z - a + 1 + boost::math::tools::continued_fraction_a(f, eps, terms));
}

// The asymptotic solution f of z f' + (a - z) f = 1: f = sum over k, j <= k of
// c[k][j] z^j / u^(k+j+1), u = a - z, c[0][0] = 1; the derivative of the (k, j) term
// feeds (k+1, j) with factor -j/u and (k+1, j+1) with factor -(k+j+1) z/u^2.
// P/prefix for z < a, -Q/prefix for z > a.
double asymptotic_cofactor(double a, double z) {
    const double u = a - z;
    const double t = z / u / u;
    std::array<double, max_terms + 1> row{};
    row[0] = 1 / u;
    double sum = row[0];
    for (int k = 0; k < max_terms; ++k) {
        for (int j = k; j >= 0; --j) {  // downwards: row[j] is read before it is rewritten
            row[j + 1] -= (k + j + 1) * row[j] * t;
            row[j] = -j * row[j] / u;
        }
        double row_sum = 0;
        for (int j = 0; j <= k + 1; ++j) row_sum += row[j];
        sum += row_sum;
        if (std::fabs(row_sum) <= eps * std::fabs(sum)) break;
    }
    return sum;
}

// ln of the smaller tail for a >= large_a: P where z < a, Q where z >= a.
double log_small_tail_large(double a, double z) {
    const double y = -a * boost::math::log1pmx((z - a) / a, Policy());
    if (y < temme_y)
        return std::log(boost::math::detail::igamma_temme_large(
            a, z, Policy(), static_cast<boost::integral_constant<int, 53> const*>(nullptr)));
    return log_prefix(a, z) + std::log(std::fabs(asymptotic_cofactor(a, z)));
}

// Q for a < tiny_a: a Gamma(a, z) / Gamma(a + 1) = a E1(z), to a relative a (ln z)^2
// (no division by Gamma(a) = 1/a, and no subnormal intermediate).
double upper_gamma_tiny_a(double a, double z) { return a * boost::math::expint(1, z, Policy()); }

// z with ln T(a, z) = log_t <= ln(1/2), T = P (lower) or Q, for a >= large_a and for
// T below the normal range (where Boost's inverse fails: 1e248 for P(100, z) = 5e-324,
// 2.5e-4 relative for Q(0.77, z) = 5e-324): Newton's
// method in w = ln z, d ln P/dw = prefix/P, d ln Q/dw = -prefix/Q, from Wilson and
// Hilferty's start ((z/a)^(1/3) nearly normal, mean 1 - 1/(9a), deviation 1/(3 sqrt a)).
double tail_inv(double a, double log_t, bool lower) {
    const double t = std::exp(log_t);
    // One-sided normal quantile of the tail; below the normal range its asymptotic form.
    const double x =
        t >= dbl_min
            ? normal_upper_quantile(2 * t)
            : std::sqrt(-2 * log_t - std::log(-4 * boost::math::constants::pi<double>() * log_t));
    const double c = 1 - 1 / (9 * a) + (lower ? -x : x) / (3 * std::sqrt(a));
    double z = a * std::pow(std::fmax(c, 0x1p-20), 3);
    // Below large_a the tail is subnormal: start from ln P ~ a ln z - ln Gamma(a + 1),
    // or from the largest of ln Q ~ (a - 1) ln z - z - ln Gamma(a), the normal
    // z ~ a + x sqrt(a) and 1 (for a near 5e-324, whose root is near E1^-1(1) = 0.22):
    // ln Q is concave in ln z, so Newton's steps from above the root descend to it,
    // and from below overshoot once.
    if (a < large_a)
        z = lower ? std::exp((log_t + log_gamma(a + 1)) / a)
                  : std::fmax(std::fmax(-log_t - log_gamma(a) + (a - 1) * std::log(-log_t),
                                        a + x * std::sqrt(a)),
                              1.0);
    for (int i = 0; i < max_terms; ++i) {
        const double log_tail = lower ? log_gamma_p(a, z) : log_gamma_q(a, z);
        const double slope = std::exp(log_prefix(a, z) - log_tail);
        const double step = (log_tail - log_t) / (lower ? slope : -slope);
        if (!std::isfinite(step)) break;
        z *= std::exp(-step);
        if (std::fabs(step) <= 2 * eps) break;
    }
    return z;
}

}  // namespace

double gamma_p(double a, double z) {
    if (!(a > 0) || !(z >= 0)) return nan;              // outside the domain, NaN in
    if (z == 0) return 0;                               // P(a, 0) = 0
    if (std::isinf(z)) return std::isinf(a) ? nan : 1;  // P(a, inf) = 1; inf/inf undefined
    if (std::isinf(a)) return 0;                        // the mass is at z = inf
    switch (method_of(a, z, Argument::plain)) {
        case Method::tiny_shape: return 1 - upper_gamma_tiny_a(a, z);  // Q tiny: P = 1 - Q
        case Method::exponential: return exponential_tail(z, false);
        case Method::normal: return erf_tail(std::sqrt(z), false);
        case Method::large_shape: {
            const double tail = std::exp(log_small_tail_large(a, z));
            return z < a ? tail : 1 - tail;
        }
        default: return boost::math::gamma_p(a, z, Policy());
    }
}

double gamma_q(double a, double z) {
    if (!(a > 0) || !(z >= 0)) return nan;
    if (z == 0) return 1;
    if (std::isinf(z)) return std::isinf(a) ? nan : 0;
    if (std::isinf(a)) return 1;
    switch (method_of(a, z, Argument::plain)) {
        case Method::tiny_shape: return upper_gamma_tiny_a(a, z);
        case Method::exponential: return exponential_tail(z, true);
        case Method::normal: return erf_tail(std::sqrt(z), true);
        case Method::large_shape: {
            const double tail = std::exp(log_small_tail_large(a, z));
            return z < a ? 1 - tail : tail;
        }
        default: return boost::math::gamma_q(a, z, Policy());
    }
}

double log_gamma_p(double a, double z) {
    if (!(a > 0) || !(z >= 0)) return nan;
    if (z == 0) return -inf;  // ln P(a, 0)
    if (std::isinf(z)) return std::isinf(a) ? nan : 0;
    if (std::isinf(a)) return -inf;
    if (method_of(a, z, Argument::plain) == Method::large_shape) {
        const double l = log_small_tail_large(a, z);
        return z < a ? l : std::log1p(-std::exp(l));
    }
    // ln(1 - Q) keeps the digits of Q where Q < 1/2: above the median, which is below a.
    if (z >= a) return std::log1p(-gamma_q(a, z));
    const double p = gamma_p(a, z);
    if (p > 0.5) return std::log1p(-gamma_q(a, z));
    if (p >= dbl_min) return std::log(p);
    // P below the normal range happens only for z far below a: the series is short.
    return log_prefix(a, z) + std::log(lower_cofactor(a, z));
}

double log_gamma_q(double a, double z) {
    if (!(a > 0) || !(z >= 0)) return nan;
    if (z == 0) return 0;  // ln Q(a, 0)
    if (std::isinf(z)) return std::isinf(a) ? nan : -inf;
    if (std::isinf(a)) return 0;
    const Method method = method_of(a, z, Argument::plain);
    if (method == Method::large_shape) {
        const double l = log_small_tail_large(a, z);
        return z < a ? std::log1p(-std::exp(l)) : l;
    }
    if (z < a) {
        const double p = gamma_p(a, z);
        if (p <= 0.5) return std::log1p(-p);
    }
    const double q = gamma_q(a, z);  // below 1/2 here
    if (q >= dbl_min) return std::log(q);
    // Q below the normal range: a < tiny_a with z < 2 (Q = a E1(z); from a = tiny_a up
    // Q(a, z) >= 4.9e-302 for z < 2), or z far above a, where the fraction is short.
    if (method == Method::tiny_shape && z < 2)
        return std::log(a) + std::log(boost::math::expint(1, z, Policy()));
    return log_prefix(a, z) + std::log(upper_cofactor(a, z));
}

double gamma_p_inv(double a, double p) {
    if (!(a > 0) || !(p >= 0 && p <= 1)) return nan;
    if (p == 0) return 0;
    if (p == 1) return inf;
    if (std::isinf(a)) return inf;  // every finite z has P(inf, z) = 0
    const Method method = method_of(a, p, Argument::plain);
    switch (method) {
        case Method::tiny_shape: return 0;  // P(a, z) >= 1 - 745 a rounds to 1 for every z > 0
        case Method::exponential: return exponential_tail_inv(p, false);
        case Method::normal: return std::pow(erf_tail_inv(p, false), 2);
        default: break;
    }
    if (method == Method::large_shape || p < dbl_min)  // 1 - p is exact from 1/2 up
        return p <= 0.5 ? tail_inv(a, std::log(p), true) : tail_inv(a, std::log1p(-p), false);
    return boost::math::gamma_p_inv(a, p, Policy());
}

double gamma_q_inv(double a, double q) {
    if (!(a > 0) || !(q >= 0 && q <= 1)) return nan;
    if (q == 0) return inf;
    if (q == 1) return 0;
    if (std::isinf(a)) return inf;
    const Method method = method_of(a, q, Argument::plain);
    switch (method) {
        case Method::tiny_shape: return q > 0.5 ? 0 : tail_inv(a, std::log(q), false);
        case Method::exponential: return exponential_tail_inv(q, true);
        case Method::normal: return std::pow(erf_tail_inv(q, true), 2);
        default: break;
    }
    if (method == Method::large_shape || q < dbl_min)
        return q <= 0.5 ? tail_inv(a, std::log(q), false) : tail_inv(a, std::log1p(-q), true);
    return boost::math::gamma_q_inv(a, q, Policy());
}

double exponential_tail(double z, bool upper) { return upper ? std::exp(-z) : -std::expm1(-z); }

double erf_tail(double u, bool upper) { return upper ? std::erfc(u) : std::erf(u); }

double exponential_tail_inv(double t, bool upper) { return upper ? -std::log(t) : -std::log1p(-t); }

double erf_tail_inv(double t, bool upper) {
    return upper ? boost::math::erfc_inv(t, Policy()) : boost::math::erf_inv(t, Policy());
}

// The next term of the series, z^2 (a/(a + 1) - a^2/(a + 1)^2 ...)/2, is below 2^-60
// relative for z <= 2^-30.
double log_gamma_p_small_z(double a, double z, double a_log_z, double log_gamma1) {
    return a_log_z - log_gamma1 + std::log1p(-a * z / (a + 1));
}

double log_gamma(double x) {
    if (!(x > 0)) return nan;
    return boost::math::lgamma(x, Policy());
}

double log_gamma_1p(double x) {
    if (!(x > -1)) return nan;
    // Gamma(1 + x) - 1 keeps the digits of x near 0; from 1/2 up 1 + x loses none that
    // matter, and Gamma(1 + x) overflows beyond 170.
    if (x < 0.5) return boost::math::log1p(boost::math::tgamma1pm1(x, Policy()), Policy());
    return boost::math::lgamma(1 + x, Policy());
}

double trigamma(double x) {
    if (!(x > 0)) return nan;
    return boost::math::trigamma(x, Policy());
}

double normal_upper_quantile(double p) {
    if (!(p > 0 && p <= 1)) return nan;
    return std::sqrt(2.0) * boost::math::erfc_inv(p, Policy());
}

}  // namespace kolvar_numerics
