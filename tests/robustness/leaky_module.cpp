// A module that loses memory on every call, loaded by Octave under valgrind to show
// that the leak check sees losses made in a module's frames.

#include <cstdlib>

#include "mex.h"

namespace {
// Each call's block replaces the last one's address here, so that every block but
// the newest is lost; volatile keeps the allocation from being optimised away.
void* volatile newest = nullptr;
}  // namespace

extern "C" void mexFunction(int, mxArray*[], int, const mxArray*[]) { newest = std::malloc(1000); }
