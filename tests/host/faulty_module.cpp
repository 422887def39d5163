// A module with the faults a gateway could have, one per call, to show that the test
// host notices each.  The first element of the first argument picks the fault; the
// call otherwise behaves like a correct unweighted gateway on that argument.

#include "mex.h"

#include <stdexcept>

#include "estimator/drivers.hpp"

namespace {

enum Fault {
    none,
    writes_third_slot,     // sets slot 2 as well when three results are asked for
    creates_then_refuses,  // creates a result, then reports an error
    throws_out,            // lets a C++ exception leave mexFunction
    reads_unbacked,        // takes the data pointer of an argument it then refuses
    writes_argument,       // overwrites the caller's samples
    beta_off_by_one_ulp,   // stores a beta one ulp from the driver's
    swallows_error,        // catches the host's error call and returns
    leaks_array,           // creates an array it places in no slot
    destroys_twice,        // destroys an array of its own twice
    destroys_argument,     // destroys the caller's samples
    uses_destroyed,        // asks the rows of an array it destroyed
    places_destroyed,      // destroys its first result after placing it
    frees_twice,           // returns an mxMalloc block twice
    frees_foreign,         // hands mxFree memory of its own stack
    keeps_block,           // leaves an mxMalloc block to the host
    calls_unknown,         // calls a function the host does not have
    passes_destroyed,      // passes a destroyed array to mexCallMATLAB
};

// A scratch array, destroyed.
mxArray* destroyed_array() {
    mxArray* const a = mxCreateDoubleMatrix(1, 1, mxREAL);
    mxDestroyArray(a);
    return a;
}

void store(int nlhs, mxArray* plhs[], const mxArray* x, bool nudge) {
    double beta = 0;
    const double R = kolvar(mxGetPr(x), static_cast<int>(mxGetM(x) * mxGetN(x)),
                            kolvar_estimator::default_tolerance, &beta);
    plhs[0] = mxCreateDoubleMatrix(1, 1, mxREAL);
    mxGetPr(plhs[0])[0] = R;
    if (nlhs >= 2) {
        plhs[1] = mxCreateDoubleMatrix(1, 1, mxREAL);
        mxGetPr(plhs[1])[0] = nudge ? beta * (1 + 0x1p-52) : beta;
    }
}

}  // namespace

extern "C" MEX_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    if (nrhs < 1) mexErrMsgTxt("faulty: no input");
    const mxArray* const x = prhs[0];
    if (mxGetM(x) * mxGetN(x) > 1000000) {  // checked too late: the data is taken first
        (void)mxGetPr(x);
        mexErrMsgTxt("faulty: too long");
    }
    const Fault fault = static_cast<Fault>(static_cast<int>(mxGetPr(x)[0]));
    try {
        switch (fault) {
            case writes_third_slot:
                store(nlhs, plhs, x, false);
                if (nlhs >= 3) plhs[2] = mxCreateDoubleMatrix(1, 1, mxREAL);
                return;
            case creates_then_refuses:
                plhs[0] = mxCreateDoubleMatrix(1, 1, mxREAL);
                mexErrMsgTxt("faulty: refused late");
            case throws_out: throw std::runtime_error("faulty: escaped");
            case writes_argument:
                store(nlhs, plhs, x, false);
                mxGetPr(x)[0] = -1;
                return;
            case beta_off_by_one_ulp: store(nlhs, plhs, x, true); return;
            case leaks_array:
                store(nlhs, plhs, x, false);
                (void)mxCreateDoubleMatrix(1, 1, mxREAL);
                return;
            case destroys_twice: mxDestroyArray(destroyed_array()); break;
            case destroys_argument: mxDestroyArray(const_cast<mxArray*>(x)); break;
            case uses_destroyed: (void)mxGetM(destroyed_array()); break;
            case places_destroyed:
                store(nlhs, plhs, x, false);
                mxDestroyArray(plhs[0]);
                return;
            case frees_twice: {
                void* const p = mxMalloc(8);
                mxFree(p);
                mxFree(p);
                break;
            }
            case frees_foreign: {
                double local = 0;
                mxFree(&local);
                break;
            }
            case keeps_block: (void)mxMalloc(16); break;
            case calls_unknown:
            case passes_destroyed: {
                mxArray* in[2] = {destroyed_array(), destroyed_array()};
                mxArray* out[1] = {nullptr};
                if (fault == calls_unknown) in[0] = in[1] = mxCreateDoubleMatrix(1, 1, mxREAL);
                mexCallMATLAB(1, out, 2, in, fault == calls_unknown ? "nosuch" : "rand");
                break;
            }
            default: break;
        }
    } catch (const std::logic_error&) {
    }
    if (fault == swallows_error) {
        try {
            mexErrMsgTxt("faulty: swallowed");
        } catch (...) {
        }
        return;
    }
    store(nlhs, plhs, x, false);
}
