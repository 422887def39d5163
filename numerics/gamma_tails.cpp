// Shape derivatives of ln P(a, z) and ln Q(a, z): see gamma_tails.hpp.

#include "numerics/gamma_tails.hpp"

#include <cfloat>
#include <cmath>

#include "numerics/constants.hpp"
#include "numerics/gamma_regions.hpp"
#include "numerics/psi.hpp"
#include "numerics/special.hpp"

namespace kolvar_numerics {
namespace {

// A value with its first two derivatives in a.
struct Jet {
    double v, d1, d2;
};

Jet operator*(const Jet& x, const Jet& y) {
    return {x.v * y.v, x.d1 * y.v + x.v * y.d1, x.d2 * y.v + 2 * x.d1 * y.d1 + x.v * y.d2};
}

Jet operator/(const Jet& x, const Jet& y) {
    const double v = x.v / y.v;
    const double d1 = (x.d1 - v * y.d1) / y.v;
    return {v, d1, (x.d2 - 2 * d1 * y.d1 - v * y.d2) / y.v};
}

Jet operator+(const Jet& x, const Jet& y) { return {x.v + y.v, x.d1 + y.d1, x.d2 + y.d2}; }

constexpr double tiny_change = 0x1p-54;  // relative change that ends a sum or a fraction
constexpr int most_terms = 20000;

// |change| small against |total| (or against 1 for a derivative that is near 0).
bool settled(const Jet& change, const Jet& total) {
    return std::fabs(change.v) <= tiny_change * std::fabs(total.v) &&
           std::fabs(change.d1) <= tiny_change * (std::fabs(total.d1) + std::fabs(total.v)) &&
           std::fabs(change.d2) <= tiny_change * (std::fabs(total.d2) + std::fabs(total.v));
}

// ln P with its shape derivatives, and the z-derivative factors, from the series
// (z < a + 1): z gamma_a(z) / P = a / S exactly.
TailInA log_p_series_in_a(const GammaValues& s, double z, double lambda) {
    const double a = s.a;
    Jet term{1, 0, 0};
    Jet sum = term;
    for (int n = 1; n <= most_terms; ++n) {
        const double an = a + n;
        const double q = z / an;  // the factor z / (a + n) and its derivatives in a
        term = term * Jet{q, -q / an, 2 * q / (an * an)};
        sum = sum + term;
        if (an > z && settled(term, sum)) break;
        if (!std::isfinite(sum.v)) break;
    }
    const double r1 = sum.d1 / sum.v;
    const double g = a / sum.v;
    return {a * lambda - z - (s.log_gamma + std::log(a)) + std::log(sum.v),
            lambda - s.digamma1 + r1,
            -s.trigamma1 + sum.d2 / sum.v - r1 * r1,
            g,
            a - z - g,
            1 / a - r1};
}

// ln Q with its shape derivatives from Legendre's continued fraction (z >= a + 1),
//   Q = z^a e^-z / Gamma(a) / T,   T = b0 + K,   K = a1 / (b1 + a2 / (b2 + ...)),
//   a_k = -k (k - a),  b_k = z + 2k + 1 - a,
// K by the modified Lentz method.  Then z gamma_a(z) / Q = T, and
// a - z + T = 1 + K: the z-derivatives keep their digits where z is large.
TailInA log_q_fraction_in_a(const GammaValues& s, double z, double lambda) {
    const double a = s.a;
    const Jet one{1, 0, 0};
    Jet b{z + 3 - a, -1, 0};
    Jet d = one / b;
    Jet c{1 / DBL_MIN, 0, 0};
    Jet h = d;  // 1 / (b1 + a2 / (b2 + ...))
    for (int i = 2; i <= most_terms; ++i) {
        const Jet an{-i * (i - a), static_cast<double>(i), 0};
        b.v += 2;
        d = one / (an * d + b);
        c = b + an / c;
        const Jet before = h;
        h = h * (d * c);
        const Jet change{h.v - before.v, h.d1 - before.d1, h.d2 - before.d2};
        if (settled(change, h) || !std::isfinite(h.v)) break;
    }
    const Jet K = Jet{a - 1, 1, 0} * h;
    const Jet T = Jet{z + 1 - a, -1, 0} + K;
    const double r1 = T.d1 / T.v;
    return {a * lambda - z - s.log_gamma - std::log(T.v),
            lambda - s.digamma - r1,
            -s.trigamma - T.d2 / T.v + r1 * r1,
            -T.v,
            1 + K.v,
            r1};
}

// phi(y) / Phi(-y), the normal density over its upper tail (the inverse Mills
// ratio), from erfc while that is a double, then its asymptotic series.
double inverse_mills(double y) {
    if (y < -38) return 0;
    if (y > 37) {
        const double u = 1 / (y * y);
        return y + (1 - u * (2 - 10 * u)) / y;
    }
    using kolvar_numerics::inv_sqrt2;
    constexpr double sqrt_2pi = 0x1.40d931ff62705p+1;  // sqrt(2 pi)
    return std::exp(-y * y / 2) / sqrt_2pi / (std::erfc(y * inv_sqrt2) / 2);
}

// The derivatives of ln Q (upper) or ln P at fixed z as those of ln Phi(-y) or
// ln Phi(y), y = (z - a)/sqrt(a), for a beyond normal_a near z = a, where the series and
// the fraction would need far more than most_terms terms (farther from a they converge
// within most_terms):
//   y_a = -(z + a) / (2 a^1.5),  y_aa = (3 z + a) / (4 a^2.5),  y_lambda = z / sqrt(a),
//   y_lambda lambda = y_lambda,  y_a lambda = -z / (2 a^1.5);
// with D1, D2 the derivatives of ln Phi(-+y) in y, D2/D1 = r - y (upper, r the
// inverse Mills ratio at y) or -(s + y) (lower, s at -y).
TailInA normal_limit_in_a(double a, double z, double lambda, bool upper, double f) {
    const double root = std::sqrt(a);
    const double y = root * std::expm1(lambda - std::log(a));
    const double ya = -(z / a + 1) / (2 * root), yaa = (3 * z / a + 1) / (4 * a * root);
    const double yl = std::exp(lambda - std::log(a) / 2);
    const double r = upper ? inverse_mills(y) : inverse_mills(-y);
    const double D1 = upper ? -r : r;
    const double ratio = upper ? r - y : -(r + y);  // D2 / D1
    const double D2 = D1 * ratio;
    return {f, D1 * ya, D2 * ya * ya + D1 * yaa, D1 * yl, 1 + yl * ratio, ratio * ya - 1 / (2 * a)};
}

}  // namespace

GammaValues gamma_values(double a) {
    const double a1 = a + 1;
    return {a,
            kolvar_numerics::log_gamma(a),
            kolvar_numerics::psi(&a),
            kolvar_numerics::trigamma(a),
            kolvar_numerics::psi(&a1),
            kolvar_numerics::trigamma(a1)};
}

double log_tail(const GammaValues& s, double z, double lambda, bool upper) {
    const double a = s.a;
    if (method_of(a, z, Argument::logarithm) == Method::small_z) {
        // ln Gamma(1 + a) itself: ln Gamma(a) + ln a cancels to -0.58 a for small a
        const double log_p = log_gamma_p_small_z(a, z, a * lambda, log_gamma_1p(a));
        if (!upper) return log_p;
        // ln Q = ln(1 - P): from Q = -expm1(ln P) where P > 1/2 (small a), else log1p(-P)
        return log_p > -ln2 ? std::log(-std::expm1(log_p)) : std::log1p(-std::exp(log_p));
    }
    return upper ? log_gamma_q(a, z) : log_gamma_p(a, z);
}

TailInA tail_in_a(const GammaValues& s, double z, double lambda, bool upper, double f) {
    const double a = s.a;
    const ShapeMethod method = shape_method_of(a, z, lambda);
    if (method == ShapeMethod::normal_limit) return normal_limit_in_a(a, z, lambda, upper, f);
    const bool series = method == ShapeMethod::series;
    const TailInA e = series ? log_p_series_in_a(s, z, lambda) : log_q_fraction_in_a(s, z, lambda);
    if (series != upper) return {f, e.f_a, e.f_aa, e.f_z, e.f_zz_factor, e.f_az_factor};
    // The other function: with F + G = 1, G' = -F' and G'' = -F'', so
    // (ln G)' = -(F/G) (ln F)' and (ln G)'' = -(F/G) ((ln F)'' + (ln F)'^2) - (ln G)'^2;
    // G is the larger of the two here, so its z-derivative keeps its digits as it is.
    const double ratio = std::exp(e.f - f);
    const double g_a = -ratio * e.f_a;
    const double g_z = (upper ? -1 : 1) * std::exp(a * lambda - z - s.log_gamma - f);
    return {f,   g_a,         -ratio * (e.f_aa + e.f_a * e.f_a) - g_a * g_a,
            g_z, a - z - g_z, lambda - s.digamma - g_a};
}

}  // namespace kolvar_numerics
