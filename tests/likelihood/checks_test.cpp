// The rules of model/checks.hpp, once for every front end: a table of argument sets
// with the rule and element each must be refused by (or none), for the fit and the
// likelihood; the weights of the plain fit; the sizes of the distribution functions;
// the warnings and the counts they show.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/checks.hpp"

namespace km = kolvar_model;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// The index expected when no single element is to blame, as for a shape, a resolution, an alpha or
// weights that sum to 0.
constexpr std::size_t none = km::no_element;
using Values = std::optional<std::vector<double>>;
using Dims = std::vector<std::int64_t>;

// One call's arguments, the extents of an array its count unless given.
struct Call {
    // Not explicit and mostly defaulted, so that a row of the table can be a braced list. A {} for
    // marks or freq means the array is absent, which differs from an array without elements. Only
    // the marks can be given extents that disagree with their count; those of freq follow its
    // size.
    Call(std::vector<double> x_, Values marks_ = {}, Values freq_ = {},
         std::optional<double> resolution_ = {}, double alpha_ = 0.05,
         std::optional<Dims> marks_dims_ = {})
        : x(std::move(x_)), marks(std::move(marks_)), freq(std::move(freq_)),
          resolution(resolution_), alpha(alpha_), marks_dims(std::move(marks_dims_)) {}

    std::vector<double> x;
    Values marks, freq;
    // Optional, because an absent resolution and a resolution of 0 are different calls: the first
    // means exact values, the second is refused.
    std::optional<double> resolution;
    double alpha;
    // Members and not locals, because the extents handed out by arguments() point into them.
    std::optional<Dims> marks_dims, freq_dims;
    Dims x_dims;

    // Fills in the extents and returns pointers into this Call. The Call must outlive the result
    // and must not be copied over, moved or resized while the result is in use.
    km::Arguments arguments() {
        const auto dims = [](const std::vector<double>& v) {
            return Dims{static_cast<std::int64_t>(v.size())};
        };
        x_dims = dims(x);
        // Extents given by the row win: in "marks transposed", {1, 3} has the right count of 3 but
        // the wrong shape. An absent array gets no dimensions. What is filled in here is kept, so
        // a second call does not follow a change in the size of marks.
        if (!marks_dims) marks_dims = marks ? dims(*marks) : Dims{};
        if (!freq_dims) freq_dims = freq ? dims(*freq) : Dims{};
        km::Arguments a;
        a.obs.x = x.data();
        a.obs.n = x.size();
        a.obs.censored = marks ? marks->data() : nullptr;
        a.obs.freq = freq ? freq->data() : nullptr;
        // An absent resolution and a given 0 both arrive as 0 here, so only the flag on the next
        // line tells them apart.
        a.obs.delta = resolution.value_or(0);
        a.resolution_given = resolution.has_value();
        a.x_extents = {x_dims.data(), x_dims.size()};
        a.marks_extents = {marks_dims->data(), marks_dims->size()};
        a.freq_extents = {freq_dims->data(), freq_dims->size()};
        return a;
    }
};

// The words are looked up by the number of the rule, so that table must keep the order of the
// enum.
std::string name(km::Rule r) { return km::refusal_words[static_cast<int>(r)].mnemonic; }

}  // namespace

