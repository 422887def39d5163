// Entry point of the module kolvar: R = kolvar(x), [R, beta] = kolvar(x, TOL).
// Checks the argument and result counts, the samples x and the tolerance TOL in a
// fixed order, creates the results, runs the unweighted driver once on x in place
// and stores R and, for two results, beta (gateway.hpp).

#include <mex.h>

#include "estimator/drivers.hpp"
#include "gateways/gateway.hpp"

namespace {

double fit(const double* x, const double* /* no weights */, int n, double tol, double* beta) {
    return kolvar(x, n, tol, beta);
}

const kolvar_gateway::Module module = {
    kolvar_gateway::kolvar_messages,
    false,
    fit,
};

}  // namespace

extern "C" MEX_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    kolvar_gateway::enter(module, nlhs, plhs, nrhs, prhs);
}
