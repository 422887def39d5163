// Brent's root finder: evaluation counts and exits, the bracketing guarantee, NaN
// values of f, and tolerances whose working value is not positive.

#include "numerics/zeroin.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using kolvar_numerics::zeroin;
using kolvar_numerics::zeroin_known;
using kolvar_numerics::zeroin_max_passes;

constexpr double nan_ = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double eps52 = 0x1p-52;

// Records every point at which f is evaluated.  A search evaluates f at its two ends
// and once per pass, for at most zeroin_max_passes passes; one evaluation more throws,
// so that a search that would not end fails its test instead of hanging it.
struct Recorder {
    std::function<double(double)> f;
    std::vector<double> points;
    double operator()(double x) {
        if (points.size() == 2 + zeroin_max_passes)
            throw std::runtime_error("more evaluations than the pass bound allows");
        points.push_back(x);
        return f(x);
    }
};

// Runs the four-argument form: f evaluated at a0, then b0, then once per pass.
struct Search {
    double root;
    std::vector<double> points;
};
Search run(double a0, double b0, std::function<double(double)> f, double tol) {
    Recorder rec{std::move(f), {}};
    const double fa = rec(a0);
    const double fb = rec(b0);
    const double root = zeroin_known(a0, fa, b0, fb, std::ref(rec), tol).x;
    return {root, rec.points};
}

// The plain function-pointer form, for functions without context.
int plain_calls = 0;
double plain_linear(double x) {
    ++plain_calls;
    return 2 * x - 1;
}

TEST(Zeroin, PlainFormEvaluatesEndsThenOncePerPass) {
    plain_calls = 0;
    const double r = zeroin(0.0, 1.0, plain_linear, eps52);
    EXPECT_EQ(r, 0.5);  // |f(0)| = |f(1)|: the bisection midpoint is the zero
    EXPECT_EQ(plain_calls, 3);
}

// Exits after the two initial evaluations.
TEST(Zeroin, EarlyExits) {
    struct Case {
        const char* name;
        double a0, b0;
        std::function<double(double)> f;
        double tol;
        double expected;
    };
    const auto lin = [](double x) { return x - 0.25; };
    const Case cases[] = {
        {"f(b0) = 0 returns b0", 0.0, 0.25, lin, eps52, 0.25},
        {"f(a0) = 0 exchanges and returns a0", 0.25, 1.0, lin, eps52, 0.25},
        {"a0 = b0", 0.7, 0.7, lin, eps52, 0.7},
        {"|a0-b0| <= tol, |f(a0)| < |f(b0)|: a0", 0.3, 0.4, lin, 0.2, 0.3},
        {"|a0-b0| <= tol, |f(a0)| > |f(b0)|: b0", 0.4, 0.3, lin, 0.2, 0.3},
        {"|a0-b0| <= tol, equal magnitudes: b0", 0.0, 0.5, lin, 0.5, 0.5},
        {"step test is not strict: |c-b|/2 = tol_act", 1.0, 0.0, [](double x) { return x + 1; },
         1.0, 0.0},
        {"tol = +Inf ends at once", 0.0, 1.0, lin, inf, 0.0},
    };
    for (const Case& c : cases) {
        const Search r = run(c.a0, c.b0, c.f, c.tol);
        EXPECT_EQ(r.root, c.expected) << c.name;
        EXPECT_EQ(r.points.size(), 2u) << c.name;
    }
    // One ulp more than tol_act on the non-strict boundary takes another pass.
    EXPECT_GT(run(
                  std::nextafter(1.0, 2.0), 0.0, [](double x) { return x + 1; }, 1.0)
                  .points.size(),
              2u);
}

TEST(Zeroin, LinearFunctionFirstStepLandsOnTheZero) {
    for (const double zero : {0.1, 0.3, 0.77}) {
        const Search r = run(
            0.0, 1.0, [zero](double x) { return 3 * (x - zero); }, eps52);
        ASSERT_GE(r.points.size(), 3u);
        EXPECT_NEAR(r.points[2], zero, 4 * eps52) << "first pass, zero at " << zero;
        EXPECT_NEAR(r.root, zero, 4 * eps52);
    }
}