// Rows with two faults fix the order of the checks: x, marks, freq, resolution, alpha. In "marks
// before freq" the mark 5 at element 2 is reported, although the frequency -1 at element 0 is bad
// too.
TEST(Checks, EachRuleRefusesItsArgumentsAtTheFirstBadElement) {
    using R = km::Rule;
    // Values that pass by themselves, so that a row using them can be refused only for its other
    // arguments.
    const std::vector<double> ok = {1, -2, 0.5};
    // clang-format off
    const struct {
        const char* label;
        Call call;
        // Besides bad arguments, this covers good ones that leave nothing to fit. With resolution
        // 1, the values 0.4 and -0.3 fall in the cell of 0 and are refused, while a single 0.5
        // falls outside it and is enough for a fit.
        R fit_rule;
        // Compared for the fit only; for the likelihood the loop looks at the rule alone.
        std::size_t index;
        R like_rule;  // the likelihood: no finite x, no alpha, nothing to fit
    } cases[] = {
        {"taken",                  {ok},                                       R::ok,               none, R::ok},
        {"taken, every kind",      {ok, {{0, 1, 0}}, {{1, 2, 0}}, 0.25},       R::ok,               none, R::ok},
        {"empty",                  {{}},                                       R::empty,            none, R::ok},
        {"NaN",                    {{1, NaN, 3}},                              R::x_not_finite,     1,    R::ok},
        {"first of two Inf",       {{1, inf, -inf}},                           R::x_not_finite,     1,    R::ok},
        {"-Inf last",              {{1, 2, -inf}},                             R::x_not_finite,     2,    R::ok},
        {"x before marks",         {{NaN, 1}, {{2, 0}}},                       R::x_not_finite,     0,    R::mark_value},
        {"marks one short",        {ok, {{0, 1}}},                             R::marks_shape,      none, R::marks_shape},
        {"marks transposed",       {ok, {{0, 1, 0}}, {}, {}, 0.05, Dims{1, 3}}, R::marks_shape,     none, R::marks_shape},
        {"mark 2",                 {ok, {{0, 2, 3}}},                          R::mark_value,       1,    R::mark_value},
        {"mark NaN",               {ok, {{NaN, 0, 0}}},                        R::mark_value,       0,    R::mark_value},
        {"mark -0 taken",          {ok, {{-0.0, 1, 0}}},                       R::ok,               none, R::ok},
        {"marks before freq",      {ok, {{0, 0, 5}}, {{-1, 1, 1}}},            R::mark_value,       2,    R::mark_value},
        {"freq one long",          {ok, {}, {{1, 1, 1, 1}}},                   R::freq_shape,       none, R::freq_shape},
        {"freq negative",          {ok, {}, {{1, -1, 1}}},                     R::freq_value,       1,    R::freq_value},
        {"freq -denorm",           {ok, {}, {{1, 1, -0x1p-1074}}},             R::freq_value,       2,    R::freq_value},
        {"freq NaN",               {ok, {}, {{NaN, 1, 1}}},                    R::freq_value,       0,    R::freq_value},
        {"freq Inf",               {ok, {}, {{1, inf, 1}}},                    R::freq_value,       1,    R::freq_value},
        {"freq all 0",             {ok, {}, {{0, -0.0, 0}}},                   R::weights_zero,     none, R::weights_zero},
        {"freq 1e308 taken",       {ok, {}, {{1e308, 1e308, 1e308}}},          R::ok,               none, R::ok},
        {"resolution 0",           {ok, {}, {}, 0.0},                          R::resolution_value, none, R::resolution_value},
        {"resolution -1",          {ok, {}, {}, -1.0},                         R::resolution_value, none, R::resolution_value},
        {"resolution Inf",         {ok, {}, {}, inf},                          R::resolution_value, none, R::resolution_value},
        {"resolution NaN",         {ok, {}, {}, NaN},                          R::resolution_value, none, R::resolution_value},
        {"resolution denorm",      {ok, {}, {}, 0x1p-1074},                    R::ok,               none, R::ok},
        {"freq before resolution", {ok, {}, {{1, -1, 1}}, 0.0},                R::freq_value,       1,    R::freq_value},
        {"alpha 0",                {ok, {}, {}, {}, 0},                        R::alpha_value,      none, R::ok},
        {"alpha 1",                {ok, {}, {}, {}, 1},                        R::alpha_value,      none, R::ok},
        {"alpha NaN",              {ok, {}, {}, {}, NaN},                      R::alpha_value,      none, R::ok},
        {"alpha 1e-320",           {ok, {}, {}, {}, 1e-320},                   R::ok,               none, R::ok},
        {"resolution before alpha", {ok, {}, {}, 0.0, 2},                      R::resolution_value, none, R::resolution_value},
        {"all zeros",              {{0, 0, -0.0}},                             R::nothing_to_fit,   none, R::ok},
        {"all censored",           {ok, {{1, 1, 1}}},                          R::nothing_to_fit,   none, R::ok},
        {"values of frequency 0",  {{0, 2, 3}, {}, {{1, 0, 0}}},               R::nothing_to_fit,   none, R::ok},
        {"all in the cell of 0",   {{0, 0.4, -0.3}, {}, {}, 1.0},              R::nothing_to_fit,   none, R::ok},
        {"a cell clear of 0",      {{0, 0.5, -0.4}, {}, {}, 1.0},              R::ok,               none, R::ok},
    };
    // clang-format on
    for (auto c : cases) {
        SCOPED_TRACE(c.label);
        // The loop variable is a copy because arguments() writes the extents into its Call. The
        // pointers in a lead into that copy, so a must not be kept beyond this pass.
        const km::Arguments a = c.call.arguments();
        const km::FitReport fit = km::checked_fit(a, c.call.alpha);
        // Comparing the names makes a failure print a readable mnemonic; the next line compares
        // the rules themselves, which would still differ if two shared a name.
        EXPECT_EQ(name(fit.verdict.rule), name(c.fit_rule));
        EXPECT_EQ(fit.verdict.rule, c.fit_rule);
        EXPECT_EQ(fit.verdict.index, c.index);
        const km::LikelihoodReport like = km::checked_likelihood(a, 2, 0.5);
        EXPECT_EQ(like.verdict.rule, c.like_rule);
        // A refused call must give NaN, not a number that could pass for a result. Nothing is
        // asked of nll when the call is taken, since rows with NaN or Inf in x are taken too.
        if (c.like_rule != R::ok) {
            EXPECT_TRUE(std::isnan(like.likelihood.nll));
        }
        // This includes the rows whose arguments are all valid but leave nothing to fit.
        if (fit.verdict.rule != R::ok) {
            EXPECT_TRUE(std::isnan(fit.estimate.R));
        }
    }
}

