#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <cmath>
#include <ctime>
#include <random>
#include <vector>

#include "model/cells.hpp"
#include "estimator/drivers.hpp"
#include "estimator/threads.hpp"
#include "numerics/gamma_tails.hpp"
#include "model/likelihood.hpp"
#include "tests/support/same_estimate.hpp"

namespace ke = kolvar_estimator;
namespace km = kolvar_model;
namespace kn = kolvar_numerics;

namespace {

// n draws of the exponential-power density: |X|^R ~ Gamma(1/R, 1/beta), random sign.
std::vector<double> draws(double R, double beta, int n, std::uint64_t seed) {
    // The seed fixes the engine's words, but the standard leaves the algorithms of the
    // distributions to the library, so the samples can differ between platforms. Tests on draws
    // therefore compare with standard errors or with another computation on the same samples, not
    // with stored numbers.
    std::mt19937_64 rng(seed);
    std::gamma_distribution<double> gamma(1 / R, 1 / beta);
    std::bernoulli_distribution sign(0.5);
    std::vector<double> x(n);
    // Inverts |X|^R = G: a gamma variate G of shape 1/R and scale 1/beta gives |X| = G^(1/R). With
    // R = 2 and beta = 0.5 this is the square root of a gamma variate of shape 1/2 and scale 2,
    // the magnitude of a standard normal.
    for (double& v : x) v = (sign(rng) ? -1 : 1) * std::pow(gamma(rng), 1 / R);
    return x;
}

std::vector<double> rounded(const std::vector<double>& x, double delta) {
    std::vector<double> q(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) q[i] = std::round(x[i] / delta) * delta;
    return q;
}

km::Estimate fit(const std::vector<double>& x, double delta,
                 const std::vector<double>* freq = nullptr,
                 const std::vector<double>* censored = nullptr, double alpha = 0.05) {
    km::Observations obs;
    obs.x = x.data();
    obs.n = x.size();
    obs.delta = delta;
    obs.freq = freq ? freq->data() : nullptr;
    obs.censored = censored ? censored->data() : nullptr;
    return km::ggd_fit(obs, alpha);
}

double se(const km::Estimate& e, int i) { return std::sqrt(e.avar[i][i]); }

}  // namespace

TEST(Fit, ResolutionRecoversQuantizedData) {
    const auto q = rounded(draws(0.7, 1, 20000, 8), 0.5);
    const km::Estimate e = fit(q, 0.5);
    EXPECT_EQ(e.status, km::FitStatus::interior);
    EXPECT_LT(std::fabs(e.R - 0.7), 4 * se(e, 0));
    EXPECT_LT(std::fabs(e.beta - 1), 4 * se(e, 1));
    EXPECT_GT(se(e, 0), 0.005);
    EXPECT_LT(se(e, 0), 0.05);
    // The plain fit collapses on the zeros.
    const km::Estimate plain = fit(q, 0);
    EXPECT_EQ(plain.status, km::FitStatus::zeros);
    EXPECT_LT(plain.R, ke::fit_first_trial);

    // The distinct values with their counts, in another order, give the same fit.
    std::map<double, double> counts;
    for (const double v : q) counts[-v] += 1;
    std::vector<double> u, c;
    for (const auto& [v, n] : counts) {
        u.push_back(-v);
        c.push_back(n);
    }
    const km::Estimate d = fit(u, 0.5, &c);
    EXPECT_NEAR(d.R, e.R, 1e-9 * e.R);
    EXPECT_NEAR(d.beta, e.beta, 1e-9 * e.beta);
    EXPECT_NEAR(d.nll, e.nll, 1e-9 * e.nll);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) EXPECT_NEAR(d.ci[i][j], e.ci[i][j], 1e-9 * e.ci[i][j]);
}

TEST(Fit, VanishingResolutionIsThePlainFit) {
    const auto x = draws(0.7, 1, 5000, 9);  // scale 1
    const km::Estimate plain = fit(x, 0);
    const km::Estimate cells = fit(x, 1e-6);
    EXPECT_EQ(cells.status, km::FitStatus::interior);
    EXPECT_NEAR(cells.R, plain.R, 1e-9 * plain.R);
    EXPECT_NEAR(cells.beta, plain.beta, 1e-9 * plain.beta);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            EXPECT_NEAR(cells.avar[i][j], plain.avar[i][j], 1e-6 * std::fabs(plain.avar[i][j]));
}

namespace {
// Draws clipped at the 99th percentile of their magnitudes, and the marks of the
// clipped ones.
void clipped(double R, int n, std::uint64_t seed, std::vector<double>& x,
             std::vector<double>& marks) {
    x = draws(R, 1, n, seed);
    std::vector<double> m(n);
    for (int i = 0; i < n; ++i) m[i] = std::fabs(x[i]);
    // Puts the value of rank n * 99 / 100 (integer division, from 0) at its sorted place without
    // sorting the rest. For n = 400 that is index 396, which leaves four magnitudes at or above it
    // when there are no ties. It works on the copy m, so x keeps its order. n must be positive.
    std::nth_element(m.begin(), m.begin() + n * 99 / 100, m.end());
    const double top = m[n * 99 / 100];
    marks.assign(n, 0);
    for (int i = 0; i < n; ++i) {
        // The comparison includes equality, so the sample that supplies the threshold is marked
        // too, although its value does not change. For n = 2000 this marks 20 samples and leaves
        // 1980 exact, the count that the ScaleFree test relies on.
        if (std::fabs(x[i]) >= top) {
            x[i] = std::copysign(top, x[i]);
            marks[i] = 1;
        }
    }
}
}  // namespace

