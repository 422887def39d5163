#pragma once
// Call scripts of the test hosts: a text file of module calls, each with the
// arguments it passes and the outcome it expects, run the same way by the Linux host
// and the Windows host so that their outputs can be compared line by line.
//
// One statement a line; '#' starts a comment line; blank lines are skipped.
//
//   tag "TEXT"                 the module's interface-version tag must be TEXT
//   tag ID "TEXT"              string-table entry ID must be TEXT (Windows host)
//   driver kolvar|wkolvar      the driver that expect=driver calls directly
//   set err=throw|longjmp      how the error call ends later calls (throw at first)
//   call FIELD...              one call of the module
//
// Fields of a call, in any order except that arguments keep theirs:
//   label=NAME                 names the call in the output and for same=
//   nlhs=INT                   results asked for (1 when absent)
//   err=throw|longjmp          error mode of this call only
//   expect=ok                  the call must be accepted
//   expect=driver              accepted, and R (and beta) bit-for-bit equal to the
//                              driver called directly on the same arguments
//   expect="MESSAGE"           refused with exactly this message
//   same=NAME                  accepted, R (and beta where both have it) bit-for-bit
//                              equal to those of the earlier call NAME
//   R=NUMBER  beta=NUMBER      accepted, with exactly this value (NaN equals NaN)
//   show=all                   print every result slot whole, not R and beta (with
//                              expect=ok or expect="MESSAGE" only)
//   show=shape                 the same with each slot's class and shape alone
//   outK(I)=NUMBER             element I (from 1, storage order) of result slot K
//                              (from 1) within ulps=N units in the last place of
//                              NUMBER (0 when absent; NaN equals NaN); with show=
//                              and expect=ok only
//   seed=INT                   the seed of the host's generators for this call (0
//                              when absent): their stream restarts from it at the
//                              start of every call, so that a call's draws do not
//                              depend on the calls before it
//   gen=ok|reject|fail:N|short:N|single:N
//                              how they behave (GeneratorPlan in array_model.hpp):
//                              generator call N fails with the host's error "test
//                              host: NAME failed", gives one value too few, or gives
//                              single values; reject: every randn value is 100
//   calls=INT                  the module calls mexCallMATLAB exactly so often
//   NAME=ARRAY                 any other key is an argument: prhs[k] is the k-th
//                              such field of the line, whatever its name
//
//   ARRAY  := CLASS {":" FLAG} "[" DIM {"x" DIM} "]" ["(" VALUES ["|" VALUES] ")"]
//   CLASS  := double single int8 uint8 int16 uint16 int32 uint32 int64 uint64
//             logical char
//   FLAG   := complex | sparse (double, logical; 2 dims) | unbacked (no data)
//   VALUES := "gen" SEED | {NUMBER ["*" COUNT]}
// The values fill the array in storage order; none means zeros; after "|" come the
// imaginary parts of a complex array.  A NUMBER is anything strtod reads whole
// (1.5, -2e-3, 0x1p-52, inf, -inf, nan); NUMBER*COUNT repeats it.  "gen SEED" fills
// the array with pseudo-random samples, the same on every host.
//
// Each tag and call statement prints one line, and a summary line ends the output
// (HEX as hex_double writes it; "beta=-" when one result was asked for; TRAFFIC is
// " destroyed=D" for the arrays the module destroyed and " calls=C" for its calls of
// mexCallMATLAB, each left out when 0):
//   tag [ID] "TEXT" -> PASS
//   LABEL: accepted R=HEX beta=HEX|- created=K TRAFFIC [slot2=untouched|written] -> PASS
//   LABEL: accepted created=K TRAFFIC out1=ARRAY ... outN=ARRAY -> PASS  (show=)
//   LABEL: refused "MESSAGE" err=throw|longjmp created=K TRAFFIC [freed: A arrays, B blocks] -> PASS
//   LABEL: ended by the host "MESSAGE" err=... (as refused; the host's own error)
//   LABEL: escaped -> FAIL (a C++ exception left mexFunction[: WHAT])
//   LABEL: ... -> FAIL (REASON; REASON)
//   line N: SYNTAX PROBLEM -> FAIL (script error)
//   summary: N checks, F failed
// With show=all each of the max(nlhs, 1) slots is printed as an argument is written,
// its elements in storage order as HEX ("out2=double[2x2](0x1p+0 0x1.8p+0 -0x0p+0
// inf)"); a slot of another class shows no values, an unwritten one reads "-".
//
// An accepted call must leave exactly its results (arrays it created or was given by
// mexCallMATLAB and did not destroy) and no mxMalloc block.  A call refused before
// the module called mexCallMATLAB must have created nothing; after such a call, the
// arrays and blocks it leaves are the host's to free (as when a generator's error
// ends the call), and the line says how many the host freed.  A wrong use of the
// host functions (a second destroy, a destroyed or foreign handle, an
// mxFree of memory not from mxMalloc) is a failure of the call, with its reason.

#include <cstdio>
#include <string>

#include "tests/host/array_model.hpp"

namespace test_host {

// What the host that runs a script supplies.
struct ScriptHost {
    MexFunction entry = nullptr;
    // Reads the tag with this id (0 for the module's interface-version tag);
    // false when the host cannot read one.
    bool (*tag)(int id, std::string& text) = nullptr;
    // The drivers, called directly for expect=driver.
    double (*unweighted)(const double* x, int n, double tol, double* beta) = nullptr;
    double (*weighted)(const double* x, const double* g, int n, double tol, double* beta) = nullptr;
};

// Runs the script file at path, printing to out.  Returns true when the script was
// read whole and every expectation held.
bool run_call_script(const char* path, const ScriptHost& host, std::FILE* out);

// Hexadecimal form of a double, as C's "%a" prints it on glibc ("0x1.8p+0",
// "-0x0p+0", "0x0.0000000000001p-1022", "inf", "-nan"), made here so that every
// host prints the same text.
std::string hex_double(double v);

}  // namespace test_host
