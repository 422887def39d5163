#pragma once
// The body shared by the two gateways, written against the host interface alone so
// that a gateway compiles unchanged against any host's "mex.h": the argument tests,
// the order of the checks, the results and the call of the module's driver, with a
// table of messages per module.

#include <cstdint>
#include <new>

// The loading host's own header: Octave's or MATLAB's under their mex command, ours
// (gateways/mex.h, found through the include path) in the native and Windows builds.
// Angle brackets, so that the copy beside this file never hides the host's.
#include <mex.h>

#include "estimator/drivers.hpp"
#include "gateways/messages.hpp"
#include "numerics/fp_environment.hpp"

// The export mark of an entry point, for a host header that does not provide one.
#ifndef MEX_EXPORT
#  if defined(_WIN32)
#    define MEX_EXPORT __declspec(dllexport)
#  else
#    define MEX_EXPORT __attribute__((visibility("default")))
#  endif
#endif

namespace kolvar_gateway {

using kolvar_estimator::default_tolerance;

// Most samples the drivers take, in the type of the element counts.
constexpr std::int64_t max_samples = kolvar_estimator::max_samples;

// Rows and columns of an argument, widened to one signed 64-bit type whatever
// integer type the host returns them in.
struct Shape {
    std::int64_t rows;
    std::int64_t cols;
};

inline Shape shape_of(const mxArray* a) {
    return {static_cast<std::int64_t>(mxGetM(a)), static_cast<std::int64_t>(mxGetN(a))};
}

// Numeric, not complex, not sparse, double: data the drivers can read in place.
// The tests run in this order and stop at the first that fails.
inline bool is_real_double(const mxArray* a) {
    return mxIsNumeric(a) && !mxIsComplex(a) && !mxIsSparse(a) && mxIsDouble(a);
}

// A row, a column or a 1x1: the smaller dimension is 1.
inline bool is_vector(Shape s) { return (s.rows < s.cols ? s.rows : s.cols) == 1; }

// Exactly one element.  For counts that are never negative this is
// rows * cols == 1, without a product that could overflow.
inline bool is_scalar(Shape s) { return s.rows == 1 && s.cols == 1; }

// Elements of a vector: its larger dimension, since the smaller one is 1.
inline std::int64_t vector_length(Shape s) { return s.rows < s.cols ? s.cols : s.rows; }

// Samples or weights: a real double vector.  Its element count goes to length;
// false when a does not qualify.  The data pointer is not taken here, so an
// argument refused later is never read.
inline bool read_vector_length(const mxArray* a, std::int64_t& length) {
    const Shape s = shape_of(a);
    if (!is_real_double(a) || !is_vector(s)) return false;
    length = vector_length(s);
    return true;
}

// A real double with exactly one element (the tolerance TOL, a grid step, an
// alpha), whose value is taken as stored.  False when a does not qualify.
inline bool read_scalar(const mxArray* a, double& value) {
    if (!is_real_double(a) || !is_scalar(shape_of(a))) return false;
    value = mxGetPr(a)[0];
    return true;
}

// Result slots: R always, beta only when two or more results are asked for; slots
// after the second are left as they are.
enum { OUT_R, OUT_BETA };

inline void create_results(int nlhs, mxArray* plhs[]) {
    plhs[OUT_R] = mxCreateDoubleMatrix(1, 1, mxREAL);
    if (nlhs >= 2) plhs[OUT_BETA] = mxCreateDoubleMatrix(1, 1, mxREAL);
}

inline void store_results(int nlhs, mxArray* plhs[], double R, double beta) {
    mxGetPr(plhs[OUT_R])[0] = R;
    if (nlhs >= 2) mxGetPr(plhs[OUT_BETA])[0] = beta;
}

// One module: its messages, whether it takes weights g, and its driver, called as
// fit(x, g, n, tol, &beta) with g = nullptr when there are none (the unweighted
// driver ignores g).
using Fit = double (*)(const double* x, const double* g, int n, double tol, double* beta);

struct Module {
    Messages messages;
    bool weighted;
    Fit fit;
};

// Runs one call up to the point of reporting: returns the message that refuses the
// call, or nullptr when the results are stored.  Every check comes before any
// result is created.  It owns nothing when it returns, so that the caller can hand
// the message to the host's error call, which may leave the frame without unwinding
// it.  A weighted call without g passes no weights: the driver then gives every
// sample the weight 1.
inline const char* run(const Module& m, int nlhs, mxArray* plhs[], int nrhs,
                       const mxArray* prhs[]) {
    enum { IN_X, IN_G };
    const int in_tol = m.weighted ? 2 : 1;
    const Messages& say = m.messages;
    double tol = default_tolerance;
    if (nrhs < 1) return say.no_input;
    if (nlhs < 1) return say.no_output;

    std::int64_t count = 0;
    if (!read_vector_length(prhs[IN_X], count)) return say.x;
    if (count > max_samples) return say.too_long;
    const int n = static_cast<int>(count);
    const double* const samples = mxGetPr(prhs[IN_X]);

    const double* weights = nullptr;
    if (m.weighted && nrhs > IN_G) {
        std::int64_t g_count = 0;
        if (!read_vector_length(prhs[IN_G], g_count)) return say.g;
        if (g_count < count) return say.g_short;  // the driver reads n weights
        weights = mxGetPr(prhs[IN_G]);
    }

    if (nrhs > in_tol && !read_scalar(prhs[in_tol], tol)) return say.tolerance;

    create_results(nlhs, plhs);

    double beta = 0;
    double R = 0;
    try {
        R = m.fit(samples, weights, n, tol, &beta);  // its working arrays are gone on any exit
    } catch (const std::bad_alloc&) {
        return say.no_memory;
    }
    store_results(nlhs, plhs, R, beta);
    return nullptr;
}

// The body of an entry point: body(nlhs, plhs, nrhs, prhs) returns the message that
// refuses the call, or nullptr.  It runs with IEEE arithmetic whatever the host's
// floating-point state, which is back when it returns.  The host's error call is made
// after that, outside any try block and with nothing owned on the stack: a host that
// reports errors by throwing must see its exception leave mexFunction, and one that
// ends the call by a long jump leaves nothing behind.  (A host function that body calls
// and that ends the call by a long jump leaves the IEEE state on.)
template <class Body>
inline void enter(Body body, int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    const char* refusal = nullptr;
    {
        const kolvar_numerics::IeeeEnvironment ieee;
        refusal = body(nlhs, plhs, nrhs, prhs);
    }
    if (refusal != nullptr) mexErrMsgTxt(refusal);
}

// The body of the mexFunction of module m.
inline void enter(const Module& m, int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    enter(
        [&m](int nl, mxArray* pl[], int nr, const mxArray* pr[]) { return run(m, nl, pl, nr, pr); },
        nlhs, plhs, nrhs, prhs);
}

}  // namespace kolvar_gateway
