// The fits with a location and with a fixed parameter and their comparison
// (model/located.hpp, model/fixed.hpp, model/compare.hpp) through the checked entry
// points: the location at fixed R = 1 and R = 2 against the median and the mean, beta
// at a fixed R against its closed form, the rules of the options, the chi-square tail
// of the likelihood-ratio test against erfc, and the off-centre warning.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/checks.hpp"

namespace km = kolvar_model;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Exact values x as a front end gives them.
struct Exact {
    explicit Exact(std::vector<double> v) : x(std::move(v)), dims{std::int64_t(x.size())} {}
    std::vector<double> x;
    std::int64_t dims[1];
    double delta = 0;
    km::Arguments arguments() const {
        km::Arguments a;
        a.obs.x = x.data();
        a.obs.n = x.size();
        a.obs.delta = delta;
        a.resolution_given = delta > 0;
        a.x_extents = {dims, 1};
        return a;
    }
};

km::FitOptions options(bool fit_loc, double loc = 0, double R = NaN, double beta = NaN) {
    km::FitOptions o;
    o.fit_loc = fit_loc;
    o.loc = loc;
    o.fixed.R = R;
    o.fixed.beta = beta;
    return o;
}

std::vector<double> laplace(std::size_t n, double shift, unsigned seed) {
    std::mt19937_64 g(seed);
    std::exponential_distribution<double> e(1.0);
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = shift + (i % 2 ? e(g) : -e(g));
    return x;
}

TEST(Located, AtFixedROneTheMedianAtFixedRTwoTheMean) {
    // For R = 1 the likelihood in mu is that of sum |x - mu|: its maximum is the median
    // (an odd count: the middle sample); for R = 2 that of sum (x - mu)^2: the mean.
    const Exact data(laplace(1001, 7.25, 1));
    std::vector<double> sorted = data.x;
    std::sort(sorted.begin(), sorted.end());
    const km::OptionsReport one = km::checked_fit_with(data.arguments(), 0.05, options(true, 0, 1));
    ASSERT_EQ(one.verdict.rule, km::Rule::ok);
    EXPECT_EQ(one.located.loc, sorted[500]);
    EXPECT_EQ(one.located.parameters, 2);
    const km::OptionsReport two = km::checked_fit_with(data.arguments(), 0.05, options(true, 0, 2));
    double mean = 0;
    for (const double v : data.x) mean += v;
    mean /= static_cast<double>(data.x.size());
    EXPECT_NEAR(two.located.loc, mean, 1e-12 * std::fabs(mean));
    // beta of R = 2 about the mean: n / (2 sum (x - mean)^2)
    double s = 0;
    for (const double v : data.x) s += (v - two.located.loc) * (v - two.located.loc);
    EXPECT_DOUBLE_EQ(two.located.estimate.beta, 1001 / (2 * s));
}

TEST(Fixed, BetaAtFixedRIsTheClosedForm) {
    const Exact data(laplace(777, 0, 2));
    for (const double R : {2.0, 0.7, 3.5}) {
        double s = 0;
        for (const double v : data.x) s += R == 2 ? v * v : std::pow(std::fabs(v), R);
        const km::OptionsReport r = km::checked_fit_with(data.arguments(), 0.05, options(false, 0, R));
        ASSERT_EQ(r.verdict.rule, km::Rule::ok);
        EXPECT_EQ(r.located.estimate.beta, 777 / (R * s)) << "R " << R;
        EXPECT_EQ(r.located.estimate.R, R);
        EXPECT_EQ(r.located.estimate.ci[0][0], R);
        EXPECT_EQ(r.located.estimate.ci[1][0], R);
        EXPECT_EQ(r.located.parameters, 1);
    }
}

TEST(Located, RulesOfTheOptions) {
    const Exact data({1.0, -2.0, 3.0});
    const struct {
        km::FitOptions o;
        km::Rule rule;
    } rows[] = {
        {options(false, inf), km::Rule::loc_value},
        {options(false, NaN), km::Rule::loc_value},
        {options(true, NaN), km::Rule::ok},  // a fitted location ignores the value
        {options(false, 0, -1), km::Rule::R_value},
        {options(false, 0, inf), km::Rule::R_value},
        {options(false, 0, NaN, 0), km::Rule::beta_value},
        {options(false, 0, 2, 1), km::Rule::ok},  // both fixed: the likelihood there
    };
    for (const auto& row : rows)
        EXPECT_EQ(km::checked_fit_with(data.arguments(), 0.05, row.o).verdict.rule, row.rule);
    // observations are judged first
    const Exact bad({1.0, NaN});
    EXPECT_EQ(km::checked_fit_with(bad.arguments(), 0.05, options(false, inf)).verdict.rule,
              km::Rule::x_not_finite);
    EXPECT_EQ(km::checked_test_R(data.arguments(), 0.05, options(false, 0, 2), 1).verdict.rule,
              km::Rule::R_test_fixed);
    EXPECT_EQ(km::checked_test_R(data.arguments(), 0.05, options(false), 0).verdict.rule,
              km::Rule::R_value);
    EXPECT_EQ(km::checked_likelihood_at(data.arguments(), 2, 1, NaN).verdict.rule,
              km::Rule::loc_value);
}