TEST(Checks, TooManyObservationsAreRefusedUnread) {
    // n beyond what the fit counts, with x pointing at one double: nothing is read
    const double x = 1;
    km::Arguments a;
    a.obs.x = &x;
    // 2^31 = 2147483648 is one more than the largest 32-bit int. The 1 is widened before the
    // shift, since an int could not hold the result.
    a.obs.n = std::size_t{1} << 31;
    const std::int64_t n = std::int64_t{1} << 31;
    // The extent agrees with obs.n, so a mismatch between the two cannot be the reason for the
    // refusal.
    a.x_extents = {&n, 1};
    EXPECT_EQ(km::checked_fit(a, 0.05).verdict.rule, km::Rule::too_long);
    EXPECT_EQ(km::checked_likelihood(a, 2, 0.5).verdict.rule, km::Rule::too_long);
}

// Unlike frequencies, these weights may be negative, but they must be finite and their sum must
// not be 0. Two weights of 1e300 and two of -1e300 cancel, so they are refused although none of
// them is 0, while a single 2^-1074, the smallest positive double, is enough.
TEST(Checks, WeightsOfThePlainFit) {
    // clang-format off
    const struct {
        std::vector<double> g;
        km::Rule rule;
        std::size_t index;
    } cases[] = {
        {{1, 2, 3}, km::Rule::ok, none},
        {{1, -2, 3}, km::Rule::ok, none},               // negative weights are used as given
        {{1, NaN, inf}, km::Rule::weight_value, 1},
        {{-inf, 1}, km::Rule::weight_value, 0},
        {{0, -0.0, 0}, km::Rule::weights_zero, none},
        {{1e300, -1e300, 1e300, -1e300}, km::Rule::weights_zero, none},  // summed without overflow
        {{0x1p-1074, 0}, km::Rule::ok, none},
    };
    // clang-format on
    for (const auto& c : cases) {
        // The first bad element is the one reported: for {1, NaN, inf} the index is 1, not 2.
        const km::Verdict v = km::check_weights(c.g.data(), c.g.size());
        EXPECT_EQ(v.rule, c.rule) << c.g[0];
        EXPECT_EQ(v.index, c.index) << c.g[0];
    }
}

