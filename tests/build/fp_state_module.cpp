// Octave test module fp_state: old = fp_state(v) sets MXCSR to v (a double holding
// the register's bits) for Octave's thread and returns the value it had, as another
// module loaded into the host may change it (tests/build/fp_state.cpp lists the bits).

#include <mex.h>
#include <xmmintrin.h>

extern "C" void mexFunction(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    if (nrhs != 1 || !mxIsDouble(prhs[0]) || mxGetNumberOfElements(prhs[0]) != 1)
        mexErrMsgTxt("fp_state(v): v must be a double scalar");
    const unsigned old = _mm_getcsr();
    _mm_setcsr(static_cast<unsigned>(mxGetScalar(prhs[0])));
    plhs[0] = mxCreateDoubleScalar(old);
}