TEST(Fit, CensoringRecoversClippedData) {
    std::vector<double> x, marks;
    clipped(0.8, 100000, 10, x, marks);
    const km::Estimate e = fit(x, 0, nullptr, &marks);
    EXPECT_EQ(e.status, km::FitStatus::interior);
    EXPECT_LT(std::fabs(e.R - 0.8), 4 * se(e, 0));
    EXPECT_LT(std::fabs(e.beta - 1), 4 * se(e, 1));
    // Taken as exact, the clipped samples bias R upwards.
    const km::Estimate plain = fit(x, 0);
    EXPECT_GT(plain.R - 0.8, 4 * se(plain, 0));
    // Nothing censored: the modules' fit, bit for bit.
    const std::vector<double> none(x.size(), 0);
    const km::Estimate same = fit(x, 0, nullptr, &none);
    double beta;
    const double R = kolvar(x.data(), static_cast<int>(x.size()), ke::default_tolerance, &beta);
    EXPECT_EQ(same.R, R);
    EXPECT_EQ(same.beta, beta);
    EXPECT_EQ(plain.R, R);
    EXPECT_EQ(plain.beta, beta);
    std::vector<double> f(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) f[i] = static_cast<double>(i % 4);
    const km::Estimate weighted = fit(x, 0, &f, &none);
    std::vector<double> kept, g;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (f[i] != 0) {
            kept.push_back(x[i]);
            g.push_back(f[i]);
        }
    }
    const double Rw =
        wkolvar(kept.data(), g.data(), static_cast<int>(kept.size()), ke::default_tolerance, &beta);
    EXPECT_EQ(weighted.R, Rw);
    EXPECT_EQ(weighted.beta, beta);
}

// The 95 % intervals of R and beta cover the truth in 93-97 % of 1000 replicates of
// 400 samples, for exact values, cells and censored samples.
TEST(Fit, IntervalsCover) {
    const double R = 0.8, beta = 1;
    int hits[3][2] = {};
    for (int r = 0; r < 1000; ++r) {
        std::vector<double> x, marks;
        clipped(R, 400, 1000 + r, x, marks);
        const km::Estimate e[3] = {fit(draws(R, beta, 400, 5000 + r), 0),
                                   fit(rounded(draws(R, beta, 400, 9000 + r), 0.5), 0.5),
                                   fit(x, 0, nullptr, &marks)};
        for (int k = 0; k < 3; ++k) {
            hits[k][0] += e[k].ci[0][0] <= R && R <= e[k].ci[1][0];
            hits[k][1] += e[k].ci[0][1] <= beta && beta <= e[k].ci[1][1];
        }
    }
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < 2; ++i) {
            EXPECT_GE(hits[k][i], 930) << "kind " << k << " parameter " << i;
            EXPECT_LE(hits[k][i], 970) << "kind " << k << " parameter " << i;
        }
    }
}

// avar is the inverse of the Hessian of nll in (R, beta): against central differences
// of nll at the maximum.
TEST(Likelihood, AvarIsTheInverseHessian) {
    std::vector<double> x, marks;
    clipped(0.8, 20000, 11, x, marks);
    const auto q = rounded(draws(0.7, 1, 20000, 12), 0.5);
    const auto exact = draws(2.5, 3, 20000, 13);
    struct Data {
        const std::vector<double>* x;
        double delta;
        const std::vector<double>* marks;
    };
    for (const Data& data :
         {Data{&exact, 0, nullptr}, Data{&q, 0.5, nullptr}, Data{&x, 0, &marks}}) {
        km::Observations obs;
        obs.x = data.x->data();
        obs.n = data.x->size();
        obs.delta = data.delta;
        obs.censored = data.marks ? data.marks->data() : nullptr;
        const km::Estimate e = km::ggd_fit(obs, 0.05);
        const double p[2] = {e.R, e.beta};
        const double h[2] = {1e-4 * e.R, 1e-4 * e.beta};
        const auto nll = [&](double dR, double db) {
            return km::ggd_likelihood(obs, p[0] + dR, p[1] + db).nll;
        };
        double H[2][2];
        for (int i = 0; i < 2; ++i) {
            for (int j = 0; j < 2; ++j) {
                const double ei[2] = {i == 0 ? h[0] : 0, i == 1 ? h[1] : 0};
                const double ej[2] = {j == 0 ? h[0] : 0, j == 1 ? h[1] : 0};
                H[i][j] =
                    (nll(ei[0] + ej[0], ei[1] + ej[1]) - nll(ei[0] - ej[0], ei[1] - ej[1]) -
                     nll(-ei[0] + ej[0], -ei[1] + ej[1]) + nll(-ei[0] - ej[0], -ei[1] - ej[1])) /
                    (4 * h[i] * h[j]);
            }
        }
        const double det = H[0][0] * H[1][1] - H[0][1] * H[1][0];
        const double inv[2][2] = {{H[1][1] / det, -H[0][1] / det}, {-H[1][0] / det, H[0][0] / det}};
        const km::Likelihood l = km::ggd_likelihood(obs, e.R, e.beta);
        for (int i = 0; i < 2; ++i) {
            for (int j = 0; j < 2; ++j) {
                EXPECT_NEAR(e.avar[i][j], inv[i][j], 0.01 * std::fabs(inv[i][j]))
                    << i << j << " delta " << data.delta;
                EXPECT_NEAR(l.avar[i][j], e.avar[i][j], 1e-6 * std::fabs(e.avar[i][j]));
            }
        }
        EXPECT_NEAR(l.nll, e.nll, 1e-12 * std::fabs(e.nll));
    }
}

