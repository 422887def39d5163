// Brent's root finder on the test set of Alefeld, Potra and Shi ("Algorithm 748:
// enclosing zeros of continuous functions", ACM TOMS 21 (1995), the 15 problem
// families with their published parameters and intervals, 154 instances), and on a
// few hard cases, at the absolute tolerances 0, 1e-12, 1e-8 and 1e-4.
//
// Every search is run through the plain function-pointer form; the function reads
// the problem in hand from a file-level variable and logs each evaluation.  From that
// log alone each result is certified: it lies in its starting interval, and either
// f(result) = 0 or some evaluated point y of the opposite strict sign lies so close
// that |y - result|/2 <= 2^-51*|result| + tol/2 -- the stopping rule of the search,
// shown on the function itself rather than on the routine's state.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

#include "numerics/zeroin.hpp"

namespace {

using kolvar_numerics::zeroin;
using kolvar_numerics::zeroin_max_passes;

constexpr double nan_ = std::numeric_limits<double>::quiet_NaN();
constexpr double pi = 3.141592653589793;
constexpr double tolerances[] = {0.0, 1e-12, 1e-8, 1e-4};

// One problem: a function of x with a parameter n (and a second one p where the
// family has two), on the starting interval [lo, hi].
struct Problem {
    int family;
    double n, p;
    double lo, hi;
};

// The 15 families as published; f(x) for family k.
double aps(const Problem& pr, double x) {
    const double n = pr.n;
    switch (pr.family) {
        case 1: return std::sin(x) - x / 2;
        case 2: {  // poles at i^2; the zero between two of them is nearly a triple one
            double s = 0;
            for (int i = 1; i <= 20; ++i) {
                const double d = x - i * i;
                s += (2.0 * i - 5) * (2.0 * i - 5) / (d * d * d);
            }
            return -2 * s;
        }
        case 3:  // a*x*exp(b*x): zero at 0, steep on one side
            return n * x * std::exp(pr.p * x);
        case 4: return std::pow(x, n) - pr.p;
        case 5: return std::sin(x) - 0.5;
        case 6: return 2 * x * std::exp(-n) - 2 * std::exp(-n * x) + 1;
        case 7: return (1 + (1 - n) * (1 - n)) * x - (1 - n * x) * (1 - n * x);
        case 8: return x * x - std::pow(1 - x, n);
        case 9: {
            const double u = 1 - n, v = 1 - n * x;
            return (1 + u * u * u * u) * x - v * v * v * v;
        }
        case 10: return std::exp(-n * x) * (x - 1) + std::pow(x, n);
        case 11:  // zero at 1/n, pole at 0 outside the interval
            return (n * x - 1) / ((n - 1) * x);
        case 12: return std::pow(x, 1 / n) - std::pow(n, 1 / n);
        case 13:  // every derivative vanishes at the zero 0; exactly 0 near it in doubles
            return x == 0 ? 0.0 : x * std::exp(-1 / (x * x));
        case 14:  // constant -n/20 on the long negative part of the interval
            return x >= 0 ? n / 20 * (x / 1.5 + std::sin(x) - 1) : -n / 20;
        case 15: {  // constant on both sides of a short steep piece
            if (x < 0) return -0.859;
            if (x > 2e-3 / (1 + n)) return std::exp(1.0) - 1.859;
            return std::exp((n + 1) * x / 2 * 1000) - 1.859;
        }
    }
    return nan_;
}

std::vector<Problem> aps_set() {
    std::vector<Problem> s;
    s.push_back({1, 0, 0, pi / 2, pi});
    for (int n = 1; n <= 10; ++n) s.push_back({2, 0, 0, n * n + 1e-9, (n + 1) * (n + 1) - 1e-9});
    for (const auto& ab : {std::pair{-40.0, -1.0}, {-100.0, -2.0}, {-200.0, -3.0}})
        s.push_back({3, ab.first, ab.second, -9, 31});
    for (int n = 4; n <= 12; n += 2) s.push_back({4, double(n), 0.2, 0, 5});
    for (int n = 4; n <= 12; n += 2) s.push_back({4, double(n), 1, 0, 5});
    for (int n = 8; n <= 14; n += 2) s.push_back({4, double(n), 1, -0.95, 4.05});
    s.push_back({5, 0, 0, 0, 1.5});
    for (const int n : {1, 2, 3, 4, 5, 20, 40, 60, 80, 100}) s.push_back({6, double(n), 0, 0, 1});
    for (const int n : {5, 10, 20}) s.push_back({7, double(n), 0, 0, 1});
    for (const int n : {2, 5, 10, 15, 20}) s.push_back({8, double(n), 0, 0, 1});
    for (const int n : {1, 2, 4, 5, 8, 15, 20}) s.push_back({9, double(n), 0, 0, 1});
    for (const int n : {1, 5, 10, 15, 20}) s.push_back({10, double(n), 0, 0, 1});
    for (const int n : {2, 5, 15, 20}) s.push_back({11, double(n), 0, 0.01, 1});
    for (int n = 2; n <= 6; ++n) s.push_back({12, double(n), 0, 1, 100});
    for (int n = 7; n <= 33; n += 2) s.push_back({12, double(n), 0, 1, 100});
    s.push_back({13, 0, 0, -1, 4});
    for (int n = 1; n <= 40; ++n) s.push_back({14, double(n), 0, -1e4, pi / 2});
    for (int n = 20; n <= 40; ++n) s.push_back({15, double(n), 0, -1e4, 1e-4});
    for (int n = 100; n <= 1000; n += 100) s.push_back({15, double(n), 0, -1e4, 1e-4});
    return s;
}

// The function the plain form calls: the function in hand, every evaluation logged.
struct Point {
    double x, fx;
};
std::function<double(double)> current;
std::vector<Point> evaluations;

double logged(double x) {
    const double fx = current(x);
    evaluations.push_back({x, fx});
    return fx;
}

struct Outcome {
    double root;
    double froot;  // f at the result, as logged (NaN if the result was never evaluated)
    int evals;
    bool certified;  // f(root) = 0, or an evaluated sign change within the stopping width
};

Outcome solve(std::function<double(double)> f, double lo, double hi, double tol) {
    current = std::move(f);
    evaluations.clear();
    const double r = zeroin(lo, hi, logged, tol);
    Outcome o{r, nan_, static_cast<int>(evaluations.size()), false};
    for (const Point& e : evaluations)
        if (e.x == r) o.froot = e.fx;
    const double tol_act = 0x1p-51 * std::fabs(r) + tol / 2;
    if (o.froot == 0) o.certified = true;
    for (const Point& e : evaluations)
        if (((e.fx > 0 && o.froot < 0) || (e.fx < 0 && o.froot > 0)) &&
            std::fabs((e.x - r) / 2) <= tol_act)
            o.certified = true;
    return o;
}

bool inside(double lo, double hi, double r) {
    return r >= std::fmin(lo, hi) && r <= std::fmax(lo, hi);
}

// The whole set at each tolerance.  Measured on x86-64 Linux (GCC 12, glibc):
//   tol      evaluations in all   largest (problem)
//   0        2997                 41 (family 15, n = 1000)
//   1e-12    2957                 40 (family 15, n = 900)
//   1e-8     2873                 38 (family 15, n = 800)
//   1e-4     2553                 29 (family 15, n = 20)
// The textbook method needs about 3000 evaluations in all on this set near full
// precision, and these passes are the textbook ones wherever f yields numbers.  The
// bound at tolerance 0 is the measured total plus 5% (a little room for another
// libm's last bits): a change that slows the search on these functions fails.
constexpr long total_bound_at_0 = 3147;

TEST(ZeroinTestSet, AlefeldPotraShiProblemsMeetTheStoppingRule) {
    const std::vector<Problem> set = aps_set();
    ASSERT_EQ(set.size(), 154u);
    long total_at_0 = 0;
    for (const double tol : tolerances) {
        long total = 0;
        int largest = 0;
        const Problem* hardest = nullptr;
        for (const Problem& pr : set) {
            const Outcome o = solve([&pr](double x) { return aps(pr, x); }, pr.lo, pr.hi, tol);
            char label[96];
            std::snprintf(label, sizeof label, "family %d, n = %g, p = %g, tol %g", pr.family, pr.n,
                          pr.p, tol);
            EXPECT_TRUE(inside(pr.lo, pr.hi, o.root)) << label << ": result " << o.root;
            EXPECT_TRUE(o.certified)
                << label << ": result " << std::hexfloat << o.root << ", f = " << o.froot;
            EXPECT_LE(o.evals, 2 + zeroin_max_passes) << label;
            total += o.evals;
            if (o.evals > largest) {
                largest = o.evals;
                hardest = &pr;
            }
        }
        std::printf("APS set, tol %-6g: %ld evaluations in all, largest %d (family %d, n = %g)\n",
                    tol, total, largest, hardest->family, hardest->n);
        if (tol == 0) total_at_0 = total;
    }
    EXPECT_LE(total_at_0, total_bound_at_0);
}

// Hard cases, at the same tolerances.  What is asserted depends on the case:
//   sign change  the result is certified as above, and f there is a number;
//   end          the end's value is exactly 0 (or the ends are equal): that end comes
//                back after the two evaluations of the ends;
//   no zero      the ends share a sign: the search still ends inside the interval
//                (at tolerance 0, x^2 + 1 on [-1, 2] walks b down to 0 through the
//                subnormals, some 1080 evaluations, and ends there).
enum class Expect { sign_change, end, no_zero };

TEST(ZeroinTestSet, HardCases) {
    struct Case {
        const char* name;
        std::function<double(double)> f;
        double lo, hi;
        Expect expect;
        double end;  // for Expect::end
    };
    const Case cases[] = {
        {"step at 0.7", [](double x) { return x < 0.7 ? -2.0 : 1.0; }, -1, 3, Expect::sign_change,
         0},
        {"pole at 0.3", [](double x) { return 1 / (x - 0.3); }, 0, 1, Expect::sign_change, 0},
        {"(x-1)^7", [](double x) { return std::pow(x - 1, 7); }, 0.5, 4, Expect::sign_change, 0},
        {"exact zero at the lower end", [](double x) { return x * x - 4; }, 2, 5, Expect::end, 2},
        {"exact zero at the upper end", [](double x) { return x * x - 4; }, -3, -2, Expect::end,
         -2},
        {"equal ends", [](double x) { return x - 1; }, 1.5, 1.5, Expect::end, 1.5},
        {"non-bracketing pair", [](double x) { return x * x + 1; }, -1, 2, Expect::no_zero, 0},
        {"NaN at the lower end (0), zero at 0.02",
         [](double x) { return x == 0 ? nan_ : std::log(x / 0.02); }, 0, 0.05, Expect::sign_change,
         0},
        {"NaN beyond 1 (upper end), zero at 0.75", [](double x) { return std::sqrt(1 - x) - 0.5; },
         0, 2, Expect::sign_change, 0},
        {"NaN below 0 (lower end), zero at 0.25", [](double x) { return std::sqrt(x) - 0.5; }, -1,
         1, Expect::sign_change, 0},
        // NaN over a stretch that holds the first bisection point as well as an end.
        {"NaN below 0.6 (lower end and midpoint), zero at 0.64",
         [](double x) { return std::sqrt(x - 0.6) - 0.2; }, 0, 1, Expect::sign_change, 0},
        {"NaN above 0.4 (upper end and midpoint), zero at 0.36",
         [](double x) { return 0.2 - std::sqrt(0.4 - x); }, 0, 1, Expect::sign_change, 0},
        {"NaN below 0 (lower end and midpoint), zero at 0.25",
         [](double x) { return std::sqrt(x) - 0.5; }, -3, 1, Expect::sign_change, 0},
    };
    for (const double tol : tolerances) {
        long total = 0;
        int largest = 0;
        for (const Case& c : cases) {
            const Outcome o = solve(c.f, c.lo, c.hi, tol);
            char label[96];
            std::snprintf(label, sizeof label, "%s, tol %g", c.name, tol);
            EXPECT_TRUE(inside(c.lo, c.hi, o.root)) << label << ": result " << o.root;
            EXPECT_LE(o.evals, 2 + zeroin_max_passes) << label;
            switch (c.expect) {
                case Expect::sign_change:
                    EXPECT_FALSE(std::isnan(o.froot)) << label << ": result " << o.root;
                    EXPECT_TRUE(o.certified)
                        << label << ": result " << std::hexfloat << o.root << ", f = " << o.froot;
                    break;
                case Expect::end:
                    EXPECT_EQ(o.root, c.end) << label;
                    EXPECT_EQ(o.evals, 2) << label;
                    break;
                case Expect::no_zero: break;
            }
            total += o.evals;
            if (o.evals > largest) largest = o.evals;
        }
        std::printf("hard cases, tol %-6g: %ld evaluations in all, largest %d\n", tol, total,
                    largest);
    }
}

}  // namespace
