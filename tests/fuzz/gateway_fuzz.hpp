#pragma once
// Helpers of the gateway fuzz targets: turn the fuzzer's bytes into one host call of
// a module's entry point through the test host's array model, and check what the
// call left behind.
//
// One call is decoded as
//   byte      nlhs = b % 5, nrhs = b / 5 % 5, error mode (throw or longjmp) = b / 25 % 2
//   per argument, nrhs times:
//     byte    class: b % 12 in the model's order (0 is double)
//     byte    flags: bit 0 complex, bit 1 sparse (double and logical only, two
//             dimensions), bit 2 three dimensions instead of two, bits 4-7 all set:
//             one dimension is huge (above INT_MAX) and the array has no data
//     bytes   each dimension, b % 7; for a huge array a byte picks the dimension and
//             another its size
//     values  the real parts of the elements in storage order, then the imaginary
//             parts of a complex array: tagged values of any kind, converted to the
//             class as the host converts them
// Missing bytes read as zero, so every input decodes to exactly one call.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "estimator/drivers.hpp"
#include "tests/fuzz/fuzz_support.hpp"
#include "tests/host/array_model.hpp"
#include "tests/support/gateway_rules.hpp"
#include "tests/support/same_double.hpp"

namespace gateway_fuzz {

using test_host::ClassId;

using kolvar_fuzz::cap;
using kolvar_fuzz::last_trial;
using kolvar_test::got_want;
using kolvar_test::same_bits;

// Sizes of a dimension no array of the model can hold: just past the signed 32-bit
// range, at 2^32 (where a 32-bit count wraps to 0 or 1) and far beyond.
constexpr mwSize huge_sizes[] = {mwSize{kolvar_estimator::max_samples} + 1,
                                 mwSize{kolvar_estimator::max_samples} + 2,
                                 mwSize{UINT32_MAX},
                                 mwSize{1} << 32,
                                 (mwSize{1} << 32) + 1,
                                 mwSize{1} << 40};

// One generated argument, with what a host would report about it.
struct Argument {
    ClassId cls = ClassId::Double;
    bool complex = false;
    bool sparse = false;
    bool backed = true;
    std::vector<mwSize> dims;
    test_host::ArrayPtr array;

    // Rows: the first dimension.  Columns: the product of the others.
    std::int64_t rows() const { return dims[0]; }
    std::int64_t cols() const {
        std::int64_t n = 1;
        for (std::size_t i = 1; i < dims.size(); ++i) n *= dims[i];
        return n;
    }
    std::int64_t numel() const { return rows() * cols(); }
    // What the gateway's checks see of it.
    kolvar_test::ArgumentKind kind() const {
        return {test_host::class_name(cls), complex, sparse,
                std::vector<std::int64_t>(dims.begin(), dims.end())};
    }
};

inline double element_value(kolvar_fuzz::Bytes& in, bool tolerance_like) {
    return tolerance_like ? kolvar_fuzz::tolerance(in) : kolvar_fuzz::data_value(in);
}

// An argument from the bytes; tolerance_like draws its values as tolerances.
inline Argument make_argument(kolvar_fuzz::Bytes& in, bool tolerance_like) {
    Argument a;
    a.cls = static_cast<ClassId>(in.byte() % 12);
    const unsigned flags = in.byte();
    a.complex = (flags & 1) != 0;
    const bool huge = (flags >> 4) == 0xF;
    a.sparse = (flags & 2) != 0 && !huge && (a.cls == ClassId::Double || a.cls == ClassId::Logical);
    const std::size_t ndims = (flags & 4) != 0 && !a.sparse ? 3 : 2;
    for (std::size_t i = 0; i < ndims; ++i) a.dims.push_back(in.byte() % 7);
    if (huge) {
        const std::size_t which = in.byte() % ndims;
        a.dims[which] = huge_sizes[in.byte() % (sizeof huge_sizes / sizeof huge_sizes[0])];
        a.backed = false;
        a.array = test_host::make_unbacked(a.cls, a.dims, a.complex);
        return a;
    }
    const std::size_t n = static_cast<std::size_t>(a.numel());
    std::vector<double> re(n), im;
    for (double& v : re) v = element_value(in, tolerance_like);
    if (a.complex) {
        im.resize(n);
        for (double& v : im) v = element_value(in, tolerance_like);
    }
    a.array = a.sparse ? test_host::make_sparse(a.cls, a.dims[0], a.dims[1], a.complex, re, im)
                       : test_host::make_full(a.cls, a.dims, a.complex, re, im);
    return a;
}

// One decoded call: counts, error mode and arguments.
struct Call {
    int nlhs = 0;
    test_host::ErrorMode mode = test_host::ErrorMode::Throw;
    std::vector<Argument> args;
    // Decodes one call; the argument in tolerance_slot draws its values as tolerances.
    Call(kolvar_fuzz::Bytes& in, std::size_t tolerance_slot) {
        const unsigned b = in.byte();
        nlhs = static_cast<int>(b % 5);
        const std::size_t nrhs = b / 5 % 5;
        mode = b / 25 % 2 == 0 ? test_host::ErrorMode::Throw : test_host::ErrorMode::LongJmp;
        for (std::size_t k = 0; k < nrhs; ++k)
            args.push_back(make_argument(in, k == tolerance_slot));
    }
    std::vector<const mxArray*> handles() const {
        std::vector<const mxArray*> h;
        for (const Argument& a : args) h.push_back(a.array.get());
        return h;
    }
};

// What the call must do: be refused with message, or (message empty) be accepted.
// unbacked_reads is how many arrays without data the gateway may take the data
// pointer of before it ends the call (one that passed its own tests).
struct Expectation {
    kolvar_test::Outcome outcome = kolvar_test::Outcome::accepted;
    std::string message;
    int unbacked_reads = 0;
};

// The outcome that the gateways' rules predict for the call.
inline Expectation expected_outcome(kolvar_test::Module m, const Call& c) {
    std::vector<kolvar_test::ArgumentKind> kinds;
    for (const Argument& a : c.args) kinds.push_back(a.kind());
    Expectation e;
    e.outcome = kolvar_test::expected_outcome(m, c.nlhs, kinds);
    const char* const text = kolvar_test::message(m, e.outcome);
    if (text != nullptr) e.message = text;
    return e;
}

inline void describe(const Call& c) {
    std::fprintf(stderr, "call: nlhs=%d nrhs=%zu error mode=%s\n", c.nlhs, c.args.size(),
                 c.mode == test_host::ErrorMode::Throw ? "throw" : "longjmp");
    for (std::size_t k = 0; k < c.args.size(); ++k) {
        const Argument& a = c.args[k];
        std::fprintf(stderr, "  prhs[%zu]: %s%s%s%s [", k, test_host::class_name(a.cls),
                     a.complex ? ":complex" : "", a.sparse ? ":sparse" : "",
                     a.backed ? "" : ":unbacked");
        for (std::size_t i = 0; i < a.dims.size(); ++i)
            std::fprintf(stderr, "%s%lld", i ? "x" : "", static_cast<long long>(a.dims[i]));
        std::fprintf(stderr, "]");
        if (a.backed && a.cls == ClassId::Double && !a.sparse && a.numel() <= 8) {
            for (std::int64_t i = 0; i < a.numel(); ++i)
                std::fprintf(stderr, " %a",
                             test_host::element(*a.array, static_cast<std::size_t>(i)));
        }
        std::fprintf(stderr, "\n");
    }
}

// A broken property: print it with the call and stop the run, so that libFuzzer
// keeps the input as a crash artifact.
[[noreturn]] inline void fail(const Call& c, const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "FUZZ FINDING: %s%s%s\n", what, detail.empty() ? "" : ": ",
                 detail.c_str());
    describe(c);
    std::abort();
}

