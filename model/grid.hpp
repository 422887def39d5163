#pragma once
// Whether observations given with a resolution delta lie on the grid of that step
// that the cells assume: the whole multiples k * delta (the cell of 0 is
// [-delta/2, delta/2], each value the centre of its cell).  Values at (k + 1/2) delta,
// a grid of the same step offset by half of it, are off this one: odd integers with
// delta = 2 are integers whose step is 1.
//
// A value x is on the grid where q = x / delta is within 2^-20 max(1, |q|) of a whole
// number: wide enough for values rounded to the grid in single precision (relative
// error 2^-24 of x, of q with it) or written with 7 significant digits and for every
// double delta (0.1 is not one: round(x/0.1)*0.1 lies within some ulps of k * 0.1); a
// value off the grid by a uniform fraction passes with probability 2^-19.  Beyond
// |q| = 2^20 every value passes (cells that narrow against the values change
// nothing).  One pass, a division and a rounding an element.

#include <limits>
#include <string>

#include "model/likelihood.hpp"

namespace kolvar_model {

// The observations of non-zero frequency off the grid of step delta: how many, the
// first of them, and delta; count 0 (example NaN) where every one is on it or no
// resolution is given.
struct OffGrid {
    double count = 0;
    double example = std::numeric_limits<double>::quiet_NaN();
    double delta = std::numeric_limits<double>::quiet_NaN();
};

// The check of obs (obs.delta > 0 and finite, the values finite); nothing where
// obs.delta is 0.
OffGrid grid_check(const Observations& obs);

// The text of the warning offGrid (model/refusals.hpp) for g.
std::string off_grid_text(const OffGrid& g);

}  // namespace kolvar_model
