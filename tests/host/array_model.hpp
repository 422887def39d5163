#pragma once
// Array model of the test hosts, and the host's side of a module call.
//
// An array has a class (double, single, the eight integer classes, logical, char),
// real or complex storage, full or sparse storage and any number (>= 2) of
// dimensions.  Full data is kept column-major in the class's own element type;
// sparse data (double and logical only) in compressed columns, as the nonzero
// values with their row indices and column starts.  An array may also be
// "unbacked": it has a shape and no data, and its data pointer is null; it stands
// for an array too large to hold, to check that a module refuses it unread.
//
// The thirteen host functions of "mex.h" are defined over this model
// (array_model.cpp) and carry MX_API, so that the host executable exports them to
// the module it loads.  The error call ends the module's call in one of two ways,
// chosen per call: by throwing a host exception that call_module catches, or by a
// longjmp to call_module that leaves the module's frames without unwinding them; an
// error of the host itself (a failing generator, memory refused) ends it the same way.
//
// The host keeps every array and every mxMalloc block of a call until the call ends
// and then frees what is left, so that a call ended by an error loses nothing.  A
// destroyed array keeps its header (its data is freed) until then, so that a second
// destroy, or a use, of its handle is recognised and reported, not a crash; so is a
// destroy of an argument or of a handle the host never gave, and an mxFree of memory
// that is not a live mxMalloc block.  An array or block beyond what the test host
// holds (2^28 elements, 2^30 bytes) ends the call with the host's error "test host:
// NAME is out of memory", as a host ends a module's call that asks too much.
//
// mexCallMATLAB knows two functions, randn and rand, called as name(k, 1) with real
// double scalars k (a whole number) and 1: a k-by-1 double array from the host's
// generators (generator.hpp), whose stream restarts from the call's seed at the start
// of each module call.  A call's GeneratorPlan may make them misbehave.  Any other
// name, or other arguments, is an error of the host.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#ifndef MEX_HOST_SIDE
#  define MEX_HOST_SIDE
#endif
#include "gateways/mex.h"

namespace test_host {

// clang-format off
enum class ClassId {
    Double, Single, Int8, UInt8, Int16, UInt16, Int32, UInt32, Int64, UInt64, Logical, Char
};
// clang-format on

// The class's name as the host spells it ("double", "int32", "logical", ...).
const char* class_name(ClassId c);
// The class of a name; false for an unknown name.
bool class_from_name(const std::string& name, ClassId& c);
// Bytes of one element.
std::size_t element_size(ClassId c);
// Numeric classes: double, single and the integer classes.
bool is_numeric_class(ClassId c);

}  // namespace test_host

struct mxArray_tag {
    test_host::ClassId cls = test_host::ClassId::Double;
    bool complex = false;
    bool sparse = false;
    bool backed = true;
    bool destroyed = false;  // destroyed by the module: no data, a header until the call ends
    std::vector<mwSize> dims{0, 0};
    // Element storage in 8-byte units, so that any element type is aligned: full
    // arrays hold numel elements, sparse arrays their nonzeros.  Exactly that many
    // bytes are allocated (rounded up to 8), so that a read past the end shows
    // under AddressSanitizer.
    std::vector<double> real;
    std::vector<double> imag;
    std::vector<mwSize> row_index;     // sparse: row of each nonzero
    std::vector<mwSize> column_start;  // sparse: columns + 1 offsets into the nonzeros
};

namespace test_host {

using ArrayPtr = std::unique_ptr<mxArray>;

// Elements of the array: the product of its dimensions.
mwSize element_count(const mxArray& a);

// A full array of the class and dimensions from values given as doubles in storage
// order (re and, for a complex array, im; each empty or of element_count values;
// empty means zeros).  Values are converted as the host converts: to single by
// rounding, to an integer class by rounding half away from zero and saturating
// (NaN to 0), to logical by nonzero test, to char by truncation to a 16-bit code.
ArrayPtr make_full(ClassId c, const std::vector<mwSize>& dims, bool complex,
                   const std::vector<double>& re, const std::vector<double>& im);

// A sparse double or logical m-by-n array from dense values in storage order.
ArrayPtr make_sparse(ClassId c, mwSize m, mwSize n, bool complex, const std::vector<double>& re,
                     const std::vector<double>& im);

// A full array of the shape with no data; its data pointer is null.
ArrayPtr make_unbacked(ClassId c, const std::vector<mwSize>& dims, bool complex);

// Element i (storage order) of a full double array: real part, or the imaginary
// part when imaginary is true.
double element(const mxArray& a, std::size_t i, bool imaginary = false);

// True when the two arrays hold the same class, shape and bits.
bool same_contents(const mxArray& a, const mxArray& b);
// A deep copy.
ArrayPtr copy_of(const mxArray& a);

// How the host's error call leaves the module.
enum class ErrorMode { Throw, LongJmp };

using MexFunction = void (*)(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

// Slots after the host's max(nlhs, 1) result slots, filled with the sentinel too;
// a module that writes one has written past the host's array.
constexpr int guard_slots = 2;

// How the host's generators behave during one module call.  The stream starts from
// seed.  A misbehaviour other than Reject concerns generator call number at (1 for
// the first call of randn or rand, 2 for the next, ...): Fail ends the call with the
// host's error "test host: NAME failed", Short gives k - 1 values (1 for k = 0),
// Single gives k values of class single.  Reject makes every randn value 100, which
// no trial of the draws' method accepts.
struct GeneratorPlan {
    enum class Misbehaviour { None, Fail, Short, Single, Reject };
    std::uint64_t seed = 0;
    Misbehaviour kind = Misbehaviour::None;
    int at = 0;
};

// What one call of a module left behind.
struct CallOutcome {
    bool refused = false;              // the call ended through the error call or the host's error
    bool host_error = false;           // ... the host's own error (in mexCallMATLAB or mxMalloc)
    std::string message;               // its text
    bool error_call_survived = false;  // the error call was made, yet mexFunction returned
    bool escaped = false;              // a C++ exception left mexFunction (a real host aborts)
    std::string escaped_what;          // what() of a std::exception, else empty
    int created = 0;                   // arrays the module created through the host
    int host_calls = 0;                // mexCallMATLAB calls
    int destroyed = 0;                 // arrays the module destroyed (each once, its own)
    int left = 0;                      // arrays alive at the end, in result slots or not
    int unplaced = 0;                  // of those, arrays in no result slot (freed)
    int blocks_left = 0;               // mxMalloc blocks not freed by the module (freed)
    std::vector<std::string> misuse;   // wrong uses of the host functions, in order
    int unbacked_data_reads = 0;       // mxGetPr calls on an unbacked array
    bool arguments_changed = false;    // an argument's contents differ after the call
    // The host's max(nlhs, 1) result slots after the call: the array the module put
    // there (owned here), or null where the slot was left as it was.
    std::vector<ArrayPtr> slots;
    std::vector<bool> foreign;        // slot holds a handle the module did not create
    std::vector<bool> guard_written;  // a guard slot past the host's slots was written
};

// Calls the module's entry point as a host does: result slots pre-filled with a
// sentinel, arguments read only; afterwards takes over the arrays in the result
// slots and frees every other array and block the module had.  Never lets an
// exception of the module escape.
CallOutcome call_module(MexFunction entry, int nlhs, const std::vector<const mxArray*>& args,
                        ErrorMode mode, const GeneratorPlan& plan = {});

}  // namespace test_host
