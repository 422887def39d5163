// Goodness of fit (model/goodness.hpp): the bootstrap p-values uniform under the model,
// small against other laws, and the same for a seed on any count of threads.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "estimator/threads.hpp"
#include "model/distribution.hpp"
#include "model/goodness.hpp"

namespace {

namespace km = kolvar_model;

// n draws of the law (R, beta) by its quantile, from the test's own generator.
std::vector<double> ggd_draws(std::size_t n, double R, double beta, std::uint64_t seed) {
    std::mt19937_64 g(seed);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<double> p(n), x(n);
    for (double& v : p) v = u(g);
    km::ggd_inv({p.data(), n}, {&R, 1}, {&beta, 1}, x.data(), n);
    return x;
}

std::vector<double> student3(std::size_t n, std::uint64_t seed) {
    std::mt19937_64 g(seed);
    std::student_t_distribution<double> t(3);
    std::vector<double> x(n);
    for (double& v : x) v = t(g);
    return x;
}

void quantize(std::vector<double>& x, double d) {
    for (double& v : x) v = std::nearbyint(v / d) * d;
}

struct Data {
    std::vector<double> x, marks;
    std::int64_t n;
    km::Arguments a;
    Data(std::vector<double> v, double delta, std::vector<double> m = {})
        : x(std::move(v)), marks(std::move(m)), n(static_cast<std::int64_t>(x.size())) {
        a.obs.x = x.data();
        a.obs.n = x.size();
        a.obs.censored = marks.empty() ? nullptr : marks.data();
        a.obs.delta = delta;
        a.resolution_given = delta > 0;
        a.x_extents = a.marks_extents = {&n, 1};
    }
};

km::GofReport test(const Data& d, km::GofStatistic s, std::size_t B, std::uint64_t seed,
                   unsigned threads = 1) {
    km::GofOptions o;
    o.statistic = s;
    o.resamples = B;
    o.seed = seed;
    o.threads = threads;
    return km::checked_gof(d.a, o);
}

// The share of p-values in each tenth of (0, 1].
std::array<double, 10> deciles(const std::vector<double>& p) {
    std::array<double, 10> share{};
    for (const double v : p) share[std::min(9, static_cast<int>(std::ceil(v * 10)) - 1)] += 1;
    for (double& s : share) s /= static_cast<double>(p.size());
    return share;
}

// 1000 data sets of the model, each tested with B = 99 (the sets on every core).
std::vector<double> null_pvalues(km::GofStatistic s, double delta) {
    std::vector<double> p(1000);
    kolvar_estimator::for_each_task(p.size(), kolvar_estimator::thread_count(), [&](std::size_t i) {
        std::vector<double> x = ggd_draws(delta > 0 ? 150 : 60, 1.3, 1.0, 1000 + i);
        if (delta > 0) quantize(x, delta);
        p[i] = test(Data(x, delta), s, 99, i).pvalue;
    });
    return p;
}

TEST(Goodness, PValuesUniformUnderTheModel) {
    for (const auto& [s, delta] : {std::pair{km::GofStatistic::ad, 0.0},
                                   std::pair{km::GofStatistic::ks, 0.0},
                                   std::pair{km::GofStatistic::chi2, 0.5}}) {
        const std::array<double, 10> share = deciles(null_pvalues(s, delta));
        for (int k = 0; k < 10; ++k)
            EXPECT_TRUE(share[k] >= 0.07 && share[k] <= 0.13)
                << km::gof_statistic_names[static_cast<int>(s)] << " decile " << k << ": "
                << share[k];
    }
}

TEST(Goodness, OtherLawsRejected) {
    // Student's t with 3 degrees of freedom.  Its best exponential-power fit (R near 0.95)
    // is close: at 3000 samples A^2 is about 4, near the 99th percentile of its null
    // law there, so the exact test takes 20000; on a grid of 0.25 the chi-square rejects
    // 3000 samples
    int exact = 0, cells = 0, asymptotic = 0;
    for (int i = 0; i < 5; ++i)
        exact += test(Data(student3(20000, 50 + i), 0), km::GofStatistic::ad, 199, i, 0).pvalue <
                 0.01;
    for (int i = 0; i < 10; ++i) {
        std::vector<double> x = student3(3000, 70 + i);
        quantize(x, 0.25);
        const km::GofReport c = test(Data(x, 0.25), km::GofStatistic::chi2, 199, i, 0);
        cells += c.pvalue < 0.01;
        asymptotic += c.chi2_pvalue < 0.01;
    }
    EXPECT_GE(exact, 4);
    EXPECT_GE(cells, 8);
    EXPECT_GE(asymptotic, 8);
}

TEST(Goodness, TheSameForASeedOnAnyThreads) {
    const Data d(ggd_draws(80, 0.8, 2.0, 9), 0);
    const km::GofReport one = test(d, km::GofStatistic::cvm, 64, 42, 1);
    for (const unsigned t : {2u, 5u, 0u}) {
        const km::GofReport r = test(d, km::GofStatistic::cvm, 64, 42, t);
        EXPECT_EQ(r.null, one.null) << t;
        EXPECT_EQ(r.pvalue, one.pvalue);
    }
    EXPECT_NE(test(d, km::GofStatistic::cvm, 64, 43).null, one.null);
    // the statistics at the fit's own parameters: no bootstrap for B = 0
    const km::GofReport none = test(d, km::GofStatistic::ks, 0, 1);
    EXPECT_TRUE(std::isnan(none.pvalue) && none.null.empty() && none.statistic > 0);
}

TEST(Goodness, ClippedData) {
    // a clipped recording: values of a law of R = 1 on a grid of 1, clipped at +-20
    std::vector<double> x = ggd_draws(2000, 1.0, 0.1, 3), marks(x.size());
    quantize(x, 1);
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (std::fabs(x[i]) >= 20) {
            x[i] = std::copysign(20, x[i]);
            marks[i] = 1;
        }
    }
    const km::GofReport r = test(Data(x, 1, marks), km::GofStatistic::chi2, 99, 5, 0);
    ASSERT_EQ(r.verdict.rule, km::Rule::ok);
    EXPECT_GT(r.pvalue, 0.01);
    EXPECT_GT(r.chi2_pvalue, 0.001);
    EXPECT_EQ(r.df, r.bins - 3);
    // and as exact values with their censoring: bins of equal probability and the tails
    const km::GofReport e = test(Data(x, 0, marks), km::GofStatistic::chi2, 0, 5);
    EXPECT_EQ(e.verdict.rule, km::Rule::ok);
}

