// Fuzz target for the checked entry points of the likelihood fit and its likelihood
// (model/checks.hpp): 0 to 24 observations of any kind, censoring marks and
// frequencies absent or present, of x's extents or of others (each held in an array
// of exactly the elements its extents count, so that AddressSanitizer reports a read
// of an array whose extents the core did not match with x's), any resolution and
// alpha.  Properties: a refusal names a rule whose element breaks it while every
// element before it keeps it; a call taken has every element within the rules and,
// for the fit, a status other than nothing to fit, the warning of that status, and
// counts of its kinds that are sums of frequencies (at most the count where every
// frequency is finite); the likelihood refuses what the fit refuses, finite x and
// alpha aside.
//
// Input layout (missing bytes read as zero): a byte of flags, n, the extents of the
// marks and of the frequencies, then per index a tagged sample, mark and frequency;
// then the resolution and alpha.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/checks.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

namespace km = kolvar_model;
using kolvar_fuzz::Bytes;
using kolvar_fuzz::require;

// A mark: mostly 0 and 1, now and then anything.
double mark(Bytes& in) {
    const unsigned k = in.byte();
    return k < 200 ? k % 2 : kolvar_fuzz::data_value(in);
}

// A frequency: mostly small whole numbers and 0, now and then anything.
double frequency(Bytes& in) {
    const unsigned k = in.byte();
    return k < 160 ? k % 4 : kolvar_fuzz::data_value(in);
}

// Whether element v keeps the rule that refuses its kind.
bool keeps(km::Rule rule, double v) {
    switch (rule) {
        case km::Rule::x_not_finite: return std::isfinite(v);
        case km::Rule::mark_value: return v == 0 || v == 1;
        case km::Rule::freq_value: return v >= 0 && v < HUGE_VAL;
        default: return true;
    }
}

// A refusal with an element: that element breaks the rule, the ones before keep it.
void check_element(const km::Verdict& v, const std::vector<double>& x,
                   const std::vector<double>& marks, const std::vector<double>& freq) {
    if (v.index == km::no_element) return;
    const std::vector<double>* a = v.rule == km::Rule::x_not_finite ? &x
                                   : v.rule == km::Rule::mark_value ? &marks
                                   : v.rule == km::Rule::freq_value ? &freq
                                                                    : nullptr;
    require(a != nullptr && v.index < a->size(), "a refusal names an element of no array",
            static_cast<double>(v.rule), static_cast<double>(v.index));
    require(!keeps(v.rule, (*a)[v.index]), "the element named keeps the rule", (*a)[v.index],
            static_cast<double>(v.index));
    for (std::size_t i = 0; i < v.index; ++i)
        require(keeps(v.rule, (*a)[i]), "an element before the one named breaks the rule", (*a)[i],
                static_cast<double>(i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    const unsigned flags = in.byte();
    const std::size_t n = in.byte() % 25;
    // the marks' and frequencies' extents: x's, or one off, or another layout
    const auto extents_of = [&](unsigned k) -> std::vector<std::int64_t> {
        const auto m = static_cast<std::int64_t>(n);
        switch (k % 8) {
            case 0: return {m + 1};
            case 1: return {m > 0 ? m - 1 : 0};
            case 2: return {m, 1};
            default: return {m};
        }
    };
    const std::vector<std::int64_t> x_extents = {static_cast<std::int64_t>(n)};
    const std::vector<std::int64_t> marks_extents = extents_of(in.byte());
    const std::vector<std::int64_t> freq_extents = extents_of(in.byte());
    const auto count = [](const std::vector<std::int64_t>& e) {
        std::int64_t c = 1;
        for (const std::int64_t d : e) c *= d;
        return static_cast<std::size_t>(c);
    };
    std::vector<double> x(n), marks(count(marks_extents)), freq(count(freq_extents));
    for (std::size_t i = 0; i < std::max({n, marks.size(), freq.size()}); ++i) {
        const double v = kolvar_fuzz::data_value(in);
        if (i < n) x[i] = v;
        if (i < marks.size()) marks[i] = mark(in);
        if (i < freq.size()) freq[i] = frequency(in);
    }
    // an array of no elements has no data: it stands for none
    const bool with_marks = (flags & 1) && !marks.empty();
    const bool with_freq = (flags & 2) && !freq.empty();
    const bool with_resolution = flags & 4;
    const double resolution = kolvar_fuzz::data_value(in);
    const double alpha = flags & 8 ? kolvar_fuzz::data_value(in) : 0.05;

    km::Arguments a;
    a.obs.x = x.data();
    a.obs.n = n;
    a.obs.censored = with_marks ? marks.data() : nullptr;
    a.obs.freq = with_freq ? freq.data() : nullptr;
    a.obs.delta = with_resolution ? resolution : 0;
    a.resolution_given = with_resolution;
    a.x_extents = {x_extents.data(), x_extents.size()};
    a.marks_extents = {marks_extents.data(), marks_extents.size()};
    a.freq_extents = {freq_extents.data(), freq_extents.size()};

    const km::FitReport fit = km::checked_fit(a, alpha);
    const km::LikelihoodReport like = km::checked_likelihood(a, 1.5, 0.75);
    check_element(fit.verdict, x, marks, freq);
    check_element(like.verdict, x, marks, freq);
    const bool fit_only = fit.verdict.rule == km::Rule::empty ||
                          fit.verdict.rule == km::Rule::x_not_finite ||
                          fit.verdict.rule == km::Rule::alpha_value ||
                          fit.verdict.rule == km::Rule::nothing_to_fit;
    require(fit_only ? true : like.verdict.rule == fit.verdict.rule,
            "the likelihood and the fit refuse differently", static_cast<double>(like.verdict.rule),
            static_cast<double>(fit.verdict.rule));

    if (fit.verdict.rule != km::Rule::ok) {
        require(fit.warning == km::Warning::none, "a refusal with a warning",
                static_cast<double>(fit.warning), 0);
        return 0;
    }
    const km::Estimate& e = fit.estimate;
    for (std::size_t i = 0; i < n; ++i) {
        require(std::isfinite(x[i]), "a fit of a sample that is not finite", x[i], double(i));
        if (with_marks) require(keeps(km::Rule::mark_value, marks[i]), "a bad mark taken", marks[i], double(i));
        if (with_freq) require(keeps(km::Rule::freq_value, freq[i]), "a bad frequency taken", freq[i], double(i));
    }
    require(e.status != km::FitStatus::nothing, "nothing to fit taken", e.R, e.beta);
    require(fit.warning == km::warning_of(e.status), "a warning of another status",
            static_cast<double>(fit.warning), static_cast<double>(e.status));
    require(e.zeros >= 0 && e.censored >= 0 && e.cells >= 0, "a negative count of a kind",
            e.zeros, e.censored);
    require(!(e.count < HUGE_VAL) || e.zeros + e.censored + e.cells <= e.count * (1 + 0x1p-40),
            "the kinds count more than the frequencies", e.zeros + e.censored + e.cells, e.count);
    require(e.status != km::FitStatus::zeros || e.zeros > 0, "the zeros warning without zeros",
            e.zeros, e.R);
    if (fit.warning != km::Warning::none) {
        const std::string text = km::warning_text(fit.warning, e);
        require(!text.empty(), "an empty warning", e.R, e.zeros);
    }
    return 0;
}