// A scalar, here {1, 1}, goes with any size. The other arguments must agree in every dimension
// with the first one that is not a scalar, and the index names the first that does not.
TEST(Checks, SizesOfTheDistributionFunctions) {
    const Dims s{1, 1}, m23{2, 3}, m32{3, 2}, e{0, 3}, n{2, 3, 4};
    // args is taken by value and owns the dimensions while the extents point into it. The verdict
    // is only read for its rule and index after they are gone.
    const auto check = [](std::vector<Dims> args) {
        std::vector<km::Extents> e;
        for (const Dims& d : args) e.push_back({d.data(), d.size()});
        return km::check_sizes(e.data(), e.size());
    };
    EXPECT_EQ(check({s, s, s}).rule, km::Rule::ok);
    EXPECT_EQ(check({m23, s, m23}).rule, km::Rule::ok);
    EXPECT_EQ(check({s, e, e}).rule, km::Rule::ok);  // empty arrays are not scalars
    // The scalar is passed over, {2, 3} sets the size, and {3, 2} at place 2 disagrees although
    // both hold six elements.
    const km::Verdict v = check({s, m23, m32});
    EXPECT_EQ(v.rule, km::Rule::size_mismatch);
    EXPECT_EQ(v.index, 2u);
    // An empty {0, 3} sets the size too, so it is {2, 3} at place 2 that is refused.
    EXPECT_EQ(check({e, s, m23}).index, 2u);
    EXPECT_EQ(check({n, Dims{2, 12}, s}).index, 1u);  // the same count, another shape
}

// The reproducer of the drift between the front ends: the warning counts the exact
// zeros, not the censored ones, and the counts of the kinds are the frequencies' sums.
TEST(Checks, TheFitCountsTheKindsThatItsWarningsName) {
    // Each block of ten values holds three zeros. Over the 20 blocks a value has frequency 1 ten
    // times and 2 ten times, 30 in all, which makes 90 for the zeros and 300 for all uncensored
    // values.
    std::vector<double> x, marks, freq;
    const double values[] = {0, 0.5, -1, 1.5, 0, -0.5, 2, 0, 1, -1.5};
    for (int k = 0; k < 20; ++k)
        for (const double v : values) {
            x.push_back(v);
            marks.push_back(0);
            freq.push_back(1 + k % 2);
        }
    // 3 zeros censored, of frequency 4 each; 2 values censored, of frequency 1
    for (const double v : {0.0, 0.0, 0.0, 3.0, -3.0}) {
        x.push_back(v);
        marks.push_back(1);
        freq.push_back(v == 0 ? 4 : 1);
    }
    // The Call copies the three arrays, so they can be used again below with a resolution.
    Call c{x, marks, freq};
    const km::FitReport r = km::checked_fit(c.arguments(), 0.05);
    ASSERT_EQ(r.verdict.rule, km::Rule::ok);
    // Counting the censored zeros as well would add 3 * 4 = 12 and give 102.
    EXPECT_EQ(r.estimate.zeros, 3 * (10 + 20));  // 3 zeros a block, frequencies 1 and 2
    EXPECT_EQ(r.estimate.censored, 3 * 4 + 2);
    EXPECT_EQ(r.estimate.cells, 0);
    ASSERT_EQ(r.estimate.status, km::FitStatus::zeros);
    ASSERT_EQ(r.warning, km::Warning::zeros);
    const std::string text = km::warning_text(r.warning, r.estimate);
    // The first 38 characters stop just before the printed R, so the count is fixed here but the
    // digits of the estimate are not.
    EXPECT_EQ(text.substr(0, 38), "90 exact zeros drove R towards 0 (R = ");

    // with a resolution the same values are cells: no exact zeros, no warning
    Call q{x, marks, freq, 0.5};
    const km::FitReport cells = km::checked_fit(q.arguments(), 0.05);
    EXPECT_EQ(cells.estimate.zeros, 0);
    // All the uncensored frequencies, zeros included; the 14 of the censored values stay out of
    // this count.
    EXPECT_EQ(cells.estimate.cells, 300);
    EXPECT_EQ(cells.warning, km::Warning::none);
}

