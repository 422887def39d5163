// Entry point of the module ggdcore, the compiled numerics behind the .m
// distribution functions and the fit.  The first argument is an operation code:
//   v = ggdcore(0)                                     [fit_cap fit_first_trial]
//   y = ggdcore(1, x, R, beta)                         density
//   y = ggdcore(2, x, R, beta)                         P(X <= x)
//   y = ggdcore(3, x, R, beta)                         P(X > x)
//   x = ggdcore(4, p, R, beta)                         quantile
//   [nlogL, avar] = ggdcore(5, params, x, censoring, freq, delta)
//   [phat, pci, status, nlogL, avar] = ggdcore(6, x, censoring, freq, delta, alpha)
//   [x, redo] = ggdcore(7, n, u, R, beta)              draws from trials, one per element
//   [x, redo] = ggdcore(7, n, u, R, beta, x, redo)     two more trials for each redo(j)
// The .m callers have checked and converted the values; this gateway checks the
// types and sizes, so that no array is ever read past its end, every check before
// any result is created.  Ops 1-4 take each argument with one element or n, the
// non-scalar ones with the same n, and shape the result like the first non-scalar
// argument.  Op 7 takes the trials the caller drew from its randn (n) and rand (u):
// x is a column of numel(n) draws, or x with the elements redo(j) drawn from trials j
// and numel(redo) + j; redo lists the elements (numbered from 1) whose trials were all
// rejected, NaN in x, for the next round.  The host's error call is made in
// mexFunction, outside any try block, with nothing owned on the stack.

#include <mex.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include "estimator/distribution.hpp"
#include "estimator/likelihood.hpp"
#include "gateways/gateway.hpp"

