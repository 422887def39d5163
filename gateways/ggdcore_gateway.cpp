// Entry point of the module ggdcore, the compiled numerics behind the .m
// distribution functions and the fit.  The first argument is an operation code:
//   v = ggdcore(0)                                     [fit_cap fit_first_trial]
//   y = ggdcore(1, x, R, beta)                         density
//   y = ggdcore(2, x, R, beta)                         P(X <= x)
//   y = ggdcore(3, x, R, beta)                         P(X > x)
//   x = ggdcore(4, p, R, beta)                         quantile
//   [nlogL, avar, verdict] = ggdcore(5, params, x, censoring, freq, delta)
//   [phat, pci, status, nlogL, avar, counts, verdict] =
//       ggdcore(6, x, censoring, freq, delta, alpha)
//   [x, drawn] = ggdcore(7, R, beta, m, n)             m-by-n random draws
//   v = ggdcore(8, R, beta)                            variance
//   [mnemonic, text, slot] = ggdcore(9, kind, code, facts)
//                                                      the words of a refusal or warning
//   verdict = ggdcore(10, size1, size2, ...)           sizes of a distribution function
//   y = ggdcore(11, a, b, R, beta)                     P(a < X <= b)
//   [phat, pci, counts, verdict] = ggdcore(12, x, censoring, freq, delta, alpha)
//                                                      op 6 on each column of x, in parallel
//   [phat, pci, counts, verdict, located, text] =
//       ggdcore(15, x, censoring, freq, delta, alpha, loc, R, beta)
//                                                      the fit with a location (loc [] fits
//                                                      it) and R or beta fixed ([]: free)
//   [nlogL, avar, verdict] = ggdcore(16, [R beta loc], x, censoring, freq, delta)
//                                                      op 5 at a location
//   [result, verdict] = ggdcore(17, x, censoring, freq, delta, alpha, loc, beta, R0)
//                                                      the test of R = R0: [statistic p]
//   d = ggdcore(18, R1, beta1, R2, beta2)              KL divergence of law 1 from law 2
//   [tvals, null, phat, facts, verdict] =
//       ggdcore(19, x, censoring, freq, delta, statistic, B, seed)
//                                                      goodness of fit, B replicates in
//                                                      parallel
//   h = ggdcore(20, R, beta)                           differential entropy
// Ops 5 and 6 hand their arguments to the core's checked entry points
// (model/checks.hpp), which decide every rule of the values: verdict = [rule index]
// (op 6: [rule index warning]), rule 0 where the call is taken, index the offending
// element counted from 1 (0: none); counts = [zeros censored cells] of the fit.  Text
// comes back as rows of character codes.
// The .m callers have checked the types and converted the values; this gateway checks
// the types and sizes, so that no array is ever read past its end, every check before
// any result is created.  Ops 1-4, 8, 11, 18 and 20 take each argument with one element or n, the
// non-scalar ones with the same n, and shape the result like the first non-scalar
// argument.  Op 7 runs the core's draw (model/draw.hpp) on the host's own randn and
// rand, which it calls (so that their state reproduces the draws), for R and beta of
// one element or m*n, all valid; drawn is 0 when the generators gave no accepted trial
// for some element in all the rounds (x is then NaN there).  The host's error call is
// made in mexFunction, outside any try block, with nothing owned on the stack; while
// op 7 calls the host, which may end the call with a generator's error, its working
// memory is the host's.

#include <mex.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "estimator/threads.hpp"
#include "model/batch.hpp"
#include "model/checks.hpp"
#include "model/distribution.hpp"
#include "model/divergence.hpp"
#include "model/goodness.hpp"
#include "model/draw.hpp"
#include "model/likelihood.hpp"
#include "gateways/gateway.hpp"

