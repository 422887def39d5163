// Entry point of the module ggdcore, the compiled numerics behind the .m
// distribution functions and the fit.  The first argument is an operation code:
//   v = ggdcore(0)                                     [fit_cap fit_first_trial]
//   y = ggdcore(1, x, R, beta)                         density
//   y = ggdcore(2, x, R, beta)                         P(X <= x)
//   y = ggdcore(3, x, R, beta)                         P(X > x)
//   x = ggdcore(4, p, R, beta)                         quantile
//   [nlogL, avar] = ggdcore(5, params, x, censoring, freq, delta)
//   [phat, pci, status, nlogL, avar] = ggdcore(6, x, censoring, freq, delta, alpha)
//   [x, drawn] = ggdcore(7, R, beta, m, n)             m-by-n random draws
//   v = ggdcore(8, R, beta)                            variance
// The .m callers have checked and converted the values; this gateway checks the
// types and sizes, so that no array is ever read past its end, every check before
// any result is created.  Ops 1-4 and 8 take each argument with one element or n, the
// non-scalar ones with the same n, and shape the result like the first non-scalar
// argument.  Op 7 draws from the host's own randn and rand, which it calls (so that
// their state reproduces the draws), for R and beta of one element or m*n, all valid;
// drawn is 0 when the generators gave no accepted trial for some element in all the
// rounds (x is then NaN there).  The host's error call is made in mexFunction,
// outside any try block, with nothing owned on the stack; while op 7 calls the host,
// which may end the call with a generator's error, its working memory is the host's.

#include <mex.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>

#include "model/distribution.hpp"
#include "model/likelihood.hpp"
#include "gateways/gateway.hpp"

namespace {

using kolvar_model::Column;
using kolvar_gateway::is_real_double;
using kolvar_gateway::read_scalar;
using kolvar_gateway::Shape;
using kolvar_gateway::shape_of;

constexpr char op_message[] = "ggdcore: the first argument must be an operation code 0 to 8.";
constexpr char arity_message[] = "ggdcore: wrong number of arguments for the operation.";
constexpr char outputs_message[] = "ggdcore: too many outputs for the operation.";
constexpr char array_message[] = "ggdcore: the arguments must be real double arrays.";
constexpr char size_message[] =
    "ggdcore: the non-scalar arguments must have the same number of elements.";
constexpr char params_message[] = "ggdcore: params must be a real double array [R beta].";
constexpr char x_message[] = "ggdcore: x must be a real double vector.";
constexpr char censoring_message[] =
    "ggdcore: censoring must be [] or a real double array of numel(x) elements.";
constexpr char freq_message[] =
    "ggdcore: freq must be [] or a real double array of numel(x) elements.";
constexpr char delta_message[] = "ggdcore: delta must be a real double scalar.";
constexpr char alpha_message[] = "ggdcore: alpha must be a real double scalar.";
constexpr char dimension_message[] =
    "ggdcore: m and n must be real double scalars holding whole numbers from 0 to 2^53.";
constexpr char parameter_message[] =
    "ggdcore: R and beta must be positive finite real double arrays of 1 or m*n elements.";
constexpr char generator_message[] =
    "ggdcore: randn(k, 1) and rand(k, 1) must give real double arrays of k elements.";
constexpr char too_long_message[] = "ggdcore: an argument has too many elements.";
constexpr char no_memory_message[] = "ggdcore: not enough memory for the working arrays.";

enum Op { OP_CONSTANTS, OP_PDF, OP_CDF, OP_SF, OP_INV, OP_LIKE, OP_FIT, OP_RND, OP_VAR, OP_COUNT };
enum { IN_OP };

// Fewest and most arguments (the op included) and most results of each op.
constexpr int op_least_inputs[OP_COUNT] = {1, 4, 4, 4, 4, 6, 6, 5, 3};
constexpr int op_most_inputs[OP_COUNT] = {1, 4, 4, 4, 4, 6, 6, 5, 3};
constexpr int op_outputs[OP_COUNT] = {1, 1, 1, 1, 1, 2, 7, 2, 1};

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
        if (v == op) return static_cast<Op>(op);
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

// y = ggdcore(op, x, R, beta) for ops 1-4, v = ggdcore(8, R, beta): the nrhs - 1
// arguments after the op.
const char* elementwise(Op op, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    enum { IN_FIRST = 1 };
    Column args[3] = {};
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
        default: kolvar_model::ggd_var(args[0], args[1], out, count); break;
    }
    return nullptr;
}