namespace {

using kolvar_estimator::Column;
using kolvar_gateway::is_real_double;
using kolvar_gateway::read_scalar;
using kolvar_gateway::Shape;
using kolvar_gateway::shape_of;

constexpr char op_message[] = "ggdcore: the first argument must be an operation code 0 to 7.";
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
constexpr char trials_message[] =
    "ggdcore: n and u must be real double arrays of one trial for each element of x, "
    "or two for each element of redo.";
constexpr char redo_message[] =
    "ggdcore: x must be a real double array and redo real double element numbers of x.";
constexpr char too_long_message[] = "ggdcore: an argument has too many elements.";
constexpr char no_memory_message[] = "ggdcore: not enough memory for the working arrays.";

enum Op { OP_CONSTANTS, OP_PDF, OP_CDF, OP_SF, OP_INV, OP_LIKE, OP_FIT, OP_RND, OP_COUNT };
enum { IN_OP };

// Fewest and most arguments (the op included) and most results of each op (op 7
// takes 5 or 7).
constexpr int op_least_inputs[OP_COUNT] = {1, 4, 4, 4, 4, 6, 6, 5};
constexpr int op_most_inputs[OP_COUNT] = {1, 4, 4, 4, 4, 6, 6, 7};
constexpr int op_outputs[OP_COUNT] = {1, 1, 1, 1, 1, 2, 5, 2};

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

// y = ggdcore(op, x, R, beta) for ops 1-4.
const char* elementwise(Op op, mxArray* plhs[], const mxArray* prhs[]) {
    enum { IN_X = 1, IN_R, IN_BETA, IN_END };
    Column args[3] = {};
    Shape result = {1, 1};
    std::int64_t n = 1;
    bool sized = false;
    for (int k = IN_X; k < IN_END; ++k) {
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
        args[k - IN_X] = {mxGetPr(a), static_cast<std::size_t>(count)};
    }

    plhs[0] = create(result.rows, result.cols);
    double* const out = mxGetPr(plhs[0]);
    const std::size_t count = static_cast<std::size_t>(n);
    switch (op) {
        case OP_PDF: kolvar_estimator::ggd_pdf(args[0], args[1], args[2], out, count); break;
        case OP_CDF: kolvar_estimator::ggd_cdf(args[0], args[1], args[2], false, out, count); break;
        case OP_SF: kolvar_estimator::ggd_cdf(args[0], args[1], args[2], true, out, count); break;
        default: kolvar_estimator::ggd_inv(args[0], args[1], args[2], out, count); break;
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
                              kolvar_estimator::Observations& obs) {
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
    kolvar_estimator::Observations obs;
    if (const char* refusal = read_observations(prhs, IN_X, obs)) return refusal;
    const double R = mxGetPr(params)[0];
    const double beta = mxGetPr(params)[1];

    kolvar_estimator::Likelihood like;
    try {
        like = kolvar_estimator::ggd_likelihood(obs, R, beta);
    } catch (const std::bad_alloc&) {
        return no_memory_message;
    }
    plhs[OUT_NLOGL] = create_scalar(like.nll);
    if (nlhs > OUT_AVAR) plhs[OUT_AVAR] = create_2x2(like.avar);
    return nullptr;
}

// [phat, pci, status, nlogL, avar] = ggdcore(6, x, censoring, freq, delta, alpha)
const char* fit(int nlhs, mxArray* plhs[], const mxArray* prhs[]) {
    enum { IN_X = 1, IN_ALPHA = 5 };
    enum { OUT_PHAT, OUT_PCI, OUT_STATUS, OUT_NLOGL, OUT_AVAR };
    kolvar_estimator::Observations obs;
    if (const char* refusal = read_observations(prhs, IN_X, obs)) return refusal;
    double alpha = 0;
    if (!read_scalar(prhs[IN_ALPHA], alpha)) return alpha_message;

    kolvar_estimator::Estimate e;
    try {
        e = kolvar_estimator::ggd_fit(obs, alpha);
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
    return nullptr;
}

// A parameter of op 7: a real double array of 1 or m elements.
bool read_parameter(const mxArray* a, std::int64_t m, Column& p) {
    if (!is_real_double(a)) return false;
    const std::int64_t count = element_count(shape_of(a));
    if (count != 1 && count != m) return false;
    p = {mxGetPr(a), static_cast<std::size_t>(count)};
    return true;
}

// [x, redo] = ggdcore(7, n, u, R, beta) or ggdcore(7, n, u, R, beta, x, redo)
const char* draws(int nlhs, int nrhs, mxArray* plhs[], const mxArray* prhs[]) {
    enum { IN_N = 1, IN_U, IN_R, IN_BETA, IN_X, IN_REDO, IN_END };
    enum { OUT_X, OUT_REDO };
    if (nrhs != IN_X && nrhs != IN_END) return arity_message;  // x and redo both or neither
    const mxArray* n = prhs[IN_N];
    const mxArray* u = prhs[IN_U];
    if (!is_real_double(n) || !is_real_double(u)) return trials_message;
    const std::int64_t trials = element_count(shape_of(n));
    if (trials < 0 || element_count(shape_of(u)) != trials) return trials_message;
    const bool again = nrhs > IN_X;
    Shape result = {trials, 1};
    std::int64_t k = trials;
    if (again) {
        const mxArray* x = prhs[IN_X];
        const mxArray* redo = prhs[IN_REDO];
        if (!is_real_double(x) || !is_real_double(redo)) return redo_message;
        result = shape_of(x);
        k = element_count(shape_of(redo));
        if (element_count(result) < 0 || k < 0) return too_long_message;
        if (trials / 2 != k || trials % 2 != 0) return trials_message;
        const double m = static_cast<double>(element_count(result));
        const double* e = mxGetPr(redo);
        for (std::int64_t j = 0; j < k; ++j)
            if (!(e[j] >= 1 && e[j] <= m && e[j] == std::floor(e[j]))) return redo_message;
    }
    const std::int64_t m = element_count(result);
    Column R, beta;
    if (!read_parameter(prhs[IN_R], m, R) || !read_parameter(prhs[IN_BETA], m, beta))
        return size_message;

    std::vector<std::size_t> target;
    try {
        target.resize(static_cast<std::size_t>(k));
    } catch (const std::bad_alloc&) {
        return no_memory_message;
    } catch (const std::length_error&) {
        return no_memory_message;
    }
    for (std::int64_t j = 0; j < k; ++j)
        target[j] = again ? static_cast<std::size_t>(mxGetPr(prhs[IN_REDO])[j]) - 1
                          : static_cast<std::size_t>(j);
    plhs[OUT_X] = create(result.rows, result.cols);
    double* const x = mxGetPr(plhs[OUT_X]);
    if (again) std::copy_n(mxGetPr(prhs[IN_X]), m, x);
    const std::size_t left =
        kolvar_estimator::ggd_trials(mxGetPr(n), mxGetPr(u), R, beta, again ? 2 : 1, target.data(),
                                     static_cast<std::size_t>(k), x);
    if (nlhs > OUT_REDO) {
        plhs[OUT_REDO] = create(static_cast<std::int64_t>(left), 1);
        double* const redo = mxGetPr(plhs[OUT_REDO]);
        for (std::size_t j = 0; j < left; ++j) redo[j] = static_cast<double>(target[j] + 1);
    }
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
        case OP_RND: return draws(nlhs, nrhs, plhs, prhs);
        default: return elementwise(op, plhs, prhs);
    }
}

}  // namespace

extern "C" MEX_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    const char* const refusal = run(nlhs, plhs, nrhs, prhs);
    if (refusal != nullptr) mexErrMsgTxt(refusal);
}
