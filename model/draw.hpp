#pragma once
// Random draws from the exponential-power density
//   p(x) = R * beta^(1/R) / (2 * Gamma(1/R)) * exp(-beta * |x|^R)
// out of the host's own generators, so that the host's seed reproduces them: beta |X|^R
// is a gamma variate G of shape a = 1/R, drawn by Marsaglia and Tsang's method (ACM TOMS
// 26, 2000) from one standard normal and one uniform number per trial, and
// X = S (G/beta)^(1/R) with the sign S taken from the trial's uniform.
//
// Order of the generators' calls, the same for scalar parameters and columns of them
// (it is part of the draws: a host's stream gives the same draws only in this order):
// the draws go in blocks of draw_block elements; in a block of b elements,
//   round 0        normal(b), uniform(b): one trial per element;
//   round r        (r = 1 ... draw_rounds) for the k elements whose trials were all
//                  rejected, normal(2k), uniform(2k): two trials each;
//   then           uniform(c) for the c elements with R > 1 (G(a) = G(a + 1) U^(1/a)).
// A generator is never called for 0 values.  Every round accepts nine tenths of the
// trials or more, so that only generators that do not draw normal and uniform numbers
// exhaust the rounds; the elements left are NaN, and so are the blocks after.
//
// Leaving by a generator: a host may end its generator's call by its own error, as a
// C++ exception or as a long jump past every frame of the draw (a MEX host's
// mexCallMATLAB does either).  So that either leaves nothing behind, ggd_draw owns no
// memory and no object with a destructor while a generator runs, and is not noexcept: its working memory is
// the caller's (DrawMemory: a MEX gateway takes it from mxMalloc, which the host frees
// however the call ends; a front end whose errors unwind may take it from objects of
// its own frame), the generators are a plain function and a pointer, and the state
// between calls lives in the caller's arrays x and DrawMemory alone.  A long jump
// leaves x partly drawn; an exception likewise: the caller discards it.

#include <cstddef>

#include "model/distribution.hpp"

namespace kolvar_model {

constexpr std::size_t draw_block = 65536;
// Elements decided before they are transformed: 16 blocks.
constexpr std::size_t draw_span = 16 * draw_block;
constexpr int draw_rounds = 64;

// A generator of the host: fill(context, out, n) writes n values to out[0, n) (standard
// normal, or uniform on [0, 1)), and returns false when it could not, which ends the
// draw.  It may also leave by an exception or a long jump (above).
struct Generator {
    bool (*fill)(void* context, double* out, std::size_t n);
    void* context;
};

// The caller's working memory for a draw of count elements, with b = draw_width(count):
// normal and uniform hold 2 b doubles, target b indices, sign span_width(count) doubles.
struct DrawMemory {
    double* normal;
    double* uniform;
    std::size_t* target;
    double* sign;
};

// Elements of the largest block of a draw of count elements: min(count, draw_block).
inline std::size_t draw_width(std::size_t count) { return count < draw_block ? count : draw_block; }

// Elements of the largest span of a draw of count elements: min(count, draw_span).
inline std::size_t span_width(std::size_t count) { return count < draw_span ? count : draw_span; }

enum class DrawStatus {
    drawn,      // every element drawn
    exhausted,  // some element got no accepted trial in all the rounds: NaN there and after
    refused,    // a generator's fill returned false: x is incomplete
};

// count draws into x for R and beta (valid, Columns of 1 or count values).  The
// transforms of the accepted trials run on up to `threads` threads, between the
// generators' calls; the draws are the same for every count.
DrawStatus ggd_draw(Column R, Column beta, double* x, std::size_t count, Generator normal,
                    Generator uniform, DrawMemory memory, unsigned threads = 1);

}  // namespace kolvar_model