namespace {
// The rows of the included table fill these fields by position, so their order is part of the
// table's format. log_probability is a natural logarithm.
struct CellCase {
    double R, beta, x, delta;
    int censored;
    double log_probability;
};
constexpr CellCase cell_cases[] = {
#include "cells_reference.inc"
};
}  // namespace

TEST(Likelihood, CellAndTailProbabilitiesMatchMpmath) {
    const double one = 1;
    for (const CellCase& c : cell_cases) {
        const double mark = c.censored;
        km::Observations obs;
        obs.x = &c.x;
        obs.n = 1;
        obs.freq = &one;
        obs.censored = &mark;
        obs.delta = c.delta;
        const double got = -km::ggd_likelihood(obs, c.R, c.beta).nll;
        const double err = std::fabs(got - c.log_probability);
        const bool tiny = c.log_probability < std::log(1e-300);
        // exact values, cells and tails near the ends of the doubles (values c x, beta
        // c^-R) keep every digit of their logarithm: no shift of the size of ln c is
        // added to them and taken away again
        const bool far_scale =
            (std::fabs(c.x) < 1e-200 || std::fabs(c.x) > 1e200) && c.beta != 1;
        // 1e-12 relative in the probability above 1e-300, 1e-13 of the logarithm below;
        // 1e-15 relative (or of the logarithm beyond 1) for those
        const double tol = far_scale ? 1e-15 * std::max(1.0, std::fabs(c.log_probability))
                           : tiny    ? 1e-13 * std::fabs(c.log_probability)
                                     : 1e-12;
        EXPECT_LE(err, tol) << "R " << c.R << " beta " << c.beta << " x " << c.x << " delta "
                            << c.delta << " censored " << c.censored << ": " << got << " against "
                            << c.log_probability;
    }
}

// Data c*x: R and its interval stay, beta becomes beta c^-R, nll gains (exact count)
// ln c; a common factor of the frequencies changes neither R nor beta.  Powers of two
// change no bit of R.
TEST(Fit, ScaleFree) {
    std::vector<double> clip, marks;
    clipped(0.8, 2000, 14, clip, marks);
    const auto q = rounded(draws(0.7, 1, 2000, 15), 0.5);
    struct Data {
        const std::vector<double>* x;
        double delta;
        const std::vector<double>* marks;
        double exact;  // count of exact values
    };
    for (const Data& data : {Data{&q, 0.5, nullptr, 0}, Data{&clip, 0, &marks, 1980}}) {
        const km::Estimate e = fit(*data.x, data.delta, nullptr, data.marks);
        ASSERT_EQ(e.status, km::FitStatus::interior);
        for (const double c : {0x1p1000, 0x1p-1000, 1e300, 1e-300}) {
            std::vector<double> y(data.x->size());
            for (std::size_t i = 0; i < y.size(); ++i) y[i] = (*data.x)[i] * c;
            const km::Estimate s = fit(y, data.delta * c, nullptr, data.marks);
            const bool exact_scaling = std::ilogb(c) == std::log2(c);
            if (exact_scaling) {
                EXPECT_EQ(s.R, e.R) << c;
            } else {
                EXPECT_NEAR(s.R, e.R, 1e-12 * e.R) << c;
            }
            EXPECT_NEAR(std::log(s.beta) + s.R * std::log(c), std::log(e.beta), 1e-11) << c;
            EXPECT_NEAR(s.nll, e.nll + data.exact * std::log(c), 1e-11 * std::fabs(s.nll)) << c;
            EXPECT_NEAR(s.avar[0][0], e.avar[0][0], 1e-9 * e.avar[0][0]) << c;
            EXPECT_NEAR(s.ci[0][0], e.ci[0][0], 1e-9 * e.ci[0][0]) << c;
            EXPECT_NEAR(s.ci[1][0], e.ci[1][0], 1e-9 * e.ci[1][0]) << c;
        }
        for (const double f : {0x1p900, 0x1p-900, 1e300, 1e-300}) {
            const std::vector<double> freq(data.x->size(), f);
            const km::Estimate s = fit(*data.x, data.delta, &freq, data.marks);
            EXPECT_NEAR(s.R, e.R, 1e-12 * e.R) << f;
            EXPECT_NEAR(s.beta, e.beta, 1e-11 * e.beta) << f;
            EXPECT_NEAR(s.avar[0][0] * f, e.avar[0][0], 1e-9 * e.avar[0][0]) << f;
        }
    }
}