namespace {

using kolvar_model::Column;
using kolvar_gateway::is_real_double;
using kolvar_gateway::read_scalar;
using kolvar_gateway::Shape;
using kolvar_gateway::shape_of;

constexpr char op_message[] =
    "ggdcore: the first argument must be an operation code 0 to 12 or 15 to 20.";
constexpr char option_message[] =
    "ggdcore: loc, R, beta and R0 must be [] or real double scalars.";
constexpr char arity_message[] = "ggdcore: wrong number of arguments for the operation.";
constexpr char outputs_message[] = "ggdcore: too many outputs for the operation.";
constexpr char array_message[] = "ggdcore: the arguments must be real double arrays.";
constexpr char size_message[] =
    "ggdcore: the non-scalar arguments must have the same number of elements.";
constexpr char params_message[] = "ggdcore: params must be a real double array [R beta].";
constexpr char params_at_message[] =
    "ggdcore: params must be a real double array [R beta loc].";
constexpr char x_message[] = "ggdcore: x must be a real double array.";
constexpr char censoring_message[] = "ggdcore: censoring must be a real double array.";
constexpr char freq_message[] = "ggdcore: freq must be a real double array.";
constexpr char delta_message[] = "ggdcore: delta must be [] or a real double scalar.";
constexpr char alpha_message[] = "ggdcore: alpha must be a real double scalar.";
constexpr char dimension_message[] =
    "ggdcore: m and n must be real double scalars holding whole numbers from 0 to 2^53.";
constexpr char parameter_message[] =
    "ggdcore: R and beta must be positive finite real double arrays of 1 or m*n elements.";
constexpr char generator_message[] =
    "ggdcore: randn(k, 1) and rand(k, 1) must give real double arrays of k elements.";
constexpr char gof_message[] =
    "ggdcore: op 19 takes a statistic code 0 to 3, and B and the seed as whole numbers from "
    "0 to 2^53.";
constexpr char too_long_message[] = "ggdcore: an argument has too many elements.";
constexpr char words_message[] =
    "ggdcore: op 9 takes a kind 0 or 1, a code of its table and [R zeros] or [R zeros "
    "data_step higher_R] for a warning.";
constexpr char size_list_message[] =
    "ggdcore: op 10 takes 1 to 4 sizes, rows of at most 8 whole numbers from 0 to 2^62.";
// matlab/private/ggd_out_of_memory.m knows this text: the functions report it as their
// NAME:NoMemory.
constexpr char no_memory_message[] = "ggdcore: not enough memory for the working arrays.";

enum Op {
    OP_CONSTANTS,
    OP_PDF,
    OP_CDF,
    OP_SF,
    OP_INV,
    OP_LIKE,
    OP_FIT,
    OP_RND,
    OP_VAR,
    OP_WORDS,
    OP_SIZES,
    OP_PROB,
    OP_COLUMNS,
    OP_RESERVED_13,
    OP_RESERVED_14,
    OP_FIT_WITH,
    OP_LIKE_AT,
    OP_TEST_R,
    OP_KL,
    OP_GOF,
    OP_ENTROPY,
    OP_COUNT
};
static_assert(OP_FIT_WITH == 15 && OP_KL == 18 && OP_COUNT == 21, "the codes the .m files call");
enum { IN_OP };

// Fewest and most arguments (the op included) and most results of each op.
// Codes without an op have 0 results and are refused.
constexpr int op_least_inputs[OP_COUNT] = {1, 4, 4, 4, 4, 6, 6, 5, 3, 4, 2, 5, 6,
                                           0, 0, 9, 6, 9, 5, 8, 3};
constexpr int op_most_inputs[OP_COUNT] = {1, 4, 4, 4, 4, 6, 6, 5, 3, 4, 5, 5, 6,
                                          0, 0, 9, 6, 9, 5, 8, 3};
constexpr int op_outputs[OP_COUNT] = {1, 1, 1, 1, 1, 3, 7, 2, 1, 3, 1, 1, 4,
                                      0, 0, 6, 3, 2, 1, 5, 1};

// Elements of an array, or -1 when rows * cols does not fit the element counts
// (std::size_t) of the kernels.
std::int64_t element_count(Shape s) {
    constexpr std::int64_t most = std::numeric_limits<std::size_t>::max() < std::uint64_t(INT64_MAX)
                                      ? std::int64_t(std::numeric_limits<std::size_t>::max())
                                      : INT64_MAX;
    if (s.rows < 0 || s.cols < 0) return -1;
    if (s.rows != 0 && s.cols > most / s.rows) return -1;
    return s.rows * s.cols;
}

// The op: a real double scalar holding a whole code; OP_COUNT when it is none.
Op read_op(const mxArray* a) {
    double v = 0;
    if (!read_scalar(a, v)) return OP_COUNT;
    for (int op = 0; op < OP_COUNT; ++op)
        if (v == op && op_outputs[op] > 0) return static_cast<Op>(op);
    return OP_COUNT;
}

mxArray* create(std::int64_t rows, std::int64_t cols) {
    return mxCreateDoubleMatrix(rows, cols, mxREAL);
}

// v = ggdcore(0)
const char* constants(mxArray* plhs[]) {
    plhs[0] = create(1, 2);
    double* v = mxGetPr(plhs[0]);
    v[0] = kolvar_estimator::fit_cap;
    v[1] = kolvar_estimator::fit_first_trial;
    return nullptr;
}

// y = ggdcore(op, x, R, beta) for ops 1-4, v = ggdcore(8, R, beta),
// y = ggdcore(11, a, b, R, beta), d = ggdcore(18, R1, beta1, R2, beta2),
// h = ggdcore(20, R, beta): the nrhs - 1 arguments after the op.
const char* elementwise(Op op, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    enum { IN_FIRST = 1 };
    Column args[4] = {};
    Shape result = {1, 1};
    std::int64_t n = 1;
    bool sized = false;
    for (int k = IN_FIRST; k < nrhs; ++k) {
        const mxArray* a = prhs[k];
        if (!is_real_double(a)) return array_message;
        const Shape s = shape_of(a);
        const std::int64_t count = element_count(s);
        if (count < 0) return too_long_message;
        if (count != 1) {
            if (!sized) {
                result = s;
                n = count;
                sized = true;
            } else if (count != n) {
                return size_message;
            }
        }
        args[k - IN_FIRST] = {mxGetPr(a), static_cast<std::size_t>(count)};
    }

    plhs[0] = create(result.rows, result.cols);
    double* const out = mxGetPr(plhs[0]);
    const std::size_t count = static_cast<std::size_t>(n);
    switch (op) {
        case OP_PDF: kolvar_model::ggd_pdf(args[0], args[1], args[2], out, count); break;
        case OP_CDF: kolvar_model::ggd_cdf(args[0], args[1], args[2], false, out, count); break;
        case OP_SF: kolvar_model::ggd_cdf(args[0], args[1], args[2], true, out, count); break;
        case OP_INV: kolvar_model::ggd_inv(args[0], args[1], args[2], out, count); break;
        case OP_PROB:
            kolvar_model::ggd_prob(args[0], args[1], args[2], args[3], out, count);
            break;
        case OP_KL: kolvar_model::ggd_kl(args[0], args[1], args[2], args[3], out, count); break;
        case OP_ENTROPY: kolvar_model::ggd_entropy(args[0], args[1], out, count); break;
        default: kolvar_model::ggd_var(args[0], args[1], out, count); break;
    }
    return nullptr;
}

// The extents of a host array: rows and columns (the host folds further dimensions
// into the columns).
struct HostExtents {
    std::int64_t d[2];
    kolvar_model::Extents extents() const { return {d, 2}; }
};

HostExtents extents_of(const mxArray* a) {
    const Shape s = shape_of(a);
    return {{s.rows, s.cols}};
}

// The observations of ops 5 and 6 from x, censoring, freq and delta in four
// consecutive slots from in_x: real double arrays, censoring and freq [] (none) or of
// any shape, which the core compares with x's before it reads them; delta [] (no
// resolution) or a scalar.
struct Given {
    kolvar_model::Arguments a;
    HostExtents x, freq, marks;
};

const char* read_observations(const mxArray* prhs[], int in_x, Given& g) {
    const int in_censoring = in_x + 1, in_freq = in_x + 2, in_delta = in_x + 3;
    kolvar_model::Observations& obs = g.a.obs;
    const mxArray* x = prhs[in_x];
    if (!is_real_double(x)) return x_message;
    const std::int64_t n = element_count(shape_of(x));
    if (n < 0) return too_long_message;
    const auto optional = [](const mxArray* a, const double*& v, HostExtents& e) {
        if (!is_real_double(a) || element_count(shape_of(a)) < 0) return false;
        e = extents_of(a);
        v = element_count(shape_of(a)) > 0 ? mxGetPr(a) : nullptr;
        return true;
    };
    if (!optional(prhs[in_censoring], obs.censored, g.marks)) return censoring_message;
    if (!optional(prhs[in_freq], obs.freq, g.freq)) return freq_message;
    const mxArray* delta = prhs[in_delta];
    if (is_real_double(delta) && element_count(shape_of(delta)) == 0) {
        g.a.resolution_given = false;
    } else if (read_scalar(delta, obs.delta)) {
        g.a.resolution_given = true;
    } else {
        return delta_message;
    }
    g.x = extents_of(x);
    obs.x = n > 0 ? mxGetPr(x) : nullptr;
    obs.n = static_cast<std::size_t>(n);
    g.a.x_extents = g.x.extents();
    g.a.freq_extents = g.freq.extents();
    g.a.marks_extents = g.marks.extents();
    return nullptr;
}

// A 2x2 result from a row-major matrix m (stored column-major for the host).
mxArray* create_2x2(const double (&m)[2][2]) {
    mxArray* a = create(2, 2);
    double* v = mxGetPr(a);
    v[0] = m[0][0];
    v[1] = m[1][0];
    v[2] = m[0][1];
    v[3] = m[1][1];
    return a;
}

mxArray* create_scalar(double value) {
    mxArray* a = create(1, 1);
    mxGetPr(a)[0] = value;
    return a;
}

mxArray* create_row(std::initializer_list<double> values) {
    mxArray* a = create(1, static_cast<std::int64_t>(values.size()));
    std::copy(values.begin(), values.end(), mxGetPr(a));
    return a;
}

// The rule of a verdict and the index of its element counted from 1 (0: none).
double rule_code(const kolvar_model::Verdict& v) { return static_cast<double>(v.rule); }
double element_code(const kolvar_model::Verdict& v) {
    return v.index == kolvar_model::no_element ? 0 : static_cast<double>(v.index) + 1;
}

// [nlogL, avar, verdict] = ggdcore(5, params, x, censoring, freq, delta), params =
// [R beta]; op 16 the same with params = [R beta loc], the observations shifted by loc
const char* likelihood(int nlhs, mxArray* plhs[], const mxArray* prhs[], bool located) {
    enum { IN_PARAMS = 1, IN_X };
    enum { OUT_NLOGL, OUT_AVAR, OUT_VERDICT };
    const mxArray* params = prhs[IN_PARAMS];
    if (!is_real_double(params) || element_count(shape_of(params)) != (located ? 3 : 2))
        return located ? params_at_message : params_message;
    Given g;
    if (const char* refusal = read_observations(prhs, IN_X, g)) return refusal;
    const double R = mxGetPr(params)[0];
    const double beta = mxGetPr(params)[1];
    const double loc = located ? mxGetPr(params)[2] : 0;

    kolvar_model::LikelihoodReport r;
    try {
        r = kolvar_model::checked_likelihood_at(g.a, R, beta, loc);
    } catch (const std::bad_alloc&) {
        return no_memory_message;
    }
    plhs[OUT_NLOGL] = create_scalar(r.likelihood.nll);
    if (nlhs > OUT_AVAR) plhs[OUT_AVAR] = create_2x2(r.likelihood.avar);
    if (nlhs > OUT_VERDICT)
        plhs[OUT_VERDICT] = create_row({rule_code(r.verdict), element_code(r.verdict)});
    return nullptr;
}

// The verdict of op 6 (and 19): [rule index warning grid_warning off_count off_example].
mxArray* create_fit_verdict(const kolvar_model::Verdict& v, const kolvar_model::FitReport& r) {
    const bool off = r.off_grid.count > 0;
    return create_row({rule_code(v), element_code(v), static_cast<double>(r.warning),
                       off ? static_cast<double>(kolvar_model::Warning::off_grid) : 0,
                       r.off_grid.count, r.off_grid.example});
}

// [phat, pci, status, nlogL, avar, counts, verdict] = ggdcore(6, x, censoring, freq,
// delta, alpha), counts = [zeros censored cells data_step higher_R], verdict = [rule
// index warning grid_warning off_count off_example]: the grid check's warning code
// (0: none), the count of observations off the grid and the first of them
const char* fit(int nlhs, mxArray* plhs[], const mxArray* prhs[]) {
    enum { IN_X = 1, IN_ALPHA = 5 };
    enum { OUT_PHAT, OUT_PCI, OUT_STATUS, OUT_NLOGL, OUT_AVAR, OUT_COUNTS, OUT_VERDICT };
    Given g;
    if (const char* refusal = read_observations(prhs, IN_X, g)) return refusal;
    double alpha = 0;
    if (!read_scalar(prhs[IN_ALPHA], alpha)) return alpha_message;

    kolvar_model::FitReport r;
    try {
        r = kolvar_model::checked_fit(g.a, alpha, {}, kolvar_estimator::thread_count());
    } catch (const std::bad_alloc&) {
        return no_memory_message;
    }
    const kolvar_model::Estimate& e = r.estimate;
    plhs[OUT_PHAT] = create_row({e.R, e.beta});
    if (nlhs > OUT_PCI) plhs[OUT_PCI] = create_2x2(e.ci);
    if (nlhs > OUT_STATUS) plhs[OUT_STATUS] = create_scalar(static_cast<double>(e.status));
    if (nlhs > OUT_NLOGL) plhs[OUT_NLOGL] = create_scalar(e.nll);
    if (nlhs > OUT_AVAR) plhs[OUT_AVAR] = create_2x2(e.avar);
    if (nlhs > OUT_COUNTS)
        plhs[OUT_COUNTS] = create_row({e.zeros, e.censored, e.cells, e.data_step, e.higher_R});
    if (nlhs > OUT_VERDICT)
        plhs[OUT_VERDICT] = create_fit_verdict(r.verdict, r);
    return nullptr;
}

// An optional scalar option: [] (value unset) or a real double scalar.
bool read_option(const mxArray* a, std::optional<double>& value) {
    if (is_real_double(a) && element_count(shape_of(a)) == 0) {
        value.reset();
        return true;
    }
    double v = 0;
    if (!read_scalar(a, v)) return false;
    value = v;
    return true;
}

// The options of ops 15 and 17 from loc, R and beta ([]: fitted or free).
bool read_fit_options(const mxArray* loc, const mxArray* R, const mxArray* beta,
                      kolvar_model::FitOptions& o) {
    std::optional<double> l, r, b;
    if (!read_option(loc, l) || (R && !read_option(R, r)) || !read_option(beta, b)) return false;
    constexpr double free = std::numeric_limits<double>::quiet_NaN();
    o.fit_loc = !l;
    o.loc = l.value_or(0);
    o.fixed.R = r.value_or(free);
    o.fixed.beta = b.value_or(free);
    return true;
}

// Text as a row of its character codes, which the host's char() turns back into text
// (the host interface has no text arrays).
mxArray* create_text(const std::string& text) {
    mxArray* a = create(1, static_cast<std::int64_t>(text.size()));
    double* v = mxGetPr(a);
    for (const char c : text) *v++ = static_cast<unsigned char>(c);
    return a;
}

// [mnemonic, text, slot] = ggdcore(9, kind, code, facts): the words of refusal rule
// code (kind 0) or of warning code (kind 1), filled in with facts = [R zeros] or
// [R zeros data_step higher_R] for a warning, [off_count delta off_example] for offGrid.
const char* words(int nlhs, mxArray* plhs[], const mxArray* prhs[]) {
    enum { IN_KIND = 1, IN_CODE, IN_FACTS };
    enum { OUT_MNEMONIC, OUT_TEXT, OUT_SLOT };
    double kind = 0, code = 0;
    if (!read_scalar(prhs[IN_KIND], kind) || !read_scalar(prhs[IN_CODE], code) ||
        !is_real_double(prhs[IN_FACTS]))
        return words_message;
    const int rules = static_cast<int>(kolvar_model::Rule::count);
    const int warnings = static_cast<int>(kolvar_model::Warning::count);
    const double* facts = mxGetPr(prhs[IN_FACTS]);
    const std::int64_t known = element_count(shape_of(prhs[IN_FACTS]));
    if (kind == 0 && code >= 0 && code < rules && code == std::floor(code)) {
        const kolvar_model::Words& w = kolvar_model::refusal_words[static_cast<int>(code)];
        plhs[OUT_MNEMONIC] = create_text(w.mnemonic);
        if (nlhs > OUT_TEXT) plhs[OUT_TEXT] = create_text(w.text);
        if (nlhs > OUT_SLOT) plhs[OUT_SLOT] = create_scalar(static_cast<double>(w.slot));
        return nullptr;
    }
    if (kind == 1 && code == static_cast<int>(kolvar_model::Warning::off_grid) && known == 3) {
        plhs[OUT_MNEMONIC] = create_text(kolvar_model::warning_rows[static_cast<int>(code)].mnemonic);
        if (nlhs > OUT_TEXT)
            plhs[OUT_TEXT] = create_text(kolvar_model::off_grid_text({facts[0], facts[2], facts[1]}));
        if (nlhs > OUT_SLOT) plhs[OUT_SLOT] = create_scalar(0);
        return nullptr;
    }
    if (kind == 1 && code >= 0 && code < warnings && code == std::floor(code) &&
        (known == 2 || known == 4)) {
        const auto w = static_cast<kolvar_model::Warning>(static_cast<int>(code));
        kolvar_model::Estimate e{};
        e.R = facts[0];
        e.zeros = facts[1];
        e.data_step = known == 4 ? facts[2] : std::numeric_limits<double>::quiet_NaN();
        e.higher_R = known == 4 ? facts[3] : std::numeric_limits<double>::quiet_NaN();
        plhs[OUT_MNEMONIC] = create_text(kolvar_model::warning_rows[static_cast<int>(code)].mnemonic);
        if (nlhs > OUT_TEXT) plhs[OUT_TEXT] = create_text(kolvar_model::warning_text(w, e));
        if (nlhs > OUT_SLOT) plhs[OUT_SLOT] = create_scalar(0);
        return nullptr;
    }
    return words_message;
}

// verdict = ggdcore(10, size1, size2, ...): whether arrays of these sizes (rows of
// dimensions, size(a) in the host) may be the arguments of a distribution function:
// [rule index], index the argument counted from 1 that differs (0: none).
const char* sizes(mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    enum { IN_FIRST = 1 };
    constexpr int most = 4;
    kolvar_model::Extents args[most];
    std::int64_t dims[most][8];
    for (int k = IN_FIRST; k < nrhs; ++k) {
        const mxArray* a = prhs[k];
        const std::int64_t count = element_count(shape_of(a));
        if (!is_real_double(a) || count < 0 || count > 8) return size_list_message;
        for (std::int64_t j = 0; j < count; ++j) {
            const double v = mxGetPr(a)[j];
            if (!(v >= 0 && v <= 0x1p62) || v != std::floor(v)) return size_list_message;
            dims[k - IN_FIRST][j] = static_cast<std::int64_t>(v);
        }
        args[k - IN_FIRST] = {dims[k - IN_FIRST], static_cast<std::size_t>(count)};
    }
    const kolvar_model::Verdict v =
        kolvar_model::check_sizes(args, static_cast<std::size_t>(nrhs - IN_FIRST));
    plhs[0] = create_row({rule_code(v), element_code(v)});
    return nullptr;
}

// A parameter of op 7: a real double array of 1 or m elements, all positive and
// finite.
bool read_parameter(const mxArray* a, std::int64_t m, Column& p) {
    if (!is_real_double(a)) return false;
    const std::int64_t count = element_count(shape_of(a));
    if (count != 1 && count != m) return false;
    p = {mxGetPr(a), static_cast<std::size_t>(count)};
    for (std::int64_t j = 0; j < count; ++j)
        if (!kolvar_model::valid_parameter(p.v[j])) return false;
    return true;
}

// A dimension of op 7: a real double scalar holding a whole number from 0 to 2^53.
bool read_dimension(const mxArray* a, std::int64_t& d) {
    double v = 0;
    if (!read_scalar(a, v) || !(v >= 0 && v <= 0x1p53) || v != std::floor(v)) return false;
    d = static_cast<std::int64_t>(v);
    return true;
}

// Fills n values from the host's generator name (context), called as name(n, 1);
// false (and nothing left) when it gave no real double array of n elements.
bool fill_from_host(void* context, double* out, std::size_t n) {
    const char* const name = static_cast<const char*>(context);
    const std::int64_t k = static_cast<std::int64_t>(n);
    mxArray* args[2] = {create_scalar(static_cast<double>(k)), create_scalar(1)};
    mxArray* values[1] = {nullptr};
    mexCallMATLAB(1, values, 2, args, name);
    mxDestroyArray(args[0]);
    mxDestroyArray(args[1]);
    mxArray* const v = values[0];
    const bool ok = v != nullptr && is_real_double(v) && element_count(shape_of(v)) == k;
    if (ok) std::copy(mxGetPr(v), mxGetPr(v) + n, out);
    if (v != nullptr) mxDestroyArray(v);
    return ok;
}

// [x, drawn] = ggdcore(7, R, beta, m, n)
const char* draws(int nlhs, mxArray* plhs[], const mxArray* prhs[]) {
    enum { IN_R = 1, IN_BETA, IN_M, IN_N };
    enum { OUT_X, OUT_DRAWN };
    std::int64_t rows = 0, cols = 0;
    if (!read_dimension(prhs[IN_M], rows) || !read_dimension(prhs[IN_N], cols))
        return dimension_message;
    const std::int64_t m = element_count({rows, cols});
    if (m < 0 || m > (std::int64_t(1) << 53)) return too_long_message;
    Column R, beta;
    if (!read_parameter(prhs[IN_R], m, R) || !read_parameter(prhs[IN_BETA], m, beta))
        return parameter_message;

    plhs[OUT_X] = create(rows, cols);
    const std::size_t count = static_cast<std::size_t>(m);
    const std::size_t b = kolvar_model::draw_width(count);
    // Host memory, which the host frees when a generator's error ends the call inside
    // the draw (a host that cannot allocate it ends the call itself); the draw owns
    // nothing (model/draw.hpp).
    const auto host_memory = [](std::size_t bytes) {
        return bytes > 0 ? mxMalloc(bytes) : nullptr;
    };
    kolvar_model::DrawMemory memory;
    memory.normal = static_cast<double*>(host_memory(2 * b * sizeof(double)));
    memory.uniform = static_cast<double*>(host_memory(2 * b * sizeof(double)));
    memory.target = static_cast<std::size_t*>(host_memory(b * sizeof(std::size_t)));
    memory.sign = static_cast<double*>(
        host_memory(kolvar_model::span_width(count) * sizeof(double)));
    char randn[] = "randn", rand[] = "rand";
    const kolvar_model::DrawStatus status =
        kolvar_model::ggd_draw(R, beta, mxGetPr(plhs[OUT_X]), count, {fill_from_host, randn},
                               {fill_from_host, rand}, memory,
                               kolvar_estimator::thread_count());
    if (status == kolvar_model::DrawStatus::refused) return generator_message;
    for (void* p : {static_cast<void*>(memory.normal), static_cast<void*>(memory.uniform),
                    static_cast<void*>(memory.target), static_cast<void*>(memory.sign)})
        if (p != nullptr) mxFree(p);
    if (nlhs > OUT_DRAWN)
        plhs[OUT_DRAWN] = create_scalar(status == kolvar_model::DrawStatus::drawn ? 1 : 0);
    return nullptr;
}

// [phat, pci, counts, verdict] = ggdcore(12, x, censoring, freq, delta, alpha): op 6
// on each column j of x (the host folds further dimensions into the columns), with
// the column j of censoring and freq where they have x's size, on the core's threads
// (model/batch.hpp; KOLVAR_THREADS, else every core).  Column j of each result: phat
// [R; beta], pci the 2x2 bounds of op 6 as pci(:), counts [zeros; censored; cells;
// data_step; higher_R],
// verdict [rule; index within the column; warning].  Each column's numbers are op 6's
// on that column alone, bit for bit.
const char* fit_columns(int nlhs, mxArray* plhs[], const mxArray* prhs[]) {
    enum { IN_X = 1, IN_ALPHA = 5 };
    enum { OUT_PHAT, OUT_PCI, OUT_COUNTS, OUT_VERDICT };
    Given g;
    if (const char* refusal = read_observations(prhs, IN_X, g)) return refusal;
    double alpha = 0;
    if (!read_scalar(prhs[IN_ALPHA], alpha)) return alpha_message;
    // the core compares the extents of the whole arrays, and reads a column of
    // censoring or freq only where they are x's
    const std::int64_t rows = g.x.d[0], cols = g.x.d[1];
    const auto column_of = [&](const double* v, const HostExtents& e, std::int64_t j) {
        return v != nullptr && e.d[0] == rows && e.d[1] == cols ? v + j * rows : v;
    };
    std::vector<kolvar_model::Arguments> sets;
    std::vector<kolvar_model::FitReport> reports;
    try {
        sets.assign(static_cast<std::size_t>(cols), g.a);
        reports.resize(sets.size());
        for (std::int64_t j = 0; j < cols; ++j) {
            kolvar_model::Observations& obs = sets[static_cast<std::size_t>(j)].obs;
            obs.x = rows > 0 ? g.a.obs.x + j * rows : nullptr;
            obs.n = static_cast<std::size_t>(rows);
            obs.censored = column_of(g.a.obs.censored, g.marks, j);
            obs.freq = column_of(g.a.obs.freq, g.freq, j);
        }
        kolvar_model::batch_fit(sets.data(), sets.size(), alpha, reports.data(), 0);
    } catch (const std::bad_alloc&) {
        return no_memory_message;
    }
    double* out[4] = {};
    const int heights[4] = {2, 4, 5, 3};
    for (int k = 0; k < std::max(nlhs, 1); ++k) {
        plhs[k] = create(heights[k], cols);
        out[k] = mxGetPr(plhs[k]);
    }
    for (std::size_t j = 0; j < reports.size(); ++j) {
        const kolvar_model::FitReport& r = reports[j];
        const kolvar_model::Estimate& e = r.estimate;
        const double columns[4][5] = {
            {e.R, e.beta},
            {e.ci[0][0], e.ci[1][0], e.ci[0][1], e.ci[1][1]},  // pci(:) of op 6's 2x2
            {e.zeros, e.censored, e.cells, e.data_step, e.higher_R},
            {rule_code(r.verdict), element_code(r.verdict), static_cast<double>(r.warning)}};
        for (int k = 0; k < 4 && out[k] != nullptr; ++k)
            std::copy(columns[k], columns[k] + heights[k], out[k] + j * heights[k]);
    }
    return nullptr;
}

// [tvals, null, phat, facts, verdict] = ggdcore(19, x, censoring, freq, delta,
// statistic, B, seed): tvals = [statistic pvalue bins df chi2_pvalue], null the B
// replicates' statistics (B-by-1), phat [R beta] of the fit, facts [R zeros data_step
// higher_R] for the words of its warning (op 9), verdict as op 6's; the replicates on
// KOLVAR_THREADS threads, else every core (model/goodness.hpp).
const char* goodness(int nlhs, mxArray* plhs[], const mxArray* prhs[]) {
    enum { IN_X = 1, IN_STATISTIC = 5, IN_B, IN_SEED };
    enum { OUT_TVALS, OUT_NULL, OUT_PHAT, OUT_FACTS, OUT_VERDICT };
    Given g;
    if (const char* refusal = read_observations(prhs, IN_X, g)) return refusal;
    std::int64_t statistic = 0, B = 0, seed = 0;
    if (!read_dimension(prhs[IN_STATISTIC], statistic) ||
        statistic >= static_cast<std::int64_t>(kolvar_model::GofStatistic::count) ||
        !read_dimension(prhs[IN_B], B) || !read_dimension(prhs[IN_SEED], seed))
        return gof_message;
    kolvar_model::GofOptions o;
    o.statistic = static_cast<kolvar_model::GofStatistic>(statistic);
    o.resamples = static_cast<std::size_t>(B);
    o.seed = static_cast<std::uint64_t>(seed);
    o.threads = kolvar_estimator::thread_count();
    kolvar_model::GofReport r;
    try {
        r = kolvar_model::checked_gof(g.a, o);
    } catch (const std::bad_alloc&) {
        return no_memory_message;
    }
    const kolvar_model::Estimate& e = r.fit.estimate;
    plhs[OUT_TVALS] = create_row({r.statistic, r.pvalue, r.bins, r.df, r.chi2_pvalue});
    if (nlhs > OUT_NULL) {
        plhs[OUT_NULL] = create(static_cast<std::int64_t>(r.null.size()), 1);
        std::copy(r.null.begin(), r.null.end(), mxGetPr(plhs[OUT_NULL]));
    }
    if (nlhs > OUT_PHAT) plhs[OUT_PHAT] = create_row({e.R, e.beta});
    if (nlhs > OUT_FACTS) plhs[OUT_FACTS] = create_row({e.R, e.zeros, e.data_step, e.higher_R});
    if (nlhs > OUT_VERDICT)
        plhs[OUT_VERDICT] = create_fit_verdict(r.verdict, r.fit);
    return nullptr;
}

// [phat, pci, counts, verdict, located, text] = ggdcore(15, x, censoring, freq, delta,
// alpha, loc, R, beta): counts as op 6's, verdict = [rule index warning
// location_warning grid_warning off_count off_example] (the last three as op 6's),
// located = [loc loc_lower loc_upper loc_var k loglik aic bic], text the location
// warning's words (empty where none).
const char* fit_with(int nlhs, mxArray* plhs[], const mxArray* prhs[]) {
    enum { IN_X = 1, IN_ALPHA = 5, IN_LOC, IN_R, IN_BETA };
    enum { OUT_PHAT, OUT_PCI, OUT_COUNTS, OUT_VERDICT, OUT_LOCATED, OUT_TEXT };
    Given g;
    if (const char* refusal = read_observations(prhs, IN_X, g)) return refusal;
    double alpha = 0;
    if (!read_scalar(prhs[IN_ALPHA], alpha)) return alpha_message;
    kolvar_model::FitOptions o;
    if (!read_fit_options(prhs[IN_LOC], prhs[IN_R], prhs[IN_BETA], o)) return option_message;
    kolvar_model::OptionsReport r;
    std::string text;
    try {
        r = kolvar_model::checked_fit_with(g.a, alpha, o, {}, kolvar_estimator::thread_count());
        if (r.location_warning != kolvar_model::Warning::none)
            text = kolvar_model::warning_text(r.location_warning, r.located);
    } catch (const std::bad_alloc&) {
        return no_memory_message;
    }
    const kolvar_model::LocatedEstimate& l = r.located;
    const kolvar_model::Estimate& e = l.estimate;
    const kolvar_model::Criteria c = kolvar_model::criteria(e.nll, l.parameters, e.count);
    plhs[OUT_PHAT] = create_row({e.R, e.beta});
    if (nlhs > OUT_PCI) plhs[OUT_PCI] = create_2x2(e.ci);
    if (nlhs > OUT_COUNTS)
        plhs[OUT_COUNTS] = create_row({e.zeros, e.censored, e.cells, e.data_step, e.higher_R});
    if (nlhs > OUT_VERDICT)
        plhs[OUT_VERDICT] = create_row(
            {rule_code(r.verdict), element_code(r.verdict), static_cast<double>(r.warning),
             static_cast<double>(r.location_warning),
             r.off_grid.count > 0 ? static_cast<double>(kolvar_model::Warning::off_grid) : 0,
             r.off_grid.count, r.off_grid.example});
    if (nlhs > OUT_LOCATED)
        plhs[OUT_LOCATED] = create_row({l.loc, l.loc_ci[0], l.loc_ci[1], l.loc_var,
                                        static_cast<double>(l.parameters), c.loglik, c.aic, c.bic});
    if (nlhs > OUT_TEXT) plhs[OUT_TEXT] = create_text(text);
    return nullptr;
}

// [result, verdict] = ggdcore(17, x, censoring, freq, delta, alpha, loc, beta, R0):
// result = [statistic p] of the test of R = R0 against free R.
const char* test_R(int nlhs, mxArray* plhs[], const mxArray* prhs[]) {
    enum { IN_X = 1, IN_ALPHA = 5, IN_LOC, IN_BETA, IN_R0 };
    enum { OUT_RESULT, OUT_VERDICT };
    Given g;
    if (const char* refusal = read_observations(prhs, IN_X, g)) return refusal;
    double alpha = 0, R0 = 0;
    if (!read_scalar(prhs[IN_ALPHA], alpha)) return alpha_message;
    kolvar_model::FitOptions o;
    if (!read_fit_options(prhs[IN_LOC], nullptr, prhs[IN_BETA], o) || !read_scalar(prhs[IN_R0], R0))
        return option_message;
    kolvar_model::TestReport r;
    try {
        r = kolvar_model::checked_test_R(g.a, alpha, o, R0, {}, kolvar_estimator::thread_count());
    } catch (const std::bad_alloc&) {
        return no_memory_message;
    }
    plhs[OUT_RESULT] = create_row({r.test.lr.statistic, r.test.lr.p});
    if (nlhs > OUT_VERDICT)
        plhs[OUT_VERDICT] = create_row({rule_code(r.verdict), element_code(r.verdict)});
    return nullptr;
}

// Runs one call up to the point of reporting: the message that refuses it, or
// nullptr when the results are stored.  Owns nothing when it returns.
const char* run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    if (nrhs < 1) return op_message;
    const Op op = read_op(prhs[IN_OP]);
    if (op == OP_COUNT) return op_message;
    if (nrhs < op_least_inputs[op] || nrhs > op_most_inputs[op]) return arity_message;
    if (nlhs > op_outputs[op]) return outputs_message;
    switch (op) {
        case OP_CONSTANTS: return constants(plhs);
        case OP_LIKE: return likelihood(nlhs, plhs, prhs, false);
        case OP_FIT: return fit(nlhs, plhs, prhs);
        case OP_RND: return draws(nlhs, plhs, prhs);
        case OP_WORDS: return words(nlhs, plhs, prhs);
        case OP_SIZES: return sizes(plhs, nrhs, prhs);
        case OP_COLUMNS: return fit_columns(nlhs, plhs, prhs);
        case OP_GOF: return goodness(nlhs, plhs, prhs);
        case OP_FIT_WITH: return fit_with(nlhs, plhs, prhs);
        case OP_LIKE_AT: return likelihood(nlhs, plhs, prhs, true);
        case OP_TEST_R: return test_R(nlhs, plhs, prhs);
        default: return elementwise(op, plhs, nrhs, prhs);
    }
}

}  // namespace

extern "C" MEX_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    kolvar_gateway::enter(run, nlhs, plhs, nrhs, prhs);
}
