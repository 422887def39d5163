#pragma once
// The distinct values of a list of entries with their summed counts, counted by value
// (open addressing on the bits of the value) instead of sorted: for the cells and tails
// of a data set (cells.cpp) and the stream of cell counts (cell_counts.hpp).  The sums
// are those of any other order of addition where they are exact: whole-number counts
// with a total up to exact_total.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "model/cells.hpp"

namespace kolvar_model {

// Sums of whole numbers up to 2^53 are exact in every order.
constexpr double exact_total = 0x1p53;

class Tally {
public:
    // Adds d.count to the entry of value d.m (-0 as +0, as comparisons have it), or
    // makes d its entry.  Throws std::bad_alloc.
    void add(const Distinct& d) {
        const double m = d.m + 0.0;
        std::uint64_t key;
        std::memcpy(&key, &m, sizeof key);
        if (!list_.empty() && key == last_key_) {  // runs of one value
            list_[last_].count += d.count;
            return;
        }
        if (2 * (list_.size() + 1) > slots_.size()) grow();
        std::size_t s = slot(key);
        while (slots_[s] != none) {
            const std::size_t at = slots_[s];
            if (keys_[at] == key) {
                list_[at].count += d.count;
                last_ = at;
                last_key_ = key;
                return;
            }
            s = (s + 1) & (slots_.size() - 1);
        }
        slots_[s] = list_.size();
        last_ = list_.size();
        last_key_ = key;
        keys_.push_back(key);
        list_.push_back({m, d.log_m, d.count});
    }
    // The entries in the order of their first addition.
    const std::vector<Distinct>& entries() const { return list_; }
    // The entries in increasing value (the tally is left empty).
    std::vector<Distinct> sorted() {
        std::vector<Distinct> out = std::move(list_);
        std::sort(out.begin(), out.end(),
                  [](const Distinct& x, const Distinct& y) { return x.m < y.m; });
        *this = Tally();
        return out;
    }

private:
    static constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    std::size_t slot(std::uint64_t key) const {
        // Fibonacci hashing: the top bits of key times 2^64 / golden ratio
        return static_cast<std::size_t>((key * 0x9e3779b97f4a7c15u) >> shift_);
    }
    void grow() {
        const std::size_t size = slots_.empty() ? 64 : 2 * slots_.size();
        shift_ = 64;
        for (std::size_t s = size; s > 1; s /= 2) --shift_;
        slots_.assign(size, none);
        for (std::size_t at = 0; at < keys_.size(); ++at) {
            std::size_t s = slot(keys_[at]);
            while (slots_[s] != none) s = (s + 1) & (size - 1);
            slots_[s] = at;
        }
    }
    std::vector<std::size_t> slots_;
    std::vector<std::uint64_t> keys_;
    std::vector<Distinct> list_;
    std::size_t last_ = 0;
    std::uint64_t last_key_ = 0;
    int shift_ = 64;
};

}  // namespace kolvar_model