TEST(Fit, Status) {
    const std::vector<double> zeros(5, 0), small = {0.1, -0.2, 0, 0.3};
    const std::vector<double> none(4, 0), all(4, 1);
    EXPECT_EQ(fit(zeros, 0).status, km::FitStatus::nothing);
    EXPECT_EQ(fit(small, 1).status, km::FitStatus::nothing);  // every cell the cell of 0
    EXPECT_EQ(fit(small, 0, &none).status, km::FitStatus::nothing);
    EXPECT_EQ(fit(small, 0, nullptr, &all).status, km::FitStatus::nothing);  // censored only
    const km::Estimate n = fit(small, 1, &all);
    EXPECT_TRUE(std::isnan(n.R) && std::isnan(n.beta) && std::isnan(n.avar[0][0]) &&
                std::isnan(n.ci[0][0]));
    EXPECT_EQ(n.count, 4);
    EXPECT_EQ(fit(std::vector<double>{}, 0).status, km::FitStatus::nothing);

    // Uniform data are flatter than any member of the family.
    std::vector<double> uniform(2000);
    std::mt19937_64 rng(16);
    std::uniform_real_distribution<double> u(-10, 10);
    for (double& v : uniform) v = u(rng);
    const km::Estimate cap = fit(uniform, 0);
    EXPECT_EQ(cap.status, km::FitStatus::cap);
    EXPECT_EQ(cap.R, ke::fit_cap);
    const km::Estimate cells_cap = fit(rounded(uniform, 1), 1);
    EXPECT_EQ(cells_cap.status, km::FitStatus::cap);
    EXPECT_EQ(cells_cap.R, ke::fit_cap);
    EXPECT_GT(cells_cap.beta, 0);

    // Exact zeros collapse the exact fit; its covariance still comes from the Hessian
    // (trigamma near a = 1/R = 5.6e15).
    const km::Estimate z = fit(rounded(draws(0.7, 1, 20000, 17), 0.5), 0);
    EXPECT_EQ(z.status, km::FitStatus::zeros);
    EXPECT_TRUE(std::isfinite(z.avar[0][0]) && std::isfinite(z.avar[1][1]))
        << z.avar[0][0] << " " << z.avar[1][1];
    // Where a variance is not positive neither estimate has bounds.
    const km::Estimate few = fit(std::vector<double>{0, 0, 0, 1}, 0);
    EXPECT_EQ(few.status, km::FitStatus::zeros);
    for (int j = 0; j < 2; ++j) {
        EXPECT_EQ(few.ci[0][j], 0) << j;
        EXPECT_EQ(few.ci[1][j], HUGE_VAL) << j;
    }
}

// The processor time of this process, in seconds: the calls below run on its thread,
// so other processes on the machine do not lengthen it.
double cpu_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Every call returns, soon, whatever its parameters; none throws.
TEST(Likelihood, EveryCallReturns) {
    const std::vector<double> x = {0, 0.5, -1.25, 3, 1e6, -2e-6};
    const std::vector<double> marks = {0, 0, 1, 0, 1, 1};
    const double t0 = cpu_seconds();
    for (const double f : {1.0, 1e-300, 1e300}) {
        const std::vector<double> freq(x.size(), f);
        for (const double delta : {0.0, 1e-300, 1e-6, 1.0, 1e300}) {
            km::Observations obs;
            obs.x = x.data();
            obs.n = x.size();
            obs.freq = freq.data();
            obs.censored = marks.data();
            obs.delta = delta;
            for (const double R : {1e-300, 1e-20, 1e-3, 0.05, 1.0, 20.0, 1e3, 1e20, 1e300}) {
                for (const double beta : {1e-300, 1e-10, 1.0, 1e10, 1e300}) {
                    const double t = cpu_seconds();
                    const km::Likelihood l = km::ggd_likelihood(obs, R, beta);
                    // probabilities are at most 1 (for R far below 1e-3 the
                    // normalization a ln beta - ln Gamma(a) of the density loses
                    // its digits)
                    if (R >= 1e-3) {
                        EXPECT_FALSE(l.nll < 0 && f == 1 && delta > 0)
                            << R << " " << beta << " " << delta;
                    }
                    EXPECT_LT(
                        cpu_seconds() - t,
                        0.5)
                        << R << " " << beta << " " << delta;
                }
            }
            const double t = cpu_seconds();
            const km::Estimate e = km::ggd_fit(obs, 1e-320);
            (void)e;
            EXPECT_LT(cpu_seconds() - t,
                      1.0)
                << delta;
            obs.censored = nullptr;
            const km::Estimate g = km::ggd_fit(obs, 0.5);
            (void)g;
        }
    }
    EXPECT_LT(cpu_seconds() - t0, 10.0);
    // Invalid parameters and alphas: NaN.
    km::Observations obs;
    obs.x = x.data();
    obs.n = x.size();
    for (const double bad : {0.0, -1.0, HUGE_VAL, std::nan("")}) {
        EXPECT_TRUE(std::isnan(km::ggd_likelihood(obs, bad, 1).nll));
        EXPECT_TRUE(std::isnan(km::ggd_likelihood(obs, 1, bad).avar[0][1]));
        EXPECT_TRUE(std::isnan(km::ggd_fit(obs, bad).ci[0][0]));
    }
    obs.delta = -1;
    EXPECT_TRUE(std::isnan(km::ggd_likelihood(obs, 1, 1).nll));
}

