// Placeholder entry point of the module ggdcore.
#include <mex.h>

#include "gateways/gateway.hpp"

extern "C" MEX_EXPORT void mexFunction(int, mxArray*[], int, const mxArray*[]) {
    mexErrMsgTxt("ggdcore: not built yet.");
}
