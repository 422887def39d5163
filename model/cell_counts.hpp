#pragma once
// CellCounts: the observations of a likelihood fit with a resolution kept as their
// distinct cells and tails with summed frequencies, filled chunk by chunk and merged
// with others of the same resolution, so that data larger than memory, or spread over
// processes, are fitted in the memory of their cells.
//
// fit() gives ggd_fit's estimate of all the chunks concatenated in the order they were
// added (a merge appends the other's chunks), bit for bit, where the frequencies are
// whole numbers (or none) with a total up to 2^53: every sum of them is then exact,
// whatever its order.  Other frequencies are summed in the order of arrival, per cell,
// where ggd_fit sums them in the order of its sort: the last bits of a sum may differ.
// Two values whose magnitudes below 2^-1022 of the largest share one scaled magnitude
// keep the logarithm of one of them, not necessarily ggd_fit's.  The grid check
// (model/grid.hpp) runs on each chunk as it is added: the fit's off_grid is that of
// the chunks concatenated.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "model/checks.hpp"
#include "model/grid.hpp"
#include "model/tally.hpp"

namespace kolvar_model {

class CellCounts {
public:
    // Counts of resolution delta; check_counts(delta) decides whether it may be one.
    explicit CellCounts(double delta) : delta_(delta) { off_.delta = delta; }

    // Adds the observations of a chunk (its delta and resolution_given are ignored):
    // the verdict of check_chunk, and nothing added unless it is ok.  Throws
    // std::bad_alloc (the counts are then unspecified).
    Verdict add(const Arguments& chunk);
    // Adds every observation of other: counts_resolution (and nothing added) where its
    // resolution is not this one's.
    Verdict merge(const CellCounts& other);
    // The fit of every observation added: the verdict (empty where nothing was added,
    // weights_zero where every frequency was 0, then alpha_value and nothing_to_fit, as
    // checked_fit gives them) and the estimate with its warning.
    FitReport fit(double alpha, kolvar_estimator::PassCheck check = {}) const;

    // One distinct cell (censored: a tail), its value |x| and summed frequency.
    struct Cell {
        double value;
        bool censored;
        double count;
    };
    // The cells in increasing value, the uncensored ones first.
    std::vector<Cell> cells() const;

    // Everything the counts hold, to store them and make them again (State), e.g. to
    // send them to another process; counts made from a state fit as the original.
    struct State {
        double delta = 0;
        double largest = 0;   // of |x| with non-zero frequency, and delta
        double most = 0;      // of the frequencies
        double count = 0;     // sum of the frequencies in the order of arrival
        double total = 0;     // sum of their magnitudes
        std::uint64_t n = 0;  // observations added
        bool weighted = false;
        std::vector<Cell> cells;  // in the order of their first arrival
        double off_grid = 0;      // observations off the grid (OffGrid::count)
        double off_example = std::numeric_limits<double>::quiet_NaN();  // the first of them
    };
    State state() const;
    explicit CellCounts(const State& s);

    double resolution() const { return delta_; }

private:
    void add_cell(double value, bool censored, double f);
    void add_off_grid(const OffGrid& g);
    double delta_;
    OffGrid off_;
    double largest_ = 0, most_ = 0, count_ = 0, total_ = 0;
    std::uint64_t n_ = 0;
    bool weighted_ = false;
    Tally cells_, tails_;  // by value: m is |x|, count the summed frequency
};

// The resolution of counts: ok, or counts_resolution where delta is not positive and
// finite.
Verdict check_counts(double delta);

}  // namespace kolvar_model