// At the ends of the doubles: nll and avar against mpmath (the rows of
// tests/octave/extreme_reference.py, 60 digits), avar within 1e-6 of its largest entry
// or 1e-300 (and the small entry at R = 1e12, where terms of R^2 sum z cancel, within
// 1e-6 of itself); a cell of 5e-324 is no exact value; frequencies near 1e308 and
// 5e-324; 1/R beyond the doubles.
TEST(Likelihood, LimitsAtTheEndsOfTheDoubles) {
    struct Case {
        double R, beta, delta;
        std::vector<double> x, freq;
        double nll;
        double avar[3];  // RR, Rbeta, betabeta
    };
    const Case cases[] = {
        {2,
         0.5,
         5e-324,
         {1, -3},
         {1, 1},
         1495.7180209091719,
         {-0.042155792280704985, 0.11474290880595241, -0.062316158917911119}},
        {1,
         1,
         0,
         {0.5, -2},
         {1e308, 1e308},
         HUGE_VAL,
         {-2.2840792845847619e-308, 3.4714816217987402e-308, -4.7761673956853378e-308}},
        {1,
         1,
         0,
         {0.5, -2},
         {5e-324, 1e-300},
         2.6931471805599453e-300,
         {-3.0835721950032247e+299, 7.3583109410422795e+299, -7.5590959059759879e+299}},
        {5e-324, 1, 0, {0.5, 2}, {1, 1}, HUGE_VAL, {0, 0, 4.9406564584124654e-324}},
        {0.05,
         1e300,
         0,
         {0.5, -2, 3},
         {1, 1, 1},
         3.0576685613157609e+300,
         {-0.0, 0.82733317679174601, -1.5308983164270267e+300}},
        {2,
         1e308,
         0,
         {0.5, 2},
         {1, 1},
         HUGE_VAL,
         {-0.0, 0.38471867757039024, -3.022222222222222e+307}},
        {1e12,
         1,
         0,
         {0.5, -1},
         {1, 1},
         2.3862943611187362,
         {-2.3207980365141167e+35, 2.3207980365141169e+23, 267920196348.58832}},
    };
    for (const Case& c : cases) {
        km::Observations obs;
        obs.x = c.x.data();
        obs.freq = c.freq.data();
        obs.n = c.x.size();
        obs.delta = c.delta;
        const km::Likelihood l = km::ggd_likelihood(obs, c.R, c.beta);
        if (std::isinf(c.nll)) {
            EXPECT_EQ(l.nll, c.nll) << c.R;
        } else {
            EXPECT_NEAR(l.nll, c.nll, 1e-12 * std::fabs(c.nll)) << c.R;
        }
        const double largest =
            std::max({std::fabs(c.avar[0]), std::fabs(c.avar[1]), std::fabs(c.avar[2])});
        const double tolerance = std::max(1e-6 * largest, 1e-300);
        EXPECT_NEAR(l.avar[0][0], c.avar[0], tolerance) << c.R;
        EXPECT_NEAR(l.avar[0][1], c.avar[1], tolerance) << c.R;
        EXPECT_NEAR(l.avar[1][1], c.avar[2], std::max(tolerance, 1e-6 * std::fabs(c.avar[2])))
            << c.R;
    }
}

// Data scaled by 2^-1000 (beta beyond the doubles), with frequencies of 1e300, and the
// collapse on exact zeros: R's bounds finite, beta's 0 or Inf with beta, and every
// bound on its side of the estimate.
TEST(Fit, BoundsAtTheEndsOfTheDoubles) {
    const std::vector<double> base = draws(2, 0.5, 500, 31);
    std::vector<double> tiny(base.size());
    for (std::size_t i = 0; i < base.size(); ++i) tiny[i] = std::ldexp(base[i], -1000);
    const std::vector<double> heavy(base.size(), 1e300);
    const std::vector<double> zeros = {0, 0, 1, 2, -3, 0.5};
    const km::Estimate plain = fit(base, 0);
    struct Case {
        const std::vector<double>* x;
        const std::vector<double>* freq;
    };
    for (const Case c : {Case{&tiny, nullptr}, Case{&base, &heavy}, Case{&zeros, nullptr}}) {
        const km::Estimate e = fit(*c.x, 0, c.freq);
        for (int j = 0; j < 2; ++j) {
            const double estimate = j == 0 ? e.R : e.beta;
            EXPECT_TRUE(e.ci[0][j] <= estimate && estimate <= e.ci[1][j])
                << j << " " << e.ci[0][j] << " " << estimate << " " << e.ci[1][j];
        }
        if (c.x == &tiny) {
            EXPECT_NEAR(e.R, plain.R, 1e-9 * plain.R);
            EXPECT_EQ(e.beta, HUGE_VAL);
            EXPECT_NEAR(std::log(e.ci[1][0] / e.ci[0][0]),
                        std::log(plain.ci[1][0] / plain.ci[0][0]), 1e-9);
        }
    }
}

