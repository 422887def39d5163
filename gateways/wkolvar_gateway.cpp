// Entry point of the module wkolvar: R = wkolvar(x, g), [R, beta] = wkolvar(x, g, TOL),
// where g(i) weighs sample x(i).  Checks the argument and result counts, x, g and TOL
// in a fixed order, creates the results, runs the weighted driver once on x and g in
// place and stores R and, for two results, beta.
//
// wkolvar(x) without weights gives every sample the weight 1.  g may be longer than
// x (the weights after the n-th are not read) but not shorter.

#include <mex.h>

#include <cstdint>
#include <new>
#include <vector>

#include "estimator/drivers.hpp"
#include "gateways/gateway.hpp"

namespace {

using namespace kolvar_gateway;

enum { IN_X, IN_G, IN_TOL };

constexpr char no_input_message[] = "wkolvar requires at least one input argument.";
constexpr char no_output_message[] = "wkolvar requires at least one output argument.";
constexpr char x_message[] = "wkolvar needs a real vector x as input.";
constexpr char g_message[] = "wkolvar needs a real vector g as input.";
constexpr char tolerance_message[] =
    "wkolvar: tolerance must be a scalar (wkolvar(x, g, TOL)).";
constexpr char too_long_message[] = "wkolvar: x has more than 2147483647 elements.";
constexpr char g_short_message[] = "wkolvar: g must have at least as many elements as x.";
constexpr char no_memory_message[] = "wkolvar: not enough memory for the working arrays.";

// Runs one call up to the point of reporting: returns the message that refuses the
// call, or nullptr when the results are stored.  Everything it owns (the unit
// weights of a call without g) is released when it returns, so the caller can hand
// the message to the host's error call, which may leave the frame without unwinding.
const char* run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    double tol = default_tolerance;
    if (nrhs < 1) return no_input_message;
    if (nlhs < 1) return no_output_message;

    std::int64_t count = 0;
    if (!read_vector_length(prhs[IN_X], count)) return x_message;
    if (count > max_samples) return too_long_message;
    const int n = static_cast<int>(count);
    const double* const samples = mxGetPr(prhs[IN_X]);

    const double* weights = nullptr;
    if (nrhs >= 2) {
        std::int64_t g_count = 0;
        if (!read_vector_length(prhs[IN_G], g_count)) return g_message;
        if (g_count < count) return g_short_message;  // the driver reads n weights
        weights = mxGetPr(prhs[IN_G]);
    }

    if (nrhs >= 3 && !read_tolerance(prhs[IN_TOL], tol)) return tolerance_message;

    std::vector<double> unit_weights;
    if (weights == nullptr) {
        try {
            unit_weights.assign(static_cast<std::size_t>(n), 1.0);
        } catch (const std::bad_alloc&) {
            return no_memory_message;
        }
        weights = unit_weights.data();
    }

    create_results(nlhs, plhs);

    double beta = 0;
    double R = 0;
    try {
        R = wkolvar(samples, weights, n, tol, &beta);  // its working arrays are gone on any exit
    } catch (const std::bad_alloc&) {
        return no_memory_message;
    }
    store_results(nlhs, plhs, R, beta);
    return nullptr;
}

}  // namespace

// The host's error call is made here, outside any try block: a host that reports
// errors by throwing must see its exception leave this function.
extern "C" MEX_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                       const mxArray* prhs[]) {
    const char* const refusal = run(nlhs, plhs, nrhs, prhs);
    if (refusal != nullptr) mexErrMsgTxt(refusal);
}
