// Interface-version tag of a shared-object module, read by the host.

#include <mex.h>

#include "gateways/gateway.hpp"
#include "gateways/version_tag.hpp"

namespace {

const char* const version = KOLVAR_VERSION_TAG;

}  // namespace

// The tag itself, the same text on every call.
extern "C" MEX_EXPORT const char* mexVersion(void) { return version; }