TEST(Fit, IntervalsForEveryAlpha) {
    const auto x = draws(1.3, 2, 1000, 18);
    const km::Estimate e = fit(x, 0, nullptr, nullptr, 0.05);
    const km::Estimate t = fit(x, 0, nullptr, nullptr, 1e-320);
    // z = 1.959963984540054 at 0.05, and 38.28722087625 at 1e-320 (erfc(z/sqrt 2) = alpha,
    // by mpmath)
    const double se_R = std::sqrt(e.avar[0][0]) / e.R;
    EXPECT_NEAR(std::log(e.ci[1][0] / e.ci[0][0]), 2 * 1.959963984540054 * se_R, 1e-12);
    EXPECT_NEAR(std::log(t.ci[1][0] / t.ci[0][0]) / std::log(e.ci[1][0] / e.ci[0][0]),
                38.28722087625 / 1.959963984540054, 1e-5);
    EXPECT_TRUE(0 < t.ci[0][1] && t.ci[0][1] < e.ci[0][1] && e.ci[1][1] < t.ci[1][1]);
}

// The analytic gradient and Hessian in (ln R, ln s) against central differences of
// nll and of the gradient, for every way a probability is formed: densities, cells
// by the corrected midpoint, by 2 to 16 quadrature nodes and by differences of tails
// on either side, the cell of 0, tails on both sides of 0.
TEST(Likelihood, DerivativesMatchDifferences) {
    const std::vector<double> x = {0, 1e-7, 0.01, 0.3, -0.7, 1.1, 2.5, -6, 14};
    for (const double delta : {0.0, 1e-9, 1e-4, 0.02, 0.25, 1.5}) {
        for (const int censoring : {0, 1}) {
            std::vector<double> marks(x.size(), 0);
            if (censoring)
                for (std::size_t i = 0; i < x.size(); i += 2) marks[i] = 1;
            km::Observations obs;
            obs.x = x.data();
            obs.n = x.size();
            obs.censored = marks.data();
            obs.delta = delta;
            const km::DataSet data = km::data_set(obs);
            for (const double R : {0.3, 1.0, 2.0, 7.0}) {
                for (const double s : {0.2, 1.0, 5.0}) {
                    const double scale = std::ldexp(s, -data.scale_exponent);
                    const auto at = [&](double u, double v, bool d) {
                        const double r = std::exp(u);
                        return km::log_likelihood(data, r, -r * v, d);
                    };
                    const double u = std::log(R), v = std::log(scale), h = 1e-5;
                    const km::Derivatives d = at(u, v, true);
                    const double num_g[2] = {
                        (at(u + h, v, false).nll - at(u - h, v, false).nll) / (2 * h),
                        (at(u, v + h, false).nll - at(u, v - h, false).nll) / (2 * h)};
                    const km::Derivatives du[2] = {at(u + h, v, true), at(u - h, v, true)};
                    const km::Derivatives dv[2] = {at(u, v + h, true), at(u, v - h, true)};
                    const double size = std::fabs(d.H[0][0]) + std::fabs(d.H[1][1]) + 1;
                    for (int i = 0; i < 2; ++i) {
                        EXPECT_NEAR(d.g[i], num_g[i], 1e-6 * (std::fabs(d.g[i]) + size))
                            << "delta " << delta << " R " << R << " s " << s << " g" << i;
                        EXPECT_NEAR(d.H[0][i], (du[0].g[i] - du[1].g[i]) / (2 * h), 1e-6 * size)
                            << "delta " << delta << " R " << R << " s " << s << " H0" << i;
                        EXPECT_NEAR(d.H[1][i], (dv[0].g[i] - dv[1].g[i]) / (2 * h), 1e-6 * size)
                            << "delta " << delta << " R " << R << " s " << s << " H1" << i;
                    }
                }
            }
        }
    }
}

namespace {
// F is the upper tail Q when upper is nonzero and the lower one P otherwise, both as functions of
// the shape a at fixed z.
struct ShapeCase {
    double a, z;
    int upper;
    double d1, d2;  // d/da ln F, d2/da2 ln F
};
constexpr ShapeCase shape_cases[] = {
#include "shape_reference.inc"
};
}  // namespace

// The shape derivatives of ln P and ln Q from the differentiated series and continued
// fraction against mpmath's differentiation of gammainc (measured: 2e-15 of |d| + 1).
TEST(Likelihood, ShapeDerivativesMatchMpmath) {
    for (const ShapeCase& c : shape_cases) {
        const kn::GammaValues s = kn::gamma_values(c.a);
        const double lambda = std::log(c.z);
        const bool upper = c.upper != 0;
        const kn::TailInA e =
            kn::tail_in_a(s, c.z, lambda, upper, kn::log_tail(s, c.z, lambda, upper));
        EXPECT_NEAR(e.f_a, c.d1, 1e-12 * (std::fabs(c.d1) + 1))
            << "a " << c.a << " z " << c.z << " upper " << c.upper;
        EXPECT_NEAR(e.f_aa, c.d2, 1e-12 * (std::fabs(c.d2) + 1))
            << "a " << c.a << " z " << c.z << " upper " << c.upper;
    }
}

