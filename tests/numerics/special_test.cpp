// The special functions of numerics/special.hpp: IEEE edges and limits, then accuracy
// against a 256-bit mpmath reference (special_reference.py writes
// special_reference.inc).  The peak errors measured here are stated in special.cpp;
// each bound below is a little above its measured peak.

#include "numerics/special.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <utility>

namespace {

namespace kn = kolvar_numerics;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan_ = std::numeric_limits<double>::quiet_NaN();
constexpr double dbl_min = std::numeric_limits<double>::min();
constexpr double denorm_min = std::numeric_limits<double>::denorm_min();
constexpr double dbl_max = std::numeric_limits<double>::max();

std::string hex(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", v);
    return buf;
}

// Same value, NaN matching NaN.
bool same(double got, double expected) {
    return std::isnan(expected) ? std::isnan(got) : got == expected;
}

// Relative error of got against a reference; below the normal range in units of
// 2^-1022, so that a reference rounded to 0 or a subnormal counts as absolute.
double rel_error(double got, double ref) {
    if (std::isnan(got) || std::isnan(ref)) return std::isnan(got) && std::isnan(ref) ? 0 : inf;
    if (got == ref) return 0;
    return std::fabs(got - ref) / std::fmax(std::fabs(ref), dbl_min);
}

using Binary = double (*)(double, double);

struct Edge {
    const char* what;
    Binary f;
    double a, x, expected;
};

// Limits and IEEE answers, each exact.
const Edge edges[] = {
    {"P: NaN a", kn::gamma_p, nan_, 1, nan_},
    {"P: NaN z", kn::gamma_p, 1, nan_, nan_},
    {"P: a = 0", kn::gamma_p, 0, 1, nan_},
    {"P: a < 0", kn::gamma_p, -1, 1, nan_},
    {"P: z < 0", kn::gamma_p, 1, -1, nan_},
    {"P: z = 0", kn::gamma_p, 2, 0, 0},
    {"P: z = inf", kn::gamma_p, 2, inf, 1},
    {"P: a = inf", kn::gamma_p, inf, 1e308, 0},
    {"P: a = z = inf", kn::gamma_p, inf, inf, nan_},
    {"P: a = 5e-324, z = 1", kn::gamma_p, denorm_min, 1, 1},
    {"P: a = 1e300, z = 1", kn::gamma_p, 1e300, 1, 0},
    {"Q: z = 0", kn::gamma_q, 2, 0, 1},
    {"Q: z = inf", kn::gamma_q, 2, inf, 0},
    {"Q: a = inf", kn::gamma_q, inf, 1e308, 1},
    {"Q: a = z = inf", kn::gamma_q, inf, inf, nan_},
    {"Q: a = 1e300, z = 1e308", kn::gamma_q, 1e300, 1e308, 0},
    {"Q: a = 1, z = 1e308", kn::gamma_q, 1, dbl_max, 0},
    {"ln P: z = 0", kn::log_gamma_p, 2, 0, -inf},
    {"ln P: z = inf", kn::log_gamma_p, 2, inf, 0},
    {"ln P: a = inf", kn::log_gamma_p, inf, 1, -inf},
    {"ln P: NaN", kn::log_gamma_p, nan_, 1, nan_},
    {"ln P: z < 0", kn::log_gamma_p, 1, -0.5, nan_},
    {"ln Q: z = 0", kn::log_gamma_q, 2, 0, 0},
    {"ln Q: z = inf", kn::log_gamma_q, 2, inf, -inf},
    {"ln Q: a = inf", kn::log_gamma_q, inf, 1, 0},
    {"ln Q: NaN", kn::log_gamma_q, 1, nan_, nan_},
    {"P^-1: p = 0", kn::gamma_p_inv, 3, 0, 0},
    {"P^-1: p = 1", kn::gamma_p_inv, 3, 1, inf},
    {"P^-1: p > 1", kn::gamma_p_inv, 3, 1.5, nan_},
    {"P^-1: p < 0", kn::gamma_p_inv, 3, -0.1, nan_},
    {"P^-1: NaN p", kn::gamma_p_inv, 3, nan_, nan_},
    {"P^-1: a = 0", kn::gamma_p_inv, 0, 0.5, nan_},
    {"P^-1: a = inf", kn::gamma_p_inv, inf, 0.5, inf},
    {"Q^-1: q = 0", kn::gamma_q_inv, 3, 0, inf},
    {"Q^-1: q = 1", kn::gamma_q_inv, 3, 1, 0},
    {"Q^-1: q > 1", kn::gamma_q_inv, 3, 2, nan_},
    {"Q^-1: NaN a", kn::gamma_q_inv, nan_, 0.5, nan_},
    {"Q^-1: a = inf", kn::gamma_q_inv, inf, 0.5, inf},
    // P(a, z) = 1 - e^-z and Q(1/2, z) = erfc(sqrt z) in closed form.
    {"P^-1: a = 1", kn::gamma_p_inv, 1, 0.5, 0.6931471805599453},
};

double unary_at(double (*f)(double), double x) { return f(x); }

TEST(Special, EdgesAndLimits) {
    for (const Edge& e : edges) {
        const double got = e.f(e.a, e.x);
        EXPECT_TRUE(same(got, e.expected))
            << e.what << ": f(" << hex(e.a) << ", " << hex(e.x) << ") = " << hex(got)
            << ", expected " << hex(e.expected);
    }
    const struct {
        const char* what;
        double (*f)(double);
        double x, expected;
    } unary[] = {
        {"ln Gamma: 0", kn::log_gamma, 0, nan_},
        {"ln Gamma: -1", kn::log_gamma, -1, nan_},
        {"ln Gamma: 1", kn::log_gamma, 1, 0},
        {"ln Gamma: 2", kn::log_gamma, 2, 0},
        {"ln Gamma: inf", kn::log_gamma, inf, inf},
        {"ln Gamma: NaN", kn::log_gamma, nan_, nan_},
        {"trigamma: 0", kn::trigamma, 0, nan_},
        {"trigamma: inf", kn::trigamma, inf, 0},
        {"trigamma: NaN", kn::trigamma, nan_, nan_},
        {"quantile: 0", kn::normal_upper_quantile, 0, nan_},
        {"quantile: 1", kn::normal_upper_quantile, 1, 0},
        {"quantile: > 1", kn::normal_upper_quantile, 1.5, nan_},
        {"quantile: NaN", kn::normal_upper_quantile, nan_, nan_},
    };
    for (const auto& u : unary) {
        const double got = unary_at(u.f, u.x);
        EXPECT_TRUE(same(got, u.expected)) << u.what << ": f(" << hex(u.x) << ") = " << hex(got)
                                           << ", expected " << hex(u.expected);
    }
    // 1 - Q(1/2, z) against erf: P(1/2, z) = erf(sqrt z), Q(1, z) = e^-z.
    EXPECT_NEAR(kn::gamma_p(0.5, 2.25), std::erf(1.5), 2e-16);
    EXPECT_NEAR(kn::gamma_q(1, 3), std::exp(-3.0), 1e-17);
    EXPECT_DOUBLE_EQ(kn::log_gamma_q(1, 1e300), -1e300);  // ln Q(1, z) = -z
}

// Where the method changes (numerics/gamma_regions.hpp: a = 1e-300, a = 1000), the shape
// one ulp below the cut-off and at it give values no farther apart than the errors of the
// two methods (1.5e-13 from a = 1000 up) and what one ulp of a moves them.
TEST(Special, ContinuousWhereTheMethodChanges) {
    for (const double cut : {1e-300, 1000.0}) {
        const double below = std::nextafter(cut, 0.0);
        for (const double r : {1e-3, 0.5, 0.97, 1.0, 1.03, 2.0, 30.0}) {
            const double z = cut < 1 ? r : cut * r;
            for (const Binary f : {kn::gamma_p, kn::gamma_q, kn::log_gamma_p, kn::log_gamma_q}) {
                const double at = f(cut, z), under = f(below, z);
                EXPECT_LE(std::fabs(at - under), 3e-13 * std::fabs(at))
                    << "a = " << hex(cut) << ", z = " << hex(z) << ": " << hex(under) << " below, "
                    << hex(at) << " at the cut-off";
            }
        }
    }
}

struct TailPoint {
    const char* region;
    double a, z;
    double p, q;          // correctly rounded; 0 where below 2^-1022
    double log_p, log_q;  // correctly rounded
};

struct InversePoint {
    double a, p;
    double z_p, z_q;  // P(a, z_p) = p, Q(a, z_q) = p, correctly rounded
};

struct GammaPoint {
    double x, log_gamma, trigamma;
};

struct QuantilePoint {
    double p, z;
};

#include "special_reference.inc"

// Worst error per label against a bound per label, printed at the end of a test.
class Worst {
public:
    explicit Worst(std::map<std::string, double> bound) : bound_(std::move(bound)) {}
    // Records err under label and expects it within the label's bound.
    void check(const std::string& label, double err, const std::string& where) {
        double& w = worst_[label];
        w = std::fmax(w, err);
        EXPECT_LE(err, bound_.at(label)) << label << ": " << where;
    }
    void check_rel(const std::string& label, double got, double ref, const std::string& args) {
        check(label, rel_error(got, ref), args + " = " + hex(got) + ", reference " + hex(ref));
    }
    // As check_rel; a reference of 0 stands for a value below 2^-1022 (whose
    // logarithm is checked instead), which got must be too.
    void check_tail(const std::string& label, double got, double ref, const std::string& args) {
        if (ref == 0 && got >= 0 && got < dbl_min) got = 0;
        check_rel(label, got, ref, args);
    }
    ~Worst() {
        for (const auto& [label, err] : worst_)
            std::printf("%-30s max error %.2g (bound %.2g)\n", label.c_str(), err,
                        bound_.at(label));
    }

private:
    std::map<std::string, double> bound_, worst_;
};

std::string args(double a, double x) { return "(" + hex(a) + ", " + hex(x) + ")"; }

TEST(Special, IncompleteGammaAccuracy) {
    // Relative error bounds per region and function, a little above the measured peaks.
    // A small tail e^-y (...) carries the conditioning of e^-y: y * 2^-53, 8e-14 near
    // 1e-300; the logarithm of the larger tail, ln(1 - t) ~ -t, inherits the relative
    // error of the small tail t.
    Worst worst({
        {"a in [1e-3, 1e3) P", 8e-14},    {"a in [1e-3, 1e3) Q", 8e-14},
        {"a in [1e-3, 1e3) ln P", 8e-14}, {"a in [1e-3, 1e3) ln Q", 8e-14},
        {"P < 2^-1022 P", 1e-15},         {"P < 2^-1022 Q", 1e-15},
        {"P < 2^-1022 ln P", 1e-15},      {"P < 2^-1022 ln Q", 1e-15},
        {"Q < 2^-1022 P", 1e-15},         {"Q < 2^-1022 Q", 1e-15},
        {"Q < 2^-1022 ln P", 1e-15},      {"Q < 2^-1022 ln Q", 1e-15},
        {"a < 1e-30 P", 1e-15},           {"a < 1e-30 Q", 1e-15},
        {"a < 1e-30 ln P", 1e-15},        {"a < 1e-30 ln Q", 1e-15},
        {"a in [1e3, 1e20] P", 3e-13},    {"a in [1e3, 1e20] Q", 3e-13},
        {"a in [1e3, 1e20] ln P", 3e-13}, {"a in [1e3, 1e20] ln Q", 3e-13},
    });
    for (const TailPoint& t : tail_points) {
        const std::string region = t.region, at = args(t.a, t.z);
        worst.check_tail(region + " P", kn::gamma_p(t.a, t.z), t.p, at);
        worst.check_tail(region + " Q", kn::gamma_q(t.a, t.z), t.q, at);
        worst.check_rel(region + " ln P", kn::log_gamma_p(t.a, t.z), t.log_p, at);
        worst.check_rel(region + " ln Q", kn::log_gamma_q(t.a, t.z), t.log_q, at);
    }
}

TEST(Special, InverseAccuracy) {
    // The relative error in z carries the condition 1 / |d ln P / d ln z|, which is
    // 1/a for P at small z: a < 0.01 has its own bound.  The round trip carries
    // |d ln P / d ln z| ~ 700 times the rounding of z, for p near 1e-300.
    Worst worst({
        {"P^-1 z (a >= 0.01)", 1e-13},
        {"Q^-1 z (a >= 0.01)", 1e-13},
        {"P^-1 z (a < 0.01)", 1e-12},
        {"Q^-1 z (a < 0.01)", 1e-12},
        {"P^-1 round trip (a <= 1e3)", 5e-13},
        {"Q^-1 round trip (a <= 1e3)", 5e-13},
    });
    for (const InversePoint& t : inverse_points) {
        const std::string at = args(t.a, t.p), range = t.a < 0.01 ? " (a < 0.01)" : " (a >= 0.01)";
        const double zp = kn::gamma_p_inv(t.a, t.p), zq = kn::gamma_q_inv(t.a, t.p);
        worst.check_rel("P^-1 z" + range, zp, t.z_p, at);
        worst.check_rel("Q^-1 z" + range, zq, t.z_q, at);
        // The round trip, where neither z nor p is near the end of the double range.
        if (t.a <= 1e3 && t.p >= 1e-300 && t.z_p >= dbl_min && t.z_q >= dbl_min) {
            worst.check_rel("P^-1 round trip (a <= 1e3)", kn::gamma_p(t.a, zp), t.p, at);
            worst.check_rel("Q^-1 round trip (a <= 1e3)", kn::gamma_q(t.a, zq), t.p, at);
        }
    }
}

TEST(Special, GammaTrigammaQuantileAccuracy) {
    Worst worst({
        {"ln Gamma (abs. where |.| < 1)", 1e-15},
        {"trigamma", 1e-15},
        {"normal upper quantile", 1e-15},
    });
    for (const GammaPoint& g : gamma_points) {
        const double lg = kn::log_gamma(g.x);
        worst.check("ln Gamma (abs. where |.| < 1)",
                    lg == g.log_gamma
                        ? 0
                        : std::fabs(lg - g.log_gamma) / std::fmax(std::fabs(g.log_gamma), 1),
                    "ln Gamma(" + hex(g.x) + ") = " + hex(lg) + ", reference " + hex(g.log_gamma));
        worst.check_rel("trigamma", kn::trigamma(g.x), g.trigamma, hex(g.x));
    }
    for (const QuantilePoint& q : quantile_points)
        worst.check_rel("normal upper quantile", kn::normal_upper_quantile(q.p), q.z, hex(q.p));
}

}  // namespace
