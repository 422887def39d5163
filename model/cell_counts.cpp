// The stream of cell counts: see cell_counts.hpp.
//
// The counts keep what ggd_fit reads of its observations besides the cells: the
// largest magnitude and the largest frequency (the powers of two of the data set's
// units) and the sum of the frequencies in the order of arrival.  The fit forms the data set of the
// distinct values with their summed frequencies (cells.hpp's data_set of them), then takes it to
// the units of the largest single frequency and to the count summed in order, which ggd_fit would
// have: for whole numbers up to 2^53 each of those steps is exact.

#include "model/cell_counts.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace kolvar_model {

namespace {

// The power of two 2^e near a positive finite x (0 otherwise), as data_set takes it.
int exponent_of(double x) { return x > 0 && x < HUGE_VAL ? std::ilogb(x) : 0; }

}  // namespace

Verdict check_counts(double delta) {
    return check_resolution(delta).rule == Rule::ok ? Verdict{}
                                                    : Verdict{Rule::counts_resolution, no_element};
}

void CellCounts::add_cell(double value, bool censored, double f) {
    (censored ? tails_ : cells_).add({value, 0, f});
}

void CellCounts::add_off_grid(const OffGrid& g) {
    if (g.count > 0 && off_.count == 0) off_.example = g.example;
    off_.count += g.count;
}

Verdict CellCounts::add(const Arguments& chunk) {
    const Verdict v = check_chunk(chunk);
    if (v.rule != Rule::ok) return v;
    Observations obs = chunk.obs;
    obs.delta = delta_;
    add_off_grid(grid_check(obs));
    if (obs.freq) weighted_ = true;
    n_ += obs.n;
    for (std::size_t i = 0; i < obs.n; ++i) {
        const double f = obs.freq ? obs.freq[i] : 1;
        count_ += f;
        if (f == 0) continue;  // left out, whatever its value
        const double m = std::fabs(obs.x[i]);
        largest_ = std::max(largest_, m);
        most_ = std::max(most_, f);
        total_ += f;
        add_cell(m, obs.censored && obs.censored[i] != 0, f);
    }
    return {};
}

Verdict CellCounts::merge(const CellCounts& other) {
    if (!(other.delta_ == delta_)) return {Rule::counts_resolution, no_element};
    const State s = other.state();  // a copy: other may be this
    count_ += s.count;
    largest_ = std::max(largest_, s.largest);
    most_ = std::max(most_, s.most);
    total_ += s.total;
    n_ += s.n;
    weighted_ = weighted_ || s.weighted;
    for (const Cell& c : s.cells) add_cell(c.value, c.censored, c.count);
    add_off_grid({s.off_grid, s.off_example, delta_});
    return {};
}

CellCounts::State CellCounts::state() const {
    State s{delta_, largest_, most_, count_, total_, n_,
            weighted_, {}, off_.count, off_.example};
    for (const Tally* t : {&cells_, &tails_}) {
        for (const Distinct& d : t->entries()) s.cells.push_back({d.m, t == &tails_, d.count});
    }
    return s;
}

CellCounts::CellCounts(const State& s)
    : delta_(s.delta),
      largest_(s.largest),
      most_(s.most),
      count_(s.count),
      total_(s.total),
      n_(s.n),
      weighted_(s.weighted) {
    off_.delta = delta_;
    for (const Cell& c : s.cells) add_cell(c.value, c.censored, c.count);
    add_off_grid({s.off_grid, s.off_example, delta_});
}

std::vector<CellCounts::Cell> CellCounts::cells() const {
    std::vector<Cell> out;
    for (const Tally* t : {&cells_, &tails_}) {
        std::vector<Distinct> list = t->entries();
        std::sort(list.begin(), list.end(),
                  [](const Distinct& x, const Distinct& y) { return x.m < y.m; });
        for (const Distinct& d : list) out.push_back({d.m, t == &tails_, d.count});
    }
    return out;
}

FitReport CellCounts::fit(double alpha, kolvar_estimator::PassCheck check) const {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    FitReport r{{},
                {nan,
                 nan,
                 nan,
                 {{nan, nan}, {nan, nan}},
                 {{nan, nan}, {nan, nan}},
                 0,
                 0,
                 0,
                 0,
                 FitStatus::nothing,
                 nan,
                 nan},
                Warning::none,
                {}};
    if (n_ == 0) r.verdict = {Rule::empty, no_element};
    if (r.verdict.rule == Rule::ok && weighted_ && total_ == 0) {
        r.verdict = {Rule::weights_zero, no_element};
    }
    if (r.verdict.rule == Rule::ok) r.verdict = check_alpha(alpha);
    if (r.verdict.rule != Rule::ok) return r;
    // The distinct values as observations of their summed frequencies.
    std::vector<double> x, f, marks;
    const State s = state();
    for (const Cell& c : s.cells) {
        x.push_back(c.value);
        f.push_back(c.count);
        marks.push_back(c.censored ? 1 : 0);
    }
    Observations obs;
    obs.x = x.data();
    obs.freq = f.data();
    obs.censored = marks.data();
    obs.n = x.size();
    obs.delta = delta_;
    DataSet data = data_set(obs);
    // Counts in the units of the largest single frequency, as ggd_fit forms them (a
    // power of two: exact for whole numbers), and the count summed in order.
    const int e = exponent_of(most_), shift = data.count_exponent - e;
    for (auto* list : {&data.cells, &data.tails}) {
        for (Distinct& d : *list) d.count = std::ldexp(d.count, shift);
    }
    data.count_exponent = e;
    data.count = count_;
    r.estimate = fit_cells(std::move(data), delta_, alpha, check);
    if (r.estimate.status == FitStatus::nothing) {
        r.verdict = {Rule::nothing_to_fit, no_element};
        return r;
    }
    r.warning = warning_of(r.estimate.status);
    r.off_grid = off_;
    return r;
}

}  // namespace kolvar_model
