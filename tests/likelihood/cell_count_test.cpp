// The data set of model/cells.hpp formed two ways, bit for bit.  Cells and tails
// counted by value against the sort of every entry: the same distinct magnitudes,
// logarithms and summed counts, so the same fit, for whole-number, fractional and huge
// frequencies, censoring, zeros and both signs of 0, and values whose scaled magnitudes
// fall below the normal range (where the count gives up).  Exact values borrowed from
// the caller against copied ones: the same likelihood.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "model/cells.hpp"

namespace km = kolvar_model;

namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expect_same_list(const std::vector<km::Distinct>& a, const std::vector<km::Distinct>& b,
                      const std::string& what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_TRUE(same_bits(a[i].m, b[i].m) && same_bits(a[i].log_m, b[i].log_m) &&
                    same_bits(a[i].count, b[i].count))
            << what << " entry " << i << ": " << std::hexfloat << a[i].m << " " << b[i].m << " "
            << a[i].log_m << " " << b[i].log_m << " " << a[i].count << " " << b[i].count;
    }
}

struct Case {
    const char* name;
    std::vector<double> x, freq, marks;
    double delta;
};

std::vector<Case> cases() {
    std::mt19937_64 rng(11);
    std::normal_distribution<double> normal;
    std::uniform_int_distribution<int> small(0, 5);
    std::vector<Case> out;
    Case grid{"integers, resolution 1", {}, {}, {}, 1};
    for (int i = 0; i < 20000; ++i) grid.x.push_back(std::round(10 * normal(rng)));
    out.push_back(grid);
    Case weighted = grid;
    weighted.name = "integers, whole weights with zeros";
    for (std::size_t i = 0; i < weighted.x.size(); ++i) weighted.freq.push_back(small(rng));
    out.push_back(weighted);
    Case fractional = grid;
    fractional.name = "integers, fractional weights";
    for (std::size_t i = 0; i < fractional.x.size(); ++i)
        fractional.freq.push_back(0.1 + 0.7 * (small(rng) / 3.0));
    out.push_back(fractional);
    Case huge = weighted;
    huge.name = "weights summing past 2^53";
    huge.freq[0] = 0x1p53;
    out.push_back(huge);
    Case censored = weighted;
    censored.name = "censored, edges beyond 0";
    for (std::size_t i = 0; i < censored.x.size(); ++i) censored.marks.push_back(small(rng) == 0);
    out.push_back(censored);
    Case exact_censored{"exact values, censored", {}, {}, {}, 0};
    for (int i = 0; i < 5000; ++i) {
        exact_censored.x.push_back(std::round(8 * normal(rng)) / 4);
        exact_censored.marks.push_back(i % 3 == 0);
    }
    out.push_back(exact_censored);
    Case zeros{"signed zeros and the cell of 0",
               {0.0, -0.0, 0.25, -0.25, 0.5, -0.5, 3, -3, 0.0},
               {},
               {0, 0, 1, 1, 0, 1, 0, 0, 1},
               0.5};
    out.push_back(zeros);
    Case fine{"steps of 0.1, resolution 0.1", {}, {}, {}, 0.1};
    for (int i = 0; i < 20000; ++i) fine.x.push_back(std::round(30 * normal(rng)) * 0.1);
    out.push_back(fine);
    Case subnormal{"magnitudes below the normal range once scaled",
                   {1e300, -1e-30, 2e-30, 1e-30},
                   {},
                   {},
                   1e-310};
    out.push_back(subnormal);
    return out;
}

