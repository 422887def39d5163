#pragma once
// The outcome that a module's argument checks give a call, worked out from the rules
// of the two gateways alone (the kinds and counts of the arguments, the number of
// results asked for), and the table of the modules' messages as the tests expect
// them.  The tests of every host use this one oracle; it shares no code with the
// gateways, so that a fault in their checks shows as a difference.
//
// The checks, in the order made; the first that fails refuses the call with its
// message, and a call that passes them all is accepted:
//   1. at least one argument;
//   2. at least one result;
//   3. x is a real double vector: numeric, not complex, not sparse, double, and the
//      smaller of rows and columns is 1;
//   4. x has at most 2147483647 elements (the drivers count in 32 bits);
//   5. wkolvar with g given: g is a real double vector, by the tests of x;
//   6. wkolvar with g given: g has at least as many elements as x;
//   7. TOL given (kolvar's second, wkolvar's third argument): numeric, not complex,
//      not sparse, double, with rows x columns equal to 1.
// Arguments after TOL are not looked at.  Columns are what the host reports: the
// product of every dimension after the first.

#include <cstdint>
#include <string>
#include <vector>

namespace kolvar_test {

enum class Module { kolvar, wkolvar };

// The outcomes, in the order of the checks that give them (accepted after all), so
// that outcome > check means the call got past that check.  no_memory is the
// refusal of an accepted call whose working arrays cannot be had; no check of the
// arguments predicts it.
enum class Outcome {
    input_count,
    output_count,
    x,
    too_long,
    g,
    g_short,
    tolerance,
    accepted,
    no_memory,
};

// The messages of one module, as the tests expect them; nullptr where the module
// has no such check.
struct Messages {
    const char* input_count;
    const char* output_count;
    const char* x;
    const char* too_long;
    const char* g;
    const char* g_short;
    const char* tolerance;
    const char* no_memory;
};

inline const Messages& messages(Module m) {
    static const Messages kolvar_messages = {
        "kolvar requires at least one input argument.",
        "kolvar requires at least one output argument.",
        "kolvar needs a real vector as input.",
        "kolvar: x has more than 2147483647 elements.",
        nullptr,
        nullptr,
        "kolvar: tolerance must be a scalar (kolvar(x, TOL)).",
        "kolvar: not enough memory for the working arrays.",
    };
    static const Messages wkolvar_messages = {
        "wkolvar requires at least one input argument.",
        "wkolvar requires at least one output argument.",
        "wkolvar needs a real vector x as input.",
        "wkolvar: x has more than 2147483647 elements.",
        "wkolvar needs a real vector g as input.",
        "wkolvar: g must have at least as many elements as x.",
        "wkolvar: tolerance must be a scalar (wkolvar(x, g, TOL)).",
        "wkolvar: not enough memory for the working arrays.",
    };
    return m == Module::kolvar ? kolvar_messages : wkolvar_messages;
}

inline const char* module_name(Module m) { return m == Module::kolvar ? "kolvar" : "wkolvar"; }

// The refusals, each with its name as the tests spell it ("input_count", ...) and
// its place in a module's table.
struct MessageKind {
    Outcome outcome;
    const char* name;
    const char* Messages::*text;
};
constexpr MessageKind message_kinds[] = {
    {Outcome::input_count, "input_count", &Messages::input_count},
    {Outcome::output_count, "output_count", &Messages::output_count},
    {Outcome::x, "x", &Messages::x},
    {Outcome::too_long, "too_long", &Messages::too_long},
    {Outcome::g, "g", &Messages::g},
    {Outcome::g_short, "g_short", &Messages::g_short},
    {Outcome::tolerance, "tolerance", &Messages::tolerance},
    {Outcome::no_memory, "no_memory", &Messages::no_memory},
};

// The message of a refusal; nullptr for acceptance and for a check the module
// does not make.
inline const char* message(Module m, Outcome o) {
    for (const MessageKind& k : message_kinds)
        if (k.outcome == o) return messages(m).*k.text;
    return nullptr;
}

// The host's classes for which mxIsNumeric is true.
inline bool is_numeric_class(const std::string& cls) {
    static const char* const numeric[] = {"double", "single", "int8",   "uint8", "int16",
                                          "uint16", "int32",  "uint32", "int64", "uint64"};
    for (const char* c : numeric)
        if (cls == c) return true;
    return false;
}

// What the checks see of one argument: its class by the host's name ("double",
// "logical", "cell", ...), its storage, and its dimensions (two or more).
struct ArgumentKind {
    std::string cls;
    bool complex = false;
    bool sparse = false;
    std::vector<std::int64_t> dims;

    std::int64_t rows() const { return dims.empty() ? 0 : dims[0]; }
    std::int64_t cols() const {
        std::int64_t n = 1;
        for (std::size_t i = 1; i < dims.size(); ++i) n *= dims[i];
        return n;
    }
    std::int64_t numel() const { return rows() * cols(); }
};

// Numeric, not complex, not sparse, double.
inline bool is_real_double(const ArgumentKind& a) {
    return is_numeric_class(a.cls) && !a.complex && !a.sparse && a.cls == "double";
}

inline bool is_vector(const ArgumentKind& a) {
    return (a.rows() < a.cols() ? a.rows() : a.cols()) == 1;
}

// The outcome of a call with nlhs results asked for and these arguments.
inline Outcome expected_outcome(Module m, int nlhs, const std::vector<ArgumentKind>& args) {
    const bool weighted = m == Module::wkolvar;
    const std::size_t tol_slot = weighted ? 2 : 1;
    if (args.empty()) return Outcome::input_count;
    if (nlhs < 1) return Outcome::output_count;
    const ArgumentKind& x = args[0];
    if (!is_real_double(x) || !is_vector(x)) return Outcome::x;
    if (x.numel() > INT32_MAX) return Outcome::too_long;
    if (weighted && args.size() >= 2) {
        const ArgumentKind& g = args[1];
        if (!is_real_double(g) || !is_vector(g)) return Outcome::g;
        if (g.numel() < x.numel()) return Outcome::g_short;
    }
    if (args.size() > tol_slot) {
        const ArgumentKind& t = args[tol_slot];
        if (!is_real_double(t) || t.numel() != 1) return Outcome::tolerance;
    }
    return Outcome::accepted;
}

// The message expected of the call, or nullptr when it is accepted.
inline const char* expected_message(Module m, int nlhs, const std::vector<ArgumentKind>& args) {
    return message(m, expected_outcome(m, nlhs, args));
}

}  // namespace kolvar_test
