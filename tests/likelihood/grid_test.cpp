// The grid check of observations with a resolution (model/grid.hpp), alone and in the
// checked fit.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "model/checks.hpp"
#include "model/grid.hpp"

namespace {

using kolvar_model::grid_check;
using kolvar_model::Observations;

std::vector<double> normals(std::size_t n, double scale) {
    std::mt19937_64 gen(7);
    std::normal_distribution<double> z(0, scale);
    std::vector<double> x(n);
    for (double& v : x) v = z(gen);
    return x;
}

double off(const std::vector<double>& x, double delta, const double* freq = nullptr) {
    Observations obs;
    obs.x = x.data();
    obs.freq = freq;
    obs.n = x.size();
    obs.delta = delta;
    return grid_check(obs).count;
}

TEST(GridCheck, DataOnTheGridPass) {
    // round(x/d)*d in doubles and in single precision, for steps that are doubles and
    // steps that are not (0.1, 1/3), against scales from a tenth of a step to 1e6 steps
    for (const double d : {1.0, 0.1, 0.3, 1.0 / 3, 0x1p-10, 1e-5, 7.0, 1e300}) {
        for (const double steps : {0.1, 3.0, 1e3, 1e6}) {
            std::vector<double> x = normals(2000, steps * d), xs = x;
            for (std::size_t i = 0; i < x.size(); ++i) {
                x[i] = std::round(x[i] / d) * d;
                xs[i] = static_cast<float>(x[i]);
            }
            EXPECT_EQ(off(x, d), 0) << d << " " << steps;
            if (d < 1e38) {
                EXPECT_EQ(off(xs, d), 0) << "single " << d << " " << steps;
            }
        }
    }
    // k / 10 by division, and 0
    std::vector<double> tenths;
    for (int k = -5000; k <= 5000; ++k) tenths.push_back(k / 10.0);
    EXPECT_EQ(off(tenths, 0.1), 0);
    // no resolution: nothing checked
    EXPECT_EQ(off(normals(10, 1), 0), 0);
}

TEST(GridCheck, DataOffTheGridWarn) {
    std::vector<double> odd, half, coefficients = normals(1000, 3);
    for (int k = -500; k < 500; ++k) {
        odd.push_back(2 * k + 1);
        half.push_back((k + 0.5) * 0.25);
    }
    EXPECT_EQ(off(odd, 2), 1000);                   // odd integers: step 1, not 2
    EXPECT_EQ(off(half, 0.25), 1000);               // (k + 1/2) delta: another grid
    EXPECT_GE(off(coefficients, 1), 998);           // on no grid at all
    EXPECT_EQ(off(std::vector<double>{0.3}, 1), 1);  // below one step
    // frequency 0 leaves a value out
    const std::vector<double> x = {1, 2, 2.5}, f = {1, 1, 0};
    EXPECT_EQ(off(x, 1, f.data()), 0);
}

TEST(GridCheck, TheCheckedFitReportsIt) {
    std::vector<double> odd;
    for (int k = -50; k < 50; ++k) odd.push_back(2 * k + 1);
    kolvar_model::Arguments a;
    a.obs.x = odd.data();
    a.obs.n = odd.size();
    const std::int64_t n = static_cast<std::int64_t>(odd.size());
    a.x_extents = {&n, 1};
    a.obs.delta = 2;
    a.resolution_given = true;
    kolvar_model::FitReport r = kolvar_model::checked_fit(a, 0.05);
    ASSERT_EQ(r.verdict.rule, kolvar_model::Rule::ok);
    EXPECT_EQ(r.off_grid.count, 100);
    EXPECT_EQ(r.off_grid.example, -99);
    EXPECT_EQ(kolvar_model::off_grid_text(r.off_grid).substr(0, 66),
              "100 observations are not whole multiples of the resolution 2 (the ");
    a.obs.delta = 1;
    r = kolvar_model::checked_fit(a, 0.05);
    EXPECT_EQ(r.off_grid.count, 0);
    a.resolution_given = false;
    a.obs.delta = 0;
    r = kolvar_model::checked_fit(a, 0.05);
    EXPECT_EQ(r.off_grid.count, 0);
}

}  // namespace