// Samples x: a real double vector (or empty); its element count to n.
bool read_samples(const mxArray* a, std::int64_t& n) {
    const Shape s = shape_of(a);
    if (!is_real_double(a) || (s.rows > 1 && s.cols > 1)) return false;
    n = element_count(s);
    return n >= 0;
}

// censoring or freq: [] (null) or a real double array of n elements.
bool read_marks(const mxArray* a, std::int64_t n, const double*& marks) {
    if (!is_real_double(a)) return false;
    const std::int64_t count = element_count(shape_of(a));
    if (count == 0) {
        marks = nullptr;
        return true;
    }
    if (count != n) return false;
    marks = mxGetPr(a);
    return true;
}

// The observations of ops 5 and 6 from x, censoring, freq and delta in four
// consecutive slots from in_x.
const char* read_observations(const mxArray* prhs[], int in_x,
                              kolvar_model::Observations& obs) {
    const int in_censoring = in_x + 1, in_freq = in_x + 2, in_delta = in_x + 3;
    std::int64_t n = 0;
    if (!read_samples(prhs[in_x], n)) return x_message;
    if (!read_marks(prhs[in_censoring], n, obs.censored)) return censoring_message;
    if (!read_marks(prhs[in_freq], n, obs.freq)) return freq_message;
    if (!read_scalar(prhs[in_delta], obs.delta)) return delta_message;
    obs.x = n > 0 ? mxGetPr(prhs[in_x]) : nullptr;
    obs.n = static_cast<std::size_t>(n);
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

// [nlogL, avar] = ggdcore(5, params, x, censoring, freq, delta)
const char* likelihood(int nlhs, mxArray* plhs[], const mxArray* prhs[]) {
    enum { IN_PARAMS = 1, IN_X };
    enum { OUT_NLOGL, OUT_AVAR };
    const mxArray* params = prhs[IN_PARAMS];
    if (!is_real_double(params) || element_count(shape_of(params)) != 2) return params_message;
    kolvar_model::Observations obs;
    if (const char* refusal = read_observations(prhs, IN_X, obs)) return refusal;
    const double R = mxGetPr(params)[0];
    const double beta = mxGetPr(params)[1];

    kolvar_model::Likelihood like;
    try {
        like = kolvar_model::ggd_likelihood(obs, R, beta);
    } catch (const std::bad_alloc&) {
        return no_memory_message;
    }
    plhs[OUT_NLOGL] = create_scalar(like.nll);
    if (nlhs > OUT_AVAR) plhs[OUT_AVAR] = create_2x2(like.avar);
    return nullptr;
}

// [phat, pci, status, nlogL, avar, data_step, higher_R] = ggdcore(6, x, censoring, freq, delta,
//                                                            alpha)
const char* fit(int nlhs, mxArray* plhs[], const mxArray* prhs[]) {
    enum { IN_X = 1, IN_ALPHA = 5 };
    enum { OUT_PHAT, OUT_PCI, OUT_STATUS, OUT_NLOGL, OUT_AVAR, OUT_DATA_STEP, OUT_HIGHER_R };
    kolvar_model::Observations obs;
    if (const char* refusal = read_observations(prhs, IN_X, obs)) return refusal;
    double alpha = 0;
    if (!read_scalar(prhs[IN_ALPHA], alpha)) return alpha_message;

    kolvar_model::Estimate e;
    try {
        e = kolvar_model::ggd_fit(obs, alpha);
    } catch (const std::bad_alloc&) {
        return no_memory_message;
    }
    plhs[OUT_PHAT] = create(1, 2);
    mxGetPr(plhs[OUT_PHAT])[0] = e.R;
    mxGetPr(plhs[OUT_PHAT])[1] = e.beta;
    if (nlhs > OUT_PCI) plhs[OUT_PCI] = create_2x2(e.ci);
    if (nlhs > OUT_STATUS) plhs[OUT_STATUS] = create_scalar(static_cast<double>(e.status));
    if (nlhs > OUT_NLOGL) plhs[OUT_NLOGL] = create_scalar(e.nll);
    if (nlhs > OUT_AVAR) plhs[OUT_AVAR] = create_2x2(e.avar);
    if (nlhs > OUT_DATA_STEP) plhs[OUT_DATA_STEP] = create_scalar(e.data_step);
    if (nlhs > OUT_HIGHER_R) plhs[OUT_HIGHER_R] = create_scalar(e.higher_R);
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

// A column of k values from the host's generator name, called as name(k, 1): the
// array, or nullptr (and nothing left) when the generator gave no real double array
// of k elements.
mxArray* generate(const char* name, std::int64_t k) {
    mxArray* args[2] = {create_scalar(static_cast<double>(k)), create_scalar(1)};
    mxArray* out[1] = {nullptr};
    mexCallMATLAB(1, out, 2, args, name);
    mxDestroyArray(args[0]);
    mxDestroyArray(args[1]);
    if (out[0] != nullptr && is_real_double(out[0]) && element_count(shape_of(out[0])) == k)
        return out[0];
    if (out[0] != nullptr) mxDestroyArray(out[0]);
    return nullptr;
}

// The draws of one block x[0, b) of at most draw_block elements, and their rounds:
// one trial (randn, rand) for each element, then two for each element whose trials
// were all rejected, for at most draw_rounds rounds after the first; then for R > 1
// one more rand for each such element (G(a) = G(a + 1) U^(1/a)).  Every round
// accepts nine tenths of the trials or more, so that only generators that do not
// draw normal and uniform numbers exhaust the rounds.  target is working memory of
// b elements.  False when the rounds were exhausted (x is NaN where no trial was
// accepted); the message when a generator gave no column of the length asked for.
constexpr std::size_t draw_block = 65536;
constexpr int draw_rounds = 64;

const char* draw(Column R, Column beta, std::size_t b, double* x, std::size_t* target,
                 bool& drawn) {
    std::size_t k = b;
    for (std::size_t j = 0; j < b; ++j) target[j] = j;
    for (int round = 0; k > 0; ++round) {
        if (round > draw_rounds) {
            drawn = false;
            return nullptr;
        }
        const int tries = round == 0 ? 1 : 2;
        const std::int64_t trials = static_cast<std::int64_t>(k) * tries;
        mxArray* const n = generate("randn", trials);
        if (n == nullptr) return generator_message;
        mxArray* const u = generate("rand", trials);
        if (u == nullptr) return generator_message;
        k = kolvar_model::ggd_trials(mxGetPr(n), mxGetPr(u), R, beta, tries, target, k, x);
        mxDestroyArray(n);
        mxDestroyArray(u);
    }
    std::size_t c = 0;  // elements with R > 1, numbered in target
    for (std::size_t j = 0; j < b; ++j)
        if (R[j] > 1) target[c++] = j;
    if (c == 0) return nullptr;
    mxArray* const u = generate("rand", static_cast<std::int64_t>(c));
    if (u == nullptr) return generator_message;
    const double* const v = mxGetPr(u);
    for (std::size_t j = 0; j < c; ++j) x[target[j]] *= v[j];
    mxDestroyArray(u);
    return nullptr;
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
    double* const x = mxGetPr(plhs[OUT_X]);
    const std::size_t count = static_cast<std::size_t>(m);
    const std::size_t b = std::min(count, draw_block);
    // host memory, which the host frees when a generator's error ends the call here
    // (a host that cannot allocate it ends the call itself)
    std::size_t* const target =
        b > 0 ? static_cast<std::size_t*>(mxMalloc(b * sizeof(std::size_t))) : nullptr;
    bool drawn = true;
    std::size_t first = 0;
    for (; first < count && drawn; first += draw_block) {
        const std::size_t size = std::min(draw_block, count - first);
        const auto part = [first, size](Column p) {
            return p.size == 1 ? p : Column{p.v + first, size};
        };
        if (const char* refusal = draw(part(R), part(beta), size, x + first, target, drawn))
            return refusal;
    }
    // the blocks after the one whose rounds were exhausted
    std::fill(x + std::min(first, count), x + count, std::numeric_limits<double>::quiet_NaN());
    if (target != nullptr) mxFree(target);
    if (nlhs > OUT_DRAWN) plhs[OUT_DRAWN] = create_scalar(drawn ? 1 : 0);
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
        case OP_LIKE: return likelihood(nlhs, plhs, prhs);
        case OP_FIT: return fit(nlhs, plhs, prhs);
        case OP_RND: return draws(nlhs, plhs, prhs);
        default: return elementwise(op, plhs, nrhs, prhs);
    }
}

}  // namespace

extern "C" MEX_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    const char* const refusal = run(nlhs, plhs, nrhs, prhs);
    if (refusal != nullptr) mexErrMsgTxt(refusal);
}
