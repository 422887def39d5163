// Entry point of the module kolvar: R = kolvar(x), [R, beta] = kolvar(x, TOL).
// Checks the argument and result counts, the samples x and the tolerance TOL in a
// fixed order, creates the results, runs the unweighted driver once on x in place
// and stores R and, for two results, beta (gateway.hpp).

#include <mex.h>

#include "estimator/drivers.hpp"
#include "gateways/gateway.hpp"

namespace {

constexpr char no_input_message[] = "kolvar requires at least one input argument.";
constexpr char no_output_message[] = "kolvar requires at least one output argument.";
constexpr char vector_message[] = "kolvar needs a real vector as input.";
constexpr char tolerance_message[] = "kolvar: tolerance must be a scalar (kolvar(x, TOL)).";
constexpr char too_long_message[] = "kolvar: x has more than 2147483647 elements.";
constexpr char no_memory_message[] = "kolvar: not enough memory for the working arrays.";

double fit(const double* x, const double* /* no weights */, int n, double tol, double* beta) {
    return kolvar(x, n, tol, beta);
}

const kolvar_gateway::Module module = {
    {no_input_message, no_output_message, vector_message, too_long_message, nullptr, nullptr,
     tolerance_message, no_memory_message},
    false,
    fit,
};

}  // namespace

extern "C" MEX_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    kolvar_gateway::enter(module, nlhs, plhs, nrhs, prhs);
}
