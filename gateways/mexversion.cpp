// Interface-version tag of a shared-object module, read by the host.

#include <mex.h>

#include "gateways/gateway.hpp"

namespace {

const char* const version = "MATLAB R11 native";

}  // namespace

// The tag itself, the same text on every call.
extern "C" MEX_EXPORT const char* mexVersion(void) { return version; }
