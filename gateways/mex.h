/* Host interface of the plug-in modules: the calls a module makes into the host that
   loads it, and the entry point the host calls.  Only what the gateways use is
   declared.

   An array of the host is reached only through an opaque handle; its dimensions,
   type tests and data pointer come from the host's functions.  The host defines the
   functions; a module leaves them undefined (shared object) or imports them from the
   host executable (Windows), and exports its entry point.

   MX_API       marks the host's functions: imported by a Windows module, exported by
                a host that defines MEX_HOST_SIDE before including this header.
   MEX_EXPORT   marks a module's exported entry points.  */
#ifndef KOLVAR_GATEWAYS_MEX_H
#define KOLVAR_GATEWAYS_MEX_H

#include <stddef.h>
#include <stdint.h>
#if !defined(__cplusplus)
#  include <stdbool.h>
#endif

#if defined(_WIN32)
#  if defined(MEX_HOST_SIDE)
#    define MX_API __declspec(dllexport)
#  else
#    define MX_API __declspec(dllimport)
#  endif
#  define MEX_EXPORT __declspec(dllexport)
#else
#  define MX_API __attribute__((visibility("default")))
#  define MEX_EXPORT __attribute__((visibility("default")))
#endif

#if defined(__cplusplus)
#  define MX_NORETURN [[noreturn]]
#else
#  define MX_NORETURN _Noreturn
#endif

/* Handle of one host array; the host alone knows its layout.  */
typedef struct mxArray_tag mxArray;

/* A dimension: signed, wide enough for any array the host can hold.  */
typedef int64_t mwSize;

/* Real or complex storage of a new numeric array.  */
typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

#if defined(__cplusplus)
extern "C" {
#endif

/* Rows of the array (its first dimension).  */
MX_API mwSize mxGetM(const mxArray* a);
/* Columns of the array: the product of all dimensions after the first.  */
MX_API mwSize mxGetN(const mxArray* a);
/* Type tests: numeric class (not logical, char, ...); has an imaginary part;
   sparse storage; double precision.  */
MX_API bool mxIsNumeric(const mxArray* a);
MX_API bool mxIsComplex(const mxArray* a);
MX_API bool mxIsSparse(const mxArray* a);
MX_API bool mxIsDouble(const mxArray* a);
/* The real data, in storage order (column-major); writable for a created array.  */
MX_API double* mxGetPr(const mxArray* a);
/* A new m-by-n double matrix filled with zeros; the host owns it.  */
MX_API mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag);
/* Hands the text to the host and ends the module's call; never returns.  */
MX_NORETURN MX_API void mexErrMsgTxt(const char* message);
/* Frees an array the module created or was given by mexCallMATLAB.  */
MX_API void mxDestroyArray(mxArray* a);
/* n bytes of working memory, freed by the host when the module's call ends, however
   it ends (mxFree returns them sooner).  A host that cannot allocate them ends the
   call with its error.  */
MX_API void* mxMalloc(size_t n);
MX_API void mxFree(void* p);
/* Calls the host's function name as its own language would, with nrhs arguments and
   nlhs results (new arrays, freed by the host when the module's call ends).  When
   the function fails, the host reports its error and ends the module's call as
   mexErrMsgTxt does: the module then must own nothing outside host memory.
   Returns 0.  */
MX_API int mexCallMATLAB(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name);

/* The entry point of a module.  plhs has room for max(nlhs, 1) results.  */
MEX_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

#if !defined(_WIN32)
/* The interface-version tag of a shared-object module.  */
MEX_EXPORT const char* mexVersion(void);
#endif

#if defined(__cplusplus)
}
#endif

#endif /* KOLVAR_GATEWAYS_MEX_H */