// What callers rely on: the result is an evaluated point inside the start interval,
// and a sign change lies within 2*tol_act of it (checked on functions with known zeros).
TEST(Zeroin, ConvergesToKnownZerosWithinTolerance) {
    struct Case {
        const char* name;
        double a0, b0;
        std::function<double(double)> f;
        double zero;
    };
    const Case cases[] = {
        {"x^2 - 2", 1, 2, [](double x) { return x * x - 2; }, std::sqrt(2.0)},
        {"cos x - x", 0, 1, [](double x) { return std::cos(x) - x; }, 0.7390851332151607},
        {"(x-1)^7", 0, 3, [](double x) { return std::pow(x - 1, 7); }, 1.0},
        {"x^20 - 1", 0.5, 1.5, [](double x) { return std::pow(x, 20) - 1; }, 1.0},
        {"exp(x) - 10, ends reversed", 5, 0, [](double x) { return std::exp(x) - 10; },
         std::log(10.0)},
        {"step at 1/3", 0, 1, [](double x) { return x < 1.0 / 3 ? -1.0 : 1.0; }, 1.0 / 3},
        {"pole at 0.5", 0, 1, [](double x) { return 1 / (x - 0.5); }, 0.5},
    };
    for (const double tol : {0.0, 1e-12, 1e-8, 1e-4}) {
        for (const Case& c : cases) {
            const Search r = run(c.a0, c.b0, c.f, tol);
            const double tol_act = 0x1p-51 * std::fabs(r.root) + tol / 2;
            EXPECT_LE(std::fabs(r.root - c.zero), 2 * tol_act + 4 * eps52 * std::fabs(c.zero))
                << c.name << " tol " << tol;
            EXPECT_GE(r.root, std::fmin(c.a0, c.b0)) << c.name;
            EXPECT_LE(r.root, std::fmax(c.a0, c.b0)) << c.name;
            EXPECT_NE(std::find(r.points.begin(), r.points.end(), r.root), r.points.end())
                << c.name << ": result is an evaluated point";
            EXPECT_LT(r.points.size(), 200u) << c.name << " tol " << tol;
        }
    }
}

TEST(Zeroin, NonBracketingPairEndsAtAPointThatIsNoZero) {
    const Search r = run(
        0, 1, [](double x) { return x * x + 1; }, eps52);
    EXPECT_GE(r.root, 0.0);
    EXPECT_LE(r.root, 1.0);
    EXPECT_GE(r.root * r.root + 1, 1.0);
    EXPECT_LT(r.points.size(), 200u);
}

// A NaN at the lower end 0 (as the estimator hands over when its objective is already
// positive at 0.05): the search must find the zero inside, not drift to the NaN end.
TEST(Zeroin, NaNAtAnEndDoesNotPullTheSearch) {
    struct Case {
        const char* name;
        double a0, b0;
        std::function<double(double)> f;
        double zero;
    };
    const auto nan_at_0 = [](double z) {
        return [z](double x) { return x == 0 ? nan_ : std::log(x / z); };
    };
    const Case cases[] = {
        {"NaN at a0 = 0, zero at 0.03", 0, 0.05, nan_at_0(0.03), 0.03},
        {"NaN at a0 = 0, zero at 0.001", 0, 0.05, nan_at_0(0.001), 0.001},
        {"NaN at a0 = 0, zero at 0.049", 0, 0.05, nan_at_0(0.049), 0.049},
        {"NaN at b0", 0, 1, [](double x) { return x >= 0.9 ? nan_ : x - 0.3; }, 0.3},
        {"NaN beyond 0.5, a0 NaN", 1, 0, [](double x) { return x > 0.5 ? nan_ : x - 0.2; }, 0.2},
    };
    for (const Case& c : cases) {
        const Search r = run(c.a0, c.b0, c.f, eps52);
        EXPECT_NEAR(r.root, c.zero, 1e-14) << c.name;
        EXPECT_FALSE(std::isnan(c.f(r.root))) << c.name;
        EXPECT_LT(r.points.size(), 200u) << c.name;
    }
}

// Searches with no number to go on end, at the point the stopping rule gives.
TEST(Zeroin, NaNEverywhereOrNaNAbscissaStillEnds) {
    // f NaN everywhere on [0, 1]: b never leaves b0 = 1, and each new (NaN) point
    // replaces the counterpoint c, halving |c - b| as bisection does: the k-th pass
    // evaluates 1 - 2^-k.  With tol_act = 2^-51 + 2^-53 the rule |c - b|/2 <= tol_act
    // first holds at |c - b| = 2^-50: 50 passes, as many as bisection needs.
    const Search all_nan = run(
        0, 1, [](double) { return nan_; }, eps52);
    EXPECT_EQ(all_nan.root, 1.0);
    ASSERT_EQ(all_nan.points.size(), 2u + 50u);
    for (int k = 1; k <= 50; ++k) EXPECT_EQ(all_nan.points[1 + k], 1 - std::ldexp(1.0, -k)) << k;

    // A NaN end: no pass gets anywhere, the pass bound ends the search, and the
    // result is the end that is a number.
    for (const auto& [a0, b0] : {std::pair{nan_, 1.0}, std::pair{1.0, nan_}}) {
        const Search nan_end = run(
            a0, b0, [](double x) { return x - 0.5; }, eps52);
        EXPECT_EQ(nan_end.root, 1.0) << "ends " << a0 << ", " << b0;
    }

    // Infinite ends: tol_act = 2^-51*|b| is infinite at b = +Inf, so the rule holds
    // before the first pass and b0 is returned (|f(a0)| = |f(b0)|: no exchange).
    const Search inf_end = run(
        -inf, inf, [](double x) { return x; }, eps52);
    EXPECT_EQ(inf_end.root, inf);
    EXPECT_EQ(inf_end.points.size(), 2u);
}