inline void require(bool ok, const Call& c, const char* what, const std::string& detail = "") {
    if (!ok) fail(c, what, detail);
}

// A 1x1 real full double array with data, as the gateway's results must be.
inline bool is_result_matrix(const mxArray& a) {
    return a.cls == ClassId::Double && !a.complex && !a.sparse && a.backed &&
           a.dims == std::vector<mwSize>{1, 1} && a.real.size() == 1;
}

// The checks that hold for every call, whatever the module: the error call ends the
// call or is not made, no exception escapes, the arguments are unchanged, nothing is
// written past the host's result slots; a refused call carries the expected message
// and creates nothing; an accepted one creates exactly slot 0, and slot 1 when two
// or more results are asked for, each a 1x1 real double, and touches no other slot.
inline void check_outcome(const Call& c, const test_host::CallOutcome& out, const Expectation& e) {
    require(!out.escaped, c, "an exception left mexFunction", out.escaped_what);
    require(!out.error_call_survived, c, "the error call returned into the module");
    require(!out.arguments_changed, c, "an argument changed");
    require(out.unbacked_data_reads <= e.unbacked_reads, c,
            "the data pointer of an array without data was taken",
            std::to_string(out.unbacked_data_reads));
    for (bool g : out.guard_written)
        require(!g, c, "a slot past the host's result slots was written");
    for (bool f : out.foreign)
        require(!f, c, "a result slot holds an array the module did not create");

    if (!e.message.empty()) {
        require(out.refused, c, "accepted, expected refusal", e.message);
        require(out.message == e.message, c, "wrong message",
                "got \"" + out.message + "\", want \"" + e.message + "\"");
        require(out.created == 0, c, "a refused call created arrays", std::to_string(out.created));
        return;
    }
    require(!out.refused, c, "refused, expected acceptance", out.message);
    const int want = c.nlhs >= 2 ? 2 : 1;
    require(out.created == want, c, "wrong number of created arrays", std::to_string(out.created));
    require(out.unplaced == 0, c, "a created array was left in no result slot");
    require(out.slots[0] != nullptr && is_result_matrix(*out.slots[0]), c,
            "slot 0 is not a new 1x1 real double");
    if (c.nlhs >= 2)
        require(out.slots[1] != nullptr && is_result_matrix(*out.slots[1]), c,
                "slot 1 is not a new 1x1 real double");
    for (std::size_t i = 2; i < out.slots.size(); ++i)
        require(out.slots[i] == nullptr, c, "a result slot after the second was touched");
}

// R and beta of an accepted call, checked against the driver called directly on
// copies of the same data: bit-for-bit equal, R the cap or in the searched range.
inline void check_results(const Call& c, const test_host::CallOutcome& out, double R_driver,
                          double beta_driver) {
    const double R = test_host::element(*out.slots[0], 0);
    // The module and the driver are the same code on the same machine: every bit,
    // a NaN's payload included.
    require(same_bits(R, R_driver), c, "R differs from the driver's", got_want(R, R_driver));
    if (c.nlhs >= 2) {
        const double beta = test_host::element(*out.slots[1], 0);
        require(same_bits(beta, beta_driver), c, "beta differs from the driver's",
                got_want(beta, beta_driver));
    }
    require(R == cap || (R > 0 && R <= last_trial), c,
            "R is neither 20 nor in (0, 16.09984471304164]", got_want(R, R));
}

// The first n values of a full double argument, copied into an array of their own.
inline std::vector<double> values_of(const Argument& a, std::size_t n) {
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = test_host::element(*a.array, i);
    return v;
}

}  // namespace gateway_fuzz