TEST(Checks, EveryStatusMapsToItsWarning) {
    EXPECT_EQ(km::warning_of(km::FitStatus::interior), km::Warning::none);
    EXPECT_EQ(km::warning_of(km::FitStatus::cap), km::Warning::cap);
    EXPECT_EQ(km::warning_of(km::FitStatus::zeros), km::Warning::zeros);
    EXPECT_EQ(km::warning_of(km::FitStatus::nothing), km::Warning::nothing);
    // Only the two fields that the text on zeros shows are filled in; the rest stay at their
    // initial values.
    km::Estimate e{};
    e.R = 1.7763568394002506e-16;
    e.zeros = 42;
    // R appears with six significant digits, 1.7763568394002506e-16 as 1.77636e-16. The whole text
    // is compared, so any change of wording must be made here too.
    EXPECT_EQ(km::warning_text(km::Warning::zeros, e),
              "42 exact zeros drove R towards 0 (R = 1.77636e-16, below the smallest trial "
              "exponent 0.05): a point mass at 0 has no density; quantized data need the step of "
              "their grid as the resolution");
    // The same estimate is used, and its R is nowhere near 20, so the 20 in this text is the cap
    // itself and not the fitted R.
    EXPECT_EQ(km::warning_text(km::Warning::cap, e).substr(0, 58),
              "the likelihood has no maximum below the cap R = 20 of the ");
    // The bound is the enum's own count, so a rule added before it is covered without a change
    // here. Entry 0 is left out.
    for (int r = 1; r < static_cast<int>(km::Rule::count); ++r) {
        EXPECT_STRNE(km::refusal_words[r].mnemonic, "") << r;
        EXPECT_STRNE(km::refusal_words[r].text, "") << r;
    }
}

TEST(Checks, ThePlainFitWarnsAsTheLikelihoodFitWould) {
    const std::vector<double> x = {0, 0, 1, -2, 0};
    const std::vector<double> g = {1, 0, 2, 1, 3};
    const km::FitReport r = km::plain_report(x.data(), g.data(), x.size(), 0.01, 1);
    // Zeros are counted by weight, not by number: the three zeros weigh 1 + 0 + 3 = 4.
    EXPECT_EQ(r.estimate.zeros, 4);
    EXPECT_EQ(r.warning, km::Warning::zeros);
    EXPECT_EQ(km::plain_report(x.data(), nullptr, x.size(), 20, 1).warning, km::Warning::cap);
    // The data still hold three zeros, so zeros alone do not bring a warning; the fourth argument
    // decides, with 0.01 giving zeros, 20 giving cap and 1.3 giving none.
    EXPECT_EQ(km::plain_report(x.data(), nullptr, x.size(), 1.3, 1).warning, km::Warning::none);
    const std::vector<double> zeros = {0, -0.0};
    // Both signs of 0 count as zero. With no other value in the data the warning is nothing, even
    // at 20, where the data above gave cap.
    EXPECT_EQ(km::plain_report(zeros.data(), nullptr, 2, 20, inf).warning, km::Warning::nothing);
    const std::vector<double> with_nan = {1, NaN, 0};
    // With a NaN in the data and as the last argument, 20 no longer brings the cap warning.
    EXPECT_EQ(km::plain_report(with_nan.data(), nullptr, 3, 20, NaN).warning, km::Warning::none);
}
