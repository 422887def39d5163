// model/cell_counts.hpp: the fit of counts filled chunk by chunk, in any order of the
// chunks and through merges and a stored state, is checked_fit's of all the
// observations at once, bit for bit (whole-number frequencies, censoring, zeros, both
// signs of 0), with its count of values off the grid; and the refusals of a stream.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "model/cell_counts.hpp"
#include "tests/support/same_estimate.hpp"

namespace km = kolvar_model;

namespace {

// Observations that own their arrays.
struct Data {
    std::vector<double> x, freq, marks;
    std::int64_t n = 0;
    km::Arguments arguments(double delta) {
        n = static_cast<std::int64_t>(x.size());
        km::Arguments a;
        a.obs.x = x.data();
        a.obs.n = x.size();
        a.obs.freq = freq.empty() ? nullptr : freq.data();
        a.obs.censored = marks.empty() ? nullptr : marks.data();
        a.obs.delta = delta;
        a.resolution_given = delta > 0;
        a.x_extents = a.freq_extents = a.marks_extents = {&n, 1};
        return a;
    }
    // elements [begin, end)
    Data part(std::size_t begin, std::size_t end) const {
        const auto cut = [&](const std::vector<double>& v) {
            return v.empty() ? v : std::vector<double>(v.begin() + begin, v.begin() + end);
        };
        return {cut(x), cut(freq), cut(marks)};
    }
};

struct Case {
    const char* name;
    Data data;
    double delta;
};

std::vector<Case> cases() {
    std::mt19937_64 rng(5);
    std::normal_distribution<double> normal;
    std::uniform_int_distribution<int> small(0, 4);
    Data integers, weighted, clipped, off;
    for (int i = 0; i < 3000; ++i) {
        const double v = std::round(6 * normal(rng));
        integers.x.push_back(v == 0 && i % 2 ? -0.0 : v);
        weighted.x.push_back(v / 4);
        weighted.freq.push_back(small(rng));
        clipped.x.push_back(std::clamp(v, -9.0, 9.0));
        clipped.marks.push_back(std::fabs(v) >= 9 ? 1 : 0);
    }
    off = integers;
    off.x[100] = 2.3;  // two values off the grid
    off.x[2000] = -4.7;
    return {{"integers and signed zeros, resolution 1", integers, 1},
            {"integers and two values off the grid, resolution 1", off, 1},
            {"quarters, whole weights with zeros, resolution 1/4", weighted, 0.25},
            {"clipped at 9 and censored, resolution 1", clipped, 1}};
}

// The same verdict, warning, estimate and count of values off the grid; the first of
// them too where the chunks came in their order.
void expect_same(const km::FitReport& got, const km::FitReport& want, const char* what,
                 bool in_order = true) {
    EXPECT_EQ(got.verdict.rule, want.verdict.rule) << what;
    EXPECT_EQ(got.warning, want.warning) << what;
    EXPECT_EQ(got.off_grid.count, want.off_grid.count) << what;
    if (in_order && want.off_grid.count > 0) {
        EXPECT_EQ(got.off_grid.example, want.off_grid.example) << what;
    }
    EXPECT_TRUE(kolvar_test::same_estimate(got.estimate, want.estimate))
        << what << std::hexfloat << ": R " << got.estimate.R << " " << want.estimate.R;
}

TEST(CellCounts, ChunksOrdersAndMergesFitAsTheWhole) {
    for (Case& c : cases()) {
        const km::FitReport whole = km::checked_fit(c.data.arguments(c.delta), 0.05);
        ASSERT_EQ(whole.verdict.rule, km::Rule::ok) << c.name;
        const std::size_t n = c.data.x.size();
        std::vector<Data> chunks;
        const std::size_t cuts[] = {0, 1, n / 3, n / 3, n / 2, n - 7, n};
        for (std::size_t k = 0; k + 1 < std::size(cuts); ++k)
            chunks.push_back(c.data.part(cuts[k], cuts[k + 1]));  // one empty chunk
        km::CellCounts in_order(c.delta), reversed(c.delta), left(c.delta), right(c.delta);
        for (std::size_t k = 0; k < chunks.size(); ++k) {
            EXPECT_EQ(in_order.add(chunks[k].arguments(0)).rule, km::Rule::ok);
            EXPECT_EQ(reversed.add(chunks[chunks.size() - 1 - k].arguments(0)).rule, km::Rule::ok);
            (k % 2 ? left : right).add(chunks[k].arguments(0));
        }
        expect_same(in_order.fit(0.05), whole, c.name);
        expect_same(reversed.fit(0.05), whole, c.name, false);
        EXPECT_EQ(right.merge(left).rule, km::Rule::ok);
        expect_same(right.fit(0.05), whole, c.name, false);
        expect_same(km::CellCounts(in_order.state()).fit(0.05), whole, c.name);
        // the distinct cells with their summed frequencies
        double sum = 0;
        for (const km::CellCounts::Cell& cell : in_order.cells()) sum += cell.count;
        EXPECT_EQ(sum, whole.estimate.count) << c.name;
        // a merge with itself doubles every frequency: the same R and beta
        km::CellCounts twice = in_order;
        twice.merge(twice);
        const km::Estimate e = twice.fit(0.05).estimate;
        EXPECT_EQ(e.R, whole.estimate.R) << c.name;
        EXPECT_EQ(e.beta, whole.estimate.beta) << c.name;
        EXPECT_EQ(e.count, 2 * whole.estimate.count) << c.name;
    }
}

TEST(CellCounts, Refusals) {
    EXPECT_EQ(km::check_counts(0).rule, km::Rule::counts_resolution);
    EXPECT_EQ(km::check_counts(HUGE_VAL).rule, km::Rule::counts_resolution);
    EXPECT_EQ(km::check_counts(0.5).rule, km::Rule::ok);
    km::CellCounts counts(1), other(0.5);
    EXPECT_EQ(counts.merge(other).rule, km::Rule::counts_resolution);
    EXPECT_EQ(counts.fit(0.05).verdict.rule, km::Rule::empty);
    Data bad{{1, NAN, 2}, {}, {}};
    const km::Verdict v = counts.add(bad.arguments(0));
    EXPECT_EQ(v.rule, km::Rule::x_not_finite);
    EXPECT_EQ(v.index, 1u);
    EXPECT_TRUE(counts.cells().empty());  // nothing of a refused chunk
    Data weightless{{1, 2}, {0, 0}, {}};
    EXPECT_EQ(counts.add(weightless.arguments(0)).rule, km::Rule::ok);
    EXPECT_EQ(counts.fit(0.05).verdict.rule, km::Rule::weights_zero);
    Data centre{{0, 0.25, -0.375}, {}, {}};  // all in the cell of 0
    counts.add(centre.arguments(0));
    EXPECT_EQ(counts.fit(0.05).verdict.rule, km::Rule::nothing_to_fit);
    EXPECT_EQ(counts.fit(1).verdict.rule, km::Rule::alpha_value);
}

}  // namespace