TEST(CellCount, SameDataSetAsTheSort) {
    for (const Case& c : cases()) {
        km::Observations obs;
        obs.x = c.x.data();
        obs.n = c.x.size();
        obs.freq = c.freq.empty() ? nullptr : c.freq.data();
        obs.censored = c.marks.empty() ? nullptr : c.marks.data();
        obs.delta = c.delta;
        const km::DataSet counted = km::data_set(obs);
        const km::DataSet sorted = km::data_set(obs, true, false);
        EXPECT_EQ(counted.scale_exponent, sorted.scale_exponent) << c.name;
        EXPECT_EQ(counted.count_exponent, sorted.count_exponent) << c.name;
        EXPECT_EQ(counted.informative, sorted.informative) << c.name;
        for (const auto& [a, b] :
             {std::pair{counted.count, sorted.count}, std::pair{counted.zeros, sorted.zeros},
              std::pair{counted.exact_count, sorted.exact_count},
              std::pair{counted.delta, sorted.delta},
              std::pair{counted.log_half_delta, sorted.log_half_delta}})
            EXPECT_TRUE(same_bits(a, b)) << c.name;
        expect_same_list(counted.exact, sorted.exact, std::string(c.name) + ", exact");
        expect_same_list(counted.cells, sorted.cells, std::string(c.name) + ", cells");
        expect_same_list(counted.tails, sorted.tails, std::string(c.name) + ", tails");
    }
}

// Exact values read from the caller's array as each pass needs them: the same
// log-likelihood, derivatives and sums as from the copied list, bit for bit, with zeros
// of both signs, values below the normal range once scaled, and huge ones; and the same
// on several threads, for a set of several blocks of samples, also where z = exp(w) m^R
// exceeds 2^900 or the doubles (w = 700, 800) and with Stirling's normalization
// (R = 2^-1010).
TEST(CellCount, BorrowedExactValuesGiveTheCopiedOnesLikelihood) {
    std::mt19937_64 rng(3);
    std::normal_distribution<double> normal;
    std::vector<std::vector<double>> sets(4);
    for (int i = 0; i < 3000; ++i) sets[0].push_back(normal(rng));
    sets[0][5] = 0.0;
    sets[0][6] = -0.0;
    sets[1] = {1e300, -3e-310, 5e-324, 2.5, 0.0};
    for (int i = 0; i < 100; ++i) sets[2].push_back(std::ldexp(normal(rng), -1060));
    for (int i = 0; i < 70000; ++i) sets[3].push_back(normal(rng));
    sets[3][0] = sets[3][33000] = 0.0;
    sets[3][50000] = -0.0;
    sets[3][60000] = 3e-310;
    for (const std::vector<double>& x : sets) {
        km::Observations obs;
        obs.x = x.data();
        obs.n = x.size();
        const km::DataSet copied = km::data_set(obs);
        const bool blocks = x.size() > 65536;
        for (const unsigned threads : {1u, 3u, 8u}) {
            if (threads > 1 && !blocks) continue;
            SCOPED_TRACE(testing::Message() << x.size() << " values, " << threads << " threads");
            km::DataSet borrowed = km::data_set(obs, true, true, true, threads);
            borrowed.threads = threads;
            ASSERT_TRUE(borrowed.borrowed && borrowed.exact.empty() && !copied.borrowed);
            for (const auto& [a, b] :
                 {std::pair{borrowed.zeros, copied.zeros},
                  std::pair{borrowed.exact_count, copied.exact_count},
                  std::pair{borrowed.count, copied.count}})
                EXPECT_TRUE(same_bits(a, b));
            EXPECT_EQ(borrowed.scale_exponent, copied.scale_exponent);
            EXPECT_EQ(borrowed.count_exponent, copied.count_exponent);
            EXPECT_EQ(borrowed.informative, copied.informative);
            std::vector<std::pair<double, double>> points;
            for (double R : {0.3, 1.0, 2.0, 7.5})
                for (double w : {-3.0, 0.0, 2.0}) points.push_back({R, w});
            if (blocks) points.insert(points.end(), {{1.0, 700}, {2.0, 800}, {0x1p-1010, 3}});
            for (const auto& [R, w] : points) {
                for (const bool derivatives : {true, false}) {
                    const km::Derivatives a =
                        km::log_likelihood(borrowed, R, w, derivatives, w + 0.5);
                    const km::Derivatives b =
                        km::log_likelihood(copied, R, w, derivatives, w + 0.5);
                    const double* pa = &a.nll;
                    const double* pb = &b.nll;
                    for (std::size_t k = 0; k < sizeof a / sizeof(double); ++k)
                        EXPECT_TRUE(same_bits(pa[k], pb[k]))
                            << "R " << R << " w " << w << " #" << k;
                }
            }
        }
    }
}

}  // namespace