TEST(Goodness, Refusals) {
    const std::vector<double> x = {1, -2, 3, 0.5, -0.25, 4, -1.5};
    EXPECT_EQ(test(Data(x, 0.25), km::GofStatistic::ad, 9, 1).verdict.rule,
              km::Rule::gof_statistic);
    EXPECT_EQ(test(Data(x, 0, {0, 0, 1, 0, 0, 1, 0}), km::GofStatistic::chi2, 9, 1).verdict.rule,
              km::Rule::gof_clipping);  // two levels on the positive side
    Data f(x, 0);
    const std::vector<double> freq = {1, 2, 1.5, 1, 1, 1, 1};
    f.a.obs.freq = freq.data();
    f.a.freq_extents = f.a.x_extents;
    const km::GofReport r = test(f, km::GofStatistic::ad, 9, 1);
    EXPECT_EQ(r.verdict.rule, km::Rule::gof_freq);
    EXPECT_EQ(r.verdict.index, 2u);
    EXPECT_EQ(test(Data(x, 0), km::GofStatistic::ad, km::max_resamples + 1, 1).verdict.rule,
              km::Rule::resamples_value);
    // the fit's refusals come first
    EXPECT_EQ(test(Data({}, 0), km::GofStatistic::ad, 9, 1).verdict.rule, km::Rule::empty);
}

}  // namespace
