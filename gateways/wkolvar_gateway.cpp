// Entry point of the module wkolvar: R = wkolvar(x, g), [R, beta] = wkolvar(x, g, TOL),
// where g(i) weighs sample x(i).  Checks the argument and result counts, x, g and TOL
// in a fixed order, creates the results, runs the weighted driver once on x and g in
// place and stores R and, for two results, beta (gateway.hpp).
//
// wkolvar(x) without weights gives every sample the weight 1.  g may be longer than
// x (the weights after the n-th are not read) but not shorter.

#include <mex.h>

#include "estimator/drivers.hpp"
#include "gateways/gateway.hpp"

namespace {

const kolvar_gateway::Module module = {
    kolvar_gateway::wkolvar_messages,
    true,
    wkolvar,
};

}  // namespace

extern "C" MEX_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    kolvar_gateway::enter(module, nlhs, plhs, nrhs, prhs);
}