// A working tolerance that is not positive falls back to the relative part alone.
TEST(Zeroin, NonPositiveWorkingToleranceEnds) {
    const auto f = [](double x) { return std::exp(x) - 2; };
    const double zero = std::log(2.0);
    for (const double tol : {nan_, -inf, -1.0, -1e-300, -0x1p-40}) {
        const Search r = run(0, 1, f, tol);
        EXPECT_NEAR(r.root, zero, 4 * eps52) << "tol " << tol;
        EXPECT_LT(r.points.size(), 100u) << "tol " << tol;
    }
    // Near b = 0 with tol = 0 the working tolerance vanishes; the search still ends.
    const Search z = run(
        -1, 1, [](double x) { return x; }, 0.0);
    EXPECT_EQ(z.root, 0.0);
}

// Where f yields numbers and the tolerance is positive, every evaluated point is the
// one the classical passes give.  The reference below is a direct transcription of
// those passes, with no treatment of NaN and no pass bound.
// clang-format off
std::vector<double> classical_points(double a0, double b0, const std::function<double(double)>& f,
                                     double tol) {
    std::vector<double> pts{a0, b0};
    double a = a0, b = b0, fa = f(a0), fb = f(b0), c = a, fc = fa;
    for (;;) {
        const double prev_step = b - a;
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b; b = c; c = a; fa = fb; fb = fc; fc = fa;
        }
        const double tol_act = 0x1p-51 * std::fabs(b) + tol / 2;
        const double cb = c - b;
        double new_step = cb / 2;
        if (std::fabs(new_step) <= tol_act || fb == 0) return pts;
        if (std::fabs(prev_step) >= tol_act && std::fabs(fa) > std::fabs(fb)) {
            double p, q, t1, t2;
            if (a == c) {
                t1 = fb / fa; p = cb * t1; q = 1 - t1;
            } else {
                q = fa / fc; t1 = fb / fc; t2 = fb / fa;
                p = t2 * (cb * q * (q - t1) - (b - a) * (t1 - 1));
                q = (q - 1) * (t1 - 1) * (t2 - 1);
            }
            if (p > 0) q = -q; else p = -p;
            if (p < 0.75 * cb * q - std::fabs(tol_act * q) / 2 && p < std::fabs(prev_step * q / 2))
                new_step = p / q;
        }
        if (std::fabs(new_step) < tol_act) new_step = new_step > 0 ? tol_act : -tol_act;
        a = b; fa = fb; b = b + new_step; fb = f(b);
        pts.push_back(b);
        if ((fb > 0 && fc > 0) || (fb < 0 && fc < 0)) { c = a; fc = fa; }
    }
}
// clang-format on

TEST(Zeroin, NumericSearchesFollowTheClassicalPassesExactly) {
    const std::function<double(double)> fs[] = {
        [](double x) { return x * x * x - 2 * x - 5; },
        [](double x) { return std::sin(x) - 0.5; },
        [](double x) { return std::pow(x - 1, 7); },
        [](double x) { return std::exp(-x) - x * x; },
        [](double x) { return x * x + 1; },
    };
    for (const auto& f : fs)
        for (const double tol : {0.0, eps52, 1e-8, 1e-3})
            for (const auto& ends : {std::pair{0.0, 3.0}, std::pair{3.0, -1.0}}) {
                const Search r = run(ends.first, ends.second, f, tol);
                EXPECT_EQ(r.points, classical_points(ends.first, ends.second, f, tol));
            }
}

// A zero interpolation step is widened towards c.  Here |f(a0)| = 1e300 dwarfs
// |f(b0)| = 1e-300, so the first secant step fb/fa underflows to 0; a step to
// -tol_act would leave [1e-300, 1e300] and end near 0, far from the sign change at 1.
TEST(Zeroin, ZeroStepStaysInsideTheBracket) {
    const auto f = [](double x) { return x < 1 ? -x : x; };
    for (const double tol : {0.0, eps52, 1e-8}) {
        const Search r = run(1e300, 1e-300, f, tol);
        for (const double x : r.points) {
            EXPECT_GE(x, 1e-300) << "tol " << tol;
            EXPECT_LE(x, 1e300) << "tol " << tol;
        }
        EXPECT_NEAR(r.root, 1.0, 0x1p-50 + tol) << "tol " << tol;
    }
}

// Ends of opposite signs beyond half the largest double: c - b overflows, and the
// bisection must still land between them.
TEST(Zeroin, BracketWiderThanTheLargestDouble) {
    const auto f = [](double x) { return x - 1; };
    for (const auto& ends : {std::pair{-1.5e308, 1.7e308}, std::pair{1.7e308, -1.7e308}}) {
        const Search r = run(ends.first, ends.second, f, eps52);
        for (const double x : r.points) {
            EXPECT_GE(x, -1.7e308);
            EXPECT_LE(x, 1.7e308);
        }
        EXPECT_NEAR(r.root, 1.0, 1e-15);
    }
}

}  // namespace