// ---- the fit reaches the highest likelihood ----
namespace {

double nll_at(const km::Observations& obs, double log_R, double log_beta) {
    return km::ggd_likelihood(obs, std::exp(log_R), std::exp(log_beta)).nll;
}

// The lowest nll over R in [1e-3, 20] by brute force: a grid in ln R and ln s (the
// scale s = beta^(-1/R), over the data's magnitudes and beyond), then Nelder-Mead in
// (ln R, ln beta) from the best grid point, ln R kept at or below ln 20.
double brute_force_nll(const km::Observations& obs) {
    double small = HUGE_VAL, large = 0;
    for (std::size_t i = 0; i < obs.n; ++i) {
        const double m = std::fabs(obs.x[i]);
        if (m > 0) small = std::min(small, m), large = std::max(large, m);
    }
    if (obs.delta > 0) small = std::min(small, obs.delta / 2), large = std::max(large, obs.delta);
    const double top = std::log(20.0), bottom = std::log(1e-3);
    const double s_lo = std::log(small) - 4, s_hi = std::log(large) + 4;
    constexpr int nR = 64, ns = 64;
    double best = HUGE_VAL, bR = 0, bb = 0;
    for (int i = 0; i <= nR; ++i) {
        const double u = bottom + (top - bottom) * i / nR;
        for (int j = 0; j <= ns; ++j) {
            const double v = s_lo + (s_hi - s_lo) * j / ns;
            const double b = -std::exp(u) * v;
            const double f = nll_at(obs, u, b);
            if (f < best) best = f, bR = u, bb = b;
        }
    }
    // Nelder-Mead
    struct P {
        double u, b, f;
    };
    const auto eval = [&](double u, double b) {
        u = std::min(u, top);
        const double f = nll_at(obs, u, b);
        return P{u, b, std::isnan(f) ? HUGE_VAL : f};
    };
    P s[3] = {eval(bR, bb), eval(bR - 0.05, bb), eval(bR, bb + 0.5)};
    for (int it = 0; it < 2000; ++it) {
        std::sort(s, s + 3, [](const P& x, const P& y) { return x.f < y.f; });
        if (s[2].f - s[0].f <= 1e-14 * std::max(1.0, std::fabs(s[0].f)) &&
            std::fabs(s[2].u - s[0].u) + std::fabs(s[2].b - s[0].b) < 1e-9)
            break;
        const double cu = (s[0].u + s[1].u) / 2, cb = (s[0].b + s[1].b) / 2;
        const P r = eval(2 * cu - s[2].u, 2 * cb - s[2].b);
        if (r.f < s[0].f) {
            const P x = eval(3 * cu - 2 * s[2].u, 3 * cb - 2 * s[2].b);
            s[2] = x.f < r.f ? x : r;
        } else if (r.f < s[1].f) {
            s[2] = r;
        } else {
            const P c = eval((cu + s[2].u) / 2, (cb + s[2].b) / 2);
            if (c.f < s[2].f) {
                s[2] = c;
            } else {
                for (int k = 1; k < 3; ++k) s[k] = eval((s[0].u + s[k].u) / 2, (s[0].b + s[k].b) / 2);
            }
        }
    }
    return std::min(best, std::min({s[0].f, s[1].f, s[2].f}));
}

struct Sample {
    std::vector<double> x, censored;
    double delta;
};

km::Estimate fit(const Sample& s) {
    return fit(s.x, s.delta, nullptr, s.censored.empty() ? nullptr : &s.censored);
}

// A status that claims the maximum (interior, cap) holds a nll at most that of the
// brute force, to 1e-9.  Returns whether the status claims it.
bool expect_highest(const Sample& s, const std::string& label) {
    km::Observations obs;
    obs.x = s.x.data();
    obs.n = s.x.size();
    obs.delta = s.delta;
    obs.censored = s.censored.empty() ? nullptr : s.censored.data();
    const km::Estimate e = km::ggd_fit(obs, 0.05);
    if (e.status != km::FitStatus::interior && e.status != km::FitStatus::cap) return false;
    const double brute = brute_force_nll(obs);
    EXPECT_LE(e.nll, brute + 1e-9 * std::max(1.0, std::fabs(brute)))
        << label << ": R " << e.R << " beta " << e.beta << " status "
        << static_cast<int>(e.status);
    return true;
}

}  // namespace