TEST(Compare, ChiSquareTailAndCriteria) {
    // P(chi-square_1 > s) = erfc(sqrt(s / 2))
    for (const double s : {0.0, 1e-8, 0.5, 3.841458820694124, 10.827566170662733, 200.0}) {
        const km::LikelihoodRatio lr = km::likelihood_ratio(s / 2, 0, 1);
        EXPECT_EQ(lr.statistic, s);
        EXPECT_NEAR(lr.p, std::erfc(std::sqrt(s / 2)), 1e-14 * std::erfc(std::sqrt(s / 2)));
    }
    EXPECT_EQ(km::likelihood_ratio(99, 100, 1).statistic, 0);  // rounding below the free fit
    const km::Criteria c = km::criteria(10, 3, 100);
    EXPECT_EQ(c.loglik, -10);
    EXPECT_EQ(c.aic, 26);
    EXPECT_EQ(c.bic, 3 * std::log(100.0) + 20);
}

TEST(Located, OffCentreWarningAndItsWords) {
    const Exact shifted(laplace(2000, 300, 3));
    const km::OptionsReport r = km::checked_fit_with(shifted.arguments(), 0.05, options(false));
    ASSERT_EQ(r.location_warning, km::Warning::off_centre);
    EXPECT_NEAR(r.located.centre, 300, 0.2);
    const std::string text = km::warning_text(r.location_warning, r.located);
    EXPECT_NE(text.find("not centred on 0"), std::string::npos) << text;
    EXPECT_NE(text.find("fit the location"), std::string::npos) << text;
    const km::OptionsReport centred = km::checked_fit_with(Exact(laplace(2000, 0, 3)).arguments(),
                                                           0.05, options(false));
    EXPECT_EQ(centred.location_warning, km::Warning::none);
    EXPECT_EQ(km::warning_of(km::FitStatus::interior), km::Warning::none);
    // located: the shift within 4 standard errors, and the fit of the unshifted data
    const km::OptionsReport l = km::checked_fit_with(shifted.arguments(), 0.05, options(true));
    EXPECT_LT(std::fabs(l.located.loc - 300), 4 * std::sqrt(l.located.loc_var));
    EXPECT_EQ(l.located.parameters, 3);
    EXPECT_EQ(l.location_warning, km::Warning::none);
    // the screen of many values (parts of 2^16) and the test on several threads: the
    // same warning and centre as on one
    const Exact many(laplace(200000, 0.05, 5));
    const km::OptionsReport one =
        km::checked_fit_with(many.arguments(), 0.05, options(false), {}, 1);
    EXPECT_EQ(one.location_warning, km::Warning::off_centre);
    for (const unsigned threads : {3u, 8u}) {
        const km::OptionsReport t =
            km::checked_fit_with(many.arguments(), 0.05, options(false), {}, threads);
        EXPECT_EQ(t.location_warning, one.location_warning) << threads << " threads";
        EXPECT_EQ(t.located.centre, one.located.centre) << threads << " threads";
    }
}

TEST(Located, CellsShiftWithTheLocation) {
    // data on the grid of step 1 about 0, and the same data shifted by 0.5 with the
    // location 0.5: the same cells, the same fit
    Exact centred(laplace(3000, 0, 4));
    for (double& v : centred.x) v = std::round(3 * v);
    Exact moved(centred.x);
    for (double& v : moved.x) v += 0.5;
    centred.delta = moved.delta = 1;
    const km::OptionsReport a = km::checked_fit_with(centred.arguments(), 0.05, options(false));
    const km::OptionsReport b = km::checked_fit_with(moved.arguments(), 0.05, options(false, 0.5));
    EXPECT_EQ(a.located.estimate.R, b.located.estimate.R);
    EXPECT_EQ(a.located.estimate.nll, b.located.estimate.nll);
}

}  // namespace
