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

constexpr char no_input_message[] = "wkolvar requires at least one input argument.";
constexpr char no_output_message[] = "wkolvar requires at least one output argument.";
constexpr char x_message[] = "wkolvar needs a real vector x as input.";
constexpr char g_message[] = "wkolvar needs a real vector g as input.";
constexpr char tolerance_message[] = "wkolvar: tolerance must be a scalar (wkolvar(x, g, TOL)).";
constexpr char too_long_message[] = "wkolvar: x has more than 2147483647 elements.";
constexpr char g_short_message[] = "wkolvar: g must have at least as many elements as x.";
constexpr char no_memory_message[] = "wkolvar: not enough memory for the working arrays.";

const kolvar_gateway::Module module = {
    {no_input_message, no_output_message, x_message, too_long_message, g_message, g_short_message,
     tolerance_message, no_memory_message},
    true,
    wkolvar,
};

}  // namespace

extern "C" MEX_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    kolvar_gateway::enter(module, nlhs, plhs, nrhs, prhs);
}