TEST(Fit, ReachesTheHighestLikelihood) {
    // Censored zeros tell nothing: one exact value, whose likelihood rises to the cap.
    const Sample zeros{{0, 0, 1.0}, {1, 1, 0}, 0};
    const km::Estimate z = fit(zeros);
    EXPECT_EQ(z.status, km::FitStatus::cap);
    EXPECT_LE(z.nll, 2.2524);
    expect_highest(zeros, "censored zeros");
    // A censored sample beyond an exact one: an interior maximum near R = 0.56.
    const Sample pair{{0.5, 2.0}, {0, 1}, 0};
    const km::Estimate p = fit(pair);
    EXPECT_EQ(p.status, km::FitStatus::interior);
    EXPECT_LE(p.nll, 3.26500);
    expect_highest(pair, "censored pair");
    // Integers with a resolution far finer than their grid: the cells of 0 collapse R,
    // and the fit names the step the data show.
    std::mt19937_64 rng(42);
    std::normal_distribution<double> normal(0, 1);
    Sample fine{{}, {}, 1e-6};
    for (int i = 0; i < 200; ++i) fine.x.push_back(std::round(normal(rng)));
    const km::Estimate f = fit(fine);
    EXPECT_EQ(f.status, km::FitStatus::fine_grid);
    EXPECT_EQ(f.data_step, 1);
    EXPECT_LT(f.R, ke::fit_first_trial);
    // Exact values: the plain fit's root, with the higher likelihood at the cap named.
    const std::vector<double> x = {0.025076405383158668, 0.0064177720884973132,
                                   -0.0030040996496958463, -0.044842869798514928,
                                   0.019067015348779075};
    const km::Estimate e = fit(x, 0);
    double beta;
    EXPECT_EQ(e.R, kolvar(x.data(), 5, ke::default_tolerance, &beta));
    EXPECT_EQ(e.beta, beta);
    EXPECT_EQ(e.status, km::FitStatus::higher_elsewhere);
    km::Observations obs;
    obs.x = x.data();
    obs.n = x.size();
    double S = 0;  // beta at its maximum for R: n / (R sum |x|^R)
    for (const double v : x) S += std::pow(std::fabs(v), e.higher_R);
    EXPECT_LT(km::ggd_likelihood(obs, e.higher_R, 5 / (e.higher_R * S)).nll, e.nll);
}

// 500 fits of 2 to 30 samples, quantized (on grids coarser or finer than the data's)
// or censored (some at 0), against the brute force.  Measured: 479 claim the maximum
// (349 interior, 130 at the cap), each within 4e-14 of the brute force's nll or
// below it; the rest are nothing to fit (14, every sample censored), fine_grid (4)
// and higher_elsewhere (3, exact samples).
TEST(Fit, SmallSamplesReachTheHighestLikelihood) {
    int claimed = 0;
    std::mt19937_64 rng(2027);
    std::uniform_int_distribution<int> size(2, 30);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int r = 0; r < 500; ++r) {
        const int n = size(rng);
        const double R = std::exp(std::log(0.3) + unit(rng) * std::log(8 / 0.3));
        Sample s{draws(R, 1, n, 100 + r), {}, 0};
        if (r % 2 == 0) {
            const double step = std::exp(std::log(0.05) + unit(rng) * std::log(40.0));
            s.x = rounded(s.x, step);
            s.delta = r % 10 == 0 ? step / 64 : step;
        } else {
            const double edge = 0.5 + unit(rng);
            s.censored.assign(n, 0);
            for (int i = 0; i < n; ++i) {
                if (std::fabs(s.x[i]) >= edge) {
                    s.x[i] = std::copysign(edge, s.x[i]);
                    s.censored[i] = 1;
                } else if (unit(rng) < 0.1) {
                    s.x[i] = 0;
                    s.censored[i] = 1;
                }
            }
        }
        claimed += expect_highest(s, "fit " + std::to_string(r));
    }
    EXPECT_GE(claimed, 450);  // most fits are checked, not passed over by their status
}

// The fit of exact values read from the caller's array, whose passes (the derivatives
// at the root, the profile at the grid's points) and counts run on several threads:
// the same estimate, status and higher R bit for bit on every thread count.  Sets of
// several blocks of samples: normal with zeros and a value below the normal range;
// log-uniform over 2^-200 .. 2^200 (too many binary exponents for the histogram's
// bound, so every grid point is computed); and five values with a higher likelihood
// at the cap than at the plain fit's root, 20000 times each.
TEST(Fit, ExactValuesGiveTheSameFitOnEveryThreadCount) {
    std::mt19937_64 rng(11);
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> unit(-200, 200);
    std::vector<std::vector<double>> sets(3);
    for (int i = 0; i < 100000; ++i) sets[0].push_back(normal(rng));
    sets[0][10] = 0.0;
    sets[0][40000] = -0.0;
    sets[0][70000] = 4e-320;
    for (int i = 0; i < 70000; ++i)
        sets[1].push_back(std::copysign(std::exp2(unit(rng)), normal(rng)));
    for (int i = 0; i < 20000; ++i)
        sets[2].insert(sets[2].end(), {0.025076405383158668, 0.0064177720884973132,
                                       -0.0030040996496958463, -0.044842869798514928,
                                       0.019067015348779075});
    for (std::size_t s = 0; s < sets.size(); ++s) {
        km::Observations obs;
        obs.x = sets[s].data();
        obs.n = sets[s].size();
        const km::Estimate one = km::ggd_fit(obs, 0.05, {}, 1);
        for (const unsigned threads : {2u, 3u, 8u, ke::thread_count()}) {
            EXPECT_TRUE(kolvar_test::same_estimate(km::ggd_fit(obs, 0.05, {}, threads), one))
                << "set " << s << ", " << threads << " threads";
        }
        if (s == 2) {
            EXPECT_EQ(one.status, km::FitStatus::higher_elsewhere);
            EXPECT_EQ(one.higher_R, 20);
        }
    }
}
