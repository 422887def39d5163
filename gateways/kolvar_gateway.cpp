// Entry point of the module kolvar: R = kolvar(x), [R, beta] = kolvar(x, TOL).
// Checks the argument and result counts, the samples x and the tolerance TOL in a
// fixed order, creates the results, runs the unweighted driver once on x in place
// and stores R and, for two results, beta.

#include <mex.h>

#include <cstdint>
#include <new>

#include "estimator/drivers.hpp"
#include "gateways/gateway.hpp"

namespace {

using namespace kolvar_gateway;

enum { IN_X, IN_TOL };

constexpr char no_input_message[] = "kolvar requires at least one input argument.";
constexpr char no_output_message[] = "kolvar requires at least one output argument.";
constexpr char vector_message[] = "kolvar needs a real vector as input.";
constexpr char tolerance_message[] = "kolvar: tolerance must be a scalar (kolvar(x, TOL)).";
constexpr char too_long_message[] = "kolvar: x has more than 2147483647 elements.";
constexpr char no_memory_message[] = "kolvar: not enough memory for the working arrays.";

// Runs one call up to the point of reporting: returns the message that refuses the
// call, or nullptr when the results are stored.  It owns nothing when it returns,
// so the caller can hand the message to the host's error call, which may leave
// the frame without unwinding it.
const char* run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    double tol = default_tolerance;
    if (nrhs < 1) return no_input_message;
    if (nlhs < 1) return no_output_message;

    std::int64_t count = 0;
    if (!read_vector_length(prhs[IN_X], count)) return vector_message;
    if (count > max_samples) return too_long_message;
    const int n = static_cast<int>(count);
    const double* const samples = mxGetPr(prhs[IN_X]);

    if (nrhs >= 2 && !read_tolerance(prhs[IN_TOL], tol)) return tolerance_message;

    create_results(nlhs, plhs);

    double beta = 0;
    double R = 0;
    try {
        R = kolvar(samples, n, tol, &beta);  // its working arrays are gone on any exit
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
