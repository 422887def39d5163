// Writes the bad-argument matrix of one module, as cases for a host to run:
//
//   make_matrix_calls calls kolvar|wkolvar OUTPUT.calls     call script of the test hosts
//   make_matrix_calls octave kolvar|wkolvar OUTPUT.cases    case table of argument_matrix_test.m
//   make_matrix_calls messages OUTPUT.txt                   the modules' messages, for Octave
//
// Every array kind the host can pass (for the test hosts the ten numeric classes,
// logical and char, real and complex, full and sparse where the host has it; for
// Octave also cells, structs, function handles, objects, ranges and indexed parts)
// in every shape of the matrix, then special values, in each argument slot in turn
// while the other slots hold valid values; then every count of arguments and
// results from 0 to 4.  Each call's outcome is predicted by the rules of
// tests/support/gateway_rules.hpp: the message of the first check that fails, or
// acceptance.  After every refused call a valid call must give the first valid
// call's results.  The test hosts run the whole matrix twice: with the error call
// ending calls by a host exception and by longjmp.
//
// The case table has one statement a line, fields separated by tabs:
//   base ARG...                          the valid arguments of the first call
//   case LABEL NOUT IGNORE OUTCOME ARG...
// NOUT results are asked for; IGNORE 1 takes results after the second with ~;
// OUTCOME is "results" or the name of the message expected (as in the messages
// file).  An ARG is FORM|CLASS|COMPLEX|SPARSE|DIMS|RE|IM: how Octave makes the value
// (array, cell, struct, struct0 (no fields), handle, anonymous, map, range (RE is
// base, increment, limit), indexed (elements 2 to numel+1 of the row RE)), the class
// the module sees, 0 or 1 twice, dimensions like 1x5, and the values in storage
// order as decimal numbers that read back exactly, separated by blanks.
// The messages file has lines MODULE KIND TEXT, separated by tabs.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/gateway_rules.hpp"

namespace {

using kolvar_test::ArgumentKind;
using kolvar_test::Module;
using kolvar_test::Outcome;

struct Arg {
    std::string label;  // letters, digits, '_' and '-' for the hosts; free text for Octave
    std::string form = "array";
    ArgumentKind kind;
    std::vector<double> re, im;
};

// A number as the call scripts read it: hexadecimal for finite values, so that it
// is exact; inf, -inf and nan spelled out.
std::string number(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", v);
    return buf;
}

// A number as Octave's str2double reads it back exactly: 17 significant digits.
std::string decimal(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-Inf" : "Inf";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

std::string dims_text(const std::vector<std::int64_t>& dims) {
    std::string s;
    for (std::size_t i = 0; i < dims.size(); ++i) s += (i ? "x" : "") + std::to_string(dims[i]);
    return s;
}

std::string joined(const std::vector<double>& v, std::string (*format)(double)) {
    std::string s;
    for (std::size_t i = 0; i < v.size(); ++i) s += (i ? " " : "") + format(v[i]);
    return s;
}

// An argument as the call scripts write it.
std::string array_text(const Arg& a) {
    std::string s = a.kind.cls;
    if (a.kind.complex) s += ":complex";
    if (a.kind.sparse) s += ":sparse";
    s += "[" + dims_text(a.kind.dims) + "]";
    if (!a.re.empty()) {
        s += "(" + joined(a.re, number);
        if (a.kind.complex) s += "|" + joined(a.im, number);
        s += ")";
    }
    return s;
}

// An argument as the case table writes it.
std::string octave_text(const Arg& a) {
    return a.form + "|" + a.kind.cls + "|" + (a.kind.complex ? "1" : "0") + "|" +
           (a.kind.sparse ? "1" : "0") + "|" + dims_text(a.kind.dims) + "|" +
           joined(a.re, decimal) + "|" + joined(a.im, decimal);
}

Arg make(const std::string& label, const std::string& cls, bool complex, bool sparse,
         std::vector<std::int64_t> dims, std::vector<double> re, std::vector<double> im = {}) {
    Arg a;
    a.label = label;
    a.kind.cls = cls;
    a.kind.complex = complex;
    a.kind.sparse = sparse;
    a.kind.dims = std::move(dims);
    a.re = std::move(re);
    a.im = std::move(im);
    return a;
}

// An argument that Octave makes in a way of its own.
Arg made_as(const std::string& form, const std::string& label, const std::string& cls,
            std::vector<std::int64_t> dims, std::vector<double> re = {}) {
    Arg a = make(label, cls, false, false, std::move(dims), std::move(re));
    a.form = form;
    return a;
}

Arg row(const std::string& label, std::vector<double> v) {
    const std::int64_t n = static_cast<std::int64_t>(v.size());
    return make(label, "double", false, false, {1, n}, std::move(v));
}

Arg column(const std::string& label, std::vector<double> v) {
    const std::int64_t n = static_cast<std::int64_t>(v.size());
    return make(label, "double", false, false, {n, 1}, std::move(v));
}

// The shapes of the matrix, and the values of a shape's arrays: distinct, nonzero,
// exact reals and imaginary parts, alternating logical values, and letter codes.
struct ShapeValues {
    std::vector<std::int64_t> dims;
    std::string text;
    std::vector<double> re, im, bits, codes, counting;
};

std::vector<ShapeValues> shapes() {
    const std::vector<std::vector<std::int64_t>> all = {
        {0, 0}, {1, 0}, {0, 3}, {1, 1}, {1, 5}, {5, 1}, {3, 4}, {2, 2, 2}, {1, 2, 3}, {1, 1, 0}};
    std::vector<ShapeValues> out;
    for (const auto& d : all) {
        ShapeValues s;
        s.dims = d;
        s.text = dims_text(d);
        std::int64_t n = 1;
        for (std::int64_t k : d) n *= k;
        for (std::int64_t i = 1; i <= n; ++i) {
            s.re.push_back(0.75 * static_cast<double>(i) - 2);
            s.im.push_back(0.5 * static_cast<double>(i));
            s.bits.push_back(static_cast<double>(i % 2));
            s.codes.push_back(static_cast<double>(97 + i % 26));
            s.counting.push_back(static_cast<double>(i));
        }
        out.push_back(std::move(s));
    }
    return out;
}

const char* const numeric_classes[] = {"double", "single", "int8",   "uint8", "int16",
                                       "uint16", "int32",  "uint32", "int64", "uint64"};

const double inf = INFINITY;
const double nan = NAN;
const double big = 1.7976931348623157e308;

// Special values as real double scalars and vectors, labelled for the test hosts and
// for Octave.
struct Special {
    const char* host_label;
    const char* octave_label;
    bool is_column;
    std::vector<double> values;

    Arg as_argument(const char* label) const {
        return is_column ? column(label, values) : row(label, values);
    }
};

std::vector<Special> specials() {
    return {
        {"double_nan", "double NaN", false, {nan}},
        {"double_inf", "double Inf", false, {inf}},
        {"double_minus_inf", "double -Inf", false, {-inf}},
        {"double_plus_zero", "double +0", false, {0.0}},
        {"double_minus_zero", "double -0", false, {-0.0}},
        {"double_min_subnormal", "double 5e-324", false, {5e-324}},
        {"double_realmax", "double realmax", false, {big}},
        {"double_minus_one", "double -1", false, {-1.0}},
        {"double_1e300", "double 1e300", false, {1e300}},
        {"row_with_nan", "double row with a NaN", false, {1, 2, nan, 4, 5}},
        {"column_with_inf", "double column with an Inf", true, {1, 2, inf, 4, 5}},
        {"row_with_minus_inf", "double row with -Inf", false, {-inf, 1, 2, 3, 4}},
        {"row_of_nan", "double row of NaN", false, {nan, nan, nan, nan, nan}},
        {"column_of_zeros", "double column of zeros", true, {0, 0, 0, 0, 0}},
        {"row_of_subnormals",
         "double row of subnormals",
         false,
         {5e-324, -5e-324, 1e-310, -1e-310, 5e-324}},
        {"row_near_overflow", "double row near overflow", false, {big, -big, 1e300, -1e300, big}},
        {"row_of_one_value", "double row of one value", false, {3, 3, 3, 3, 3}},
    };
}

// The kinds of the test hosts' array model.
std::vector<Arg> host_catalogue() {
    std::vector<Arg> cases;
    for (const ShapeValues& s : shapes()) {
        std::vector<std::string> classes(std::begin(numeric_classes), std::end(numeric_classes));
        classes.push_back("logical");
        classes.push_back("char");
        for (const std::string& c : classes) {
            const std::vector<double>& values = c == "logical" ? s.bits
                                                : c == "char"  ? s.codes
                                                               : s.re;
            const std::string& shape = s.text;
            cases.push_back(make(c + "_" + shape, c, false, false, s.dims, values));
            if (c == "double" || c == "single" || c == "int32" || c == "uint8") {
                cases.push_back(make(c + "_complex_" + shape, c, true, false, s.dims, s.re, s.im));
                cases.push_back(make(c + "_complex_zero_imag_" + shape, c, true, false, s.dims,
                                     s.re, std::vector<double>(s.re.size(), 0.0)));
            }
            if (s.dims.size() == 2 && (c == "double" || c == "logical"))
                cases.push_back(make(c + "_sparse_" + shape, c, false, true, s.dims, values));
            if (s.dims.size() == 2 && c == "double")
                cases.push_back(
                    make(c + "_complex_sparse_" + shape, c, true, true, s.dims, s.re, s.im));
        }
    }
    for (const Special& v : specials()) cases.push_back(v.as_argument(v.host_label));
    return cases;
}

// Every kind of value Octave can pass, labelled for the reader.
std::vector<Arg> octave_catalogue() {
    std::vector<Arg> cases;
    for (const ShapeValues& s : shapes()) {
        const std::string& d = s.text;
        for (const char* c : numeric_classes)
            cases.push_back(make(std::string(c) + " " + d, c, false, false, s.dims, s.re));
        cases.push_back(make("double complex " + d, "double", true, false, s.dims, s.re, s.im));
        cases.push_back(make("double complex zero-imaginary " + d, "double", true, false, s.dims,
                             s.re, std::vector<double>(s.re.size(), 0.0)));
        cases.push_back(make("single complex " + d, "single", true, false, s.dims, s.re, s.im));
        cases.push_back(make("logical " + d, "logical", false, false, s.dims, s.bits));
        cases.push_back(make("char " + d, "char", false, false, s.dims, s.codes));
        cases.push_back(made_as("cell", "cell " + d, "cell", s.dims, s.counting));
        cases.push_back(made_as("struct", "struct " + d, "struct", s.dims));
        if (s.dims.size() == 2) {  // Octave's sparse arrays are 2-D
            cases.push_back(make("double sparse " + d, "double", false, true, s.dims, s.re));
            cases.push_back(
                make("double complex sparse " + d, "double", true, true, s.dims, s.re, s.im));
            cases.push_back(make("logical sparse " + d, "logical", false, true, s.dims, s.bits));
        }
    }
    cases.push_back(made_as("handle", "function handle", "function_handle", {1, 1}));
    cases.push_back(made_as("struct0", "empty struct 1x1 without fields", "struct", {1, 1}));
    // Kinds that Octave stores its own way and converts for a module.
    cases.push_back(made_as("range", "range 1x5", "double", {1, 5}, {0.5, 0.5, 2.5}));
    cases.push_back(made_as("range", "empty range 1x0", "double", {1, 0}, {1, 1, 0}));
    cases.push_back(
        made_as("indexed", "indexed part 1x3", "double", {1, 3}, {0.25, 0.5, 0.75, 1, 1.25, 1.5}));
    cases.push_back(made_as("map", "containers.Map object", "containers.Map", {1, 1}));
    cases.push_back(made_as("anonymous", "anonymous function", "function_handle", {1, 1}));

    for (const Special& v : specials()) cases.push_back(v.as_argument(v.octave_label));
    return cases;
}

std::vector<ArgumentKind> kinds_of(const std::vector<Arg>& args) {
    std::vector<ArgumentKind> kinds;
    for (const Arg& a : args) kinds.push_back(a.kind);
    return kinds;
}

const char* outcome_name(Outcome o) {
    for (const auto& k : kolvar_test::message_kinds)
        if (k.outcome == o) return k.name;
    return "results";
}

// The valid arguments of a module, and those that fill the other slots while one
// slot varies: with x varying, g is longer than any x; with g varying, x is one
// sample, so that every vector g is long enough.
// x and g of lengths and orientations against each other (the weighted module),
// labelled for the test hosts (nullptr: not run there) and for Octave.
struct LengthPair {
    const char* host_label;
    const char* octave_label;
    Arg x, g;
};

struct Valid {
    Arg x = row("x", {-3, -0.5, 0.25, 0.125, 1.5});
    Arg g = row("g", {1, 2, 0.5, 1, 3});
    Arg long_g = row("g", {1, 2, 0.5, 1, 3, 1, 0.25, 2});
    Arg one_x = row("x", {1.5});
    Arg tol = row("tol", {1e-10});

    std::vector<Arg> base(bool weighted) const {
        return weighted ? std::vector<Arg>{x, g, tol} : std::vector<Arg>{x, tol};
    }
    std::vector<LengthPair> length_pairs() const {
        return {
            {"x1x5_g1x4", "x 1x5, g 1x4", x, row("g", {1, 2, 0.5, 1})},
            {"x1x5_g1x1", "x 1x5, g 1x1", x, row("g", {2})},
            {"x1x5_g5x1", "x 1x5, g 5x1", x, column("g", g.re)},
            {"x5x1_g1x5", "x 5x1, g 1x5", column("x", x.re), g},
            {"x1x5_g1x8", "x 1x5, g 1x8", x, long_g},
            {nullptr, "x 1x1, g 0x1", one_x, column("g", {})},
        };
    }
    // The arguments of a call with case c in slot s.
    std::vector<Arg> with(bool weighted, std::size_t s, const Arg& c) const {
        std::vector<Arg> args = base(weighted);
        args[s] = c;
        if (weighted && s == 0) args[1] = long_g;
        if (weighted && s == 1) args[0] = one_x;
        return args;
    }
};

struct Writer {
    std::FILE* out;
    Module module;
    std::string prefix;
    std::string base_text;
    int refused = 0, accepted = 0;

    bool weighted() const { return module == Module::wkolvar; }

    void call(const std::string& label, int nlhs, const std::vector<Arg>& args) {
        const char* const message = kolvar_test::expected_message(module, nlhs, kinds_of(args));
        // Argument names are for the reader; the host passes them in the order given.
        static const char* const weighted_names[] = {"x", "g", "tol", "extra1", "extra2"};
        static const char* const unweighted_names[] = {"x", "tol", "extra1", "extra2"};
        const char* const* const names = weighted() ? weighted_names : unweighted_names;
        std::string line = "call label=" + prefix + label + " nlhs=" + std::to_string(nlhs);
        for (std::size_t i = 0; i < args.size(); ++i)
            line += std::string(" ") + names[i] + "=" + array_text(args[i]);
        if (message != nullptr) {
            line += std::string(" expect=\"") + message + "\"";
            ++refused;
        } else {
            // The driver needs the weights; the weighted module without g gives unit weights.
            line += weighted() && args.size() < 2 ? " expect=ok" : " expect=driver";
            ++accepted;
        }
        std::fprintf(out, "%s\n", line.c_str());
        // After a refusal the module gives the first valid call's results again.
        if (message != nullptr)
            std::fprintf(out, "call label=%safter_%s nlhs=2 %s same=%sbase\n", prefix.c_str(),
                         label.c_str(), base_text.c_str(), prefix.c_str());
    }
};

void write_calls(std::FILE* out, Module module) {
    const bool weighted = module == Module::wkolvar;
    const char* const name = kolvar_test::module_name(module);
    const Valid v;
    // Arguments after the module's last: kinds that every slot refuses.
    const Arg extra1 = make("extra", "char", false, false, {2, 3}, {97, 98, 99, 100, 101, 102});
    const Arg extra2 = make("extra", "single", true, false, {0, 0}, {});
    const std::vector<Arg> base = v.base(weighted);
    const std::vector<std::string> slots =
        weighted ? std::vector<std::string>{"x", "g", "tol"} : std::vector<std::string>{"x", "tol"};

    std::fprintf(out,
                 "# Generated by make_matrix_calls %s: the bad-argument matrix of the module.\n"
                 "tag \"MATLAB R11 native\"\ndriver %s\n",
                 name, name);

    const std::vector<Arg> cases = host_catalogue();
    Writer w{out, module, "", "", 0, 0};
    for (const char* mode : {"throw", "longjmp"}) {
        w.prefix = std::string(mode) + ".";
        std::fprintf(out, "\n# --- error call ending calls by %s ---\nset err=%s\n", mode, mode);
        w.base_text.clear();
        for (std::size_t i = 0; i < base.size(); ++i)
            w.base_text += std::string(i ? " " : "") + slots[i] + "=" + array_text(base[i]);
        std::fprintf(out, "call label=%sbase nlhs=2 %s expect=driver\n", w.prefix.c_str(),
                     w.base_text.c_str());

        for (std::size_t s = 0; s < slots.size(); ++s)
            for (const Arg& c : cases)
                for (int nlhs = 0; nlhs <= 2; ++nlhs)
                    w.call(slots[s] + "." + c.label + ".n" + std::to_string(nlhs), nlhs,
                           v.with(weighted, s, c));
        if (weighted)
            for (const LengthPair& p : v.length_pairs())
                for (int nlhs = 0; nlhs <= 2 && p.host_label != nullptr; ++nlhs)
                    w.call(std::string("lengths.") + p.host_label + ".n" + std::to_string(nlhs),
                           nlhs, {p.x, p.g});
        std::vector<Arg> all = base;
        all.push_back(extra1);
        all.push_back(extra2);
        for (std::size_t nrhs = 0; nrhs <= 4; ++nrhs)
            for (int nlhs = 0; nlhs <= 4; ++nlhs)
                w.call("counts.nrhs" + std::to_string(nrhs) + ".nlhs" + std::to_string(nlhs), nlhs,
                       std::vector<Arg>(all.begin(), all.begin() + static_cast<long>(nrhs)));
    }
    std::fprintf(out, "# %d calls predicted refused, %d accepted\n", w.refused, w.accepted);
    std::printf("%s: %d calls predicted refused, %d accepted\n", name, w.refused, w.accepted);
}

void octave_case(std::FILE* out, Module module, const std::string& label, int nout, bool ignore,
                 const std::vector<Arg>& args) {
    const Outcome o = kolvar_test::expected_outcome(module, nout, kinds_of(args));
    std::string line = "case\t" + label + "\t" + std::to_string(nout) + "\t" +
                       (ignore ? "1" : "0") + "\t" + outcome_name(o);
    for (const Arg& a : args) line += "\t" + octave_text(a);
    std::fprintf(out, "%s\n", line.c_str());
}

void write_octave_cases(std::FILE* out, Module module) {
    const bool weighted = module == Module::wkolvar;
    const std::string name = kolvar_test::module_name(module);
    const Valid v;
    const std::vector<Arg> base = v.base(weighted);
    const std::vector<std::string> slots = weighted
                                               ? std::vector<std::string>{"x", "g", "tolerance"}
                                               : std::vector<std::string>{"x", "tolerance"};
    std::fprintf(out, "# Generated by make_matrix_calls octave %s: the bad-argument matrix.\n",
                 name.c_str());
    std::string line = "base";
    for (const Arg& a : base) line += "\t" + octave_text(a);
    std::fprintf(out, "%s\n", line.c_str());

    const std::vector<Arg> cases = octave_catalogue();
    for (std::size_t s = 0; s < slots.size(); ++s)
        for (const Arg& c : cases)
            for (int nout = 0; nout <= 2; ++nout)
                octave_case(out, module,
                            name + "(" + slots[s] + " = " + c.label + "), " + std::to_string(nout) +
                                " result(s)",
                            nout, false, v.with(weighted, s, c));

    // The lengths of x and g against each other.
    if (weighted) {
        for (const LengthPair& p : v.length_pairs())
            for (int nout = 0; nout <= 2; ++nout)
                octave_case(
                    out, module,
                    name + "(" + p.octave_label + "), " + std::to_string(nout) + " result(s)", nout,
                    false, {p.x, p.g});
    }

    // Every count of arguments and of results from 0 to 4, with valid arguments; the
    // arguments after the module's last are of a kind it would refuse in any slot.
    std::vector<Arg> all = base;
    all.push_back(made_as("cell", "ignored", "cell", {1, 1}, {1}));
    all.push_back(made_as("struct", "also ignored", "struct", {1, 1}));
    for (std::size_t nin = 0; nin <= 4; ++nin)
        for (int nout = 0; nout <= 4; ++nout)
            for (bool ignore : {false, true}) {
                if (ignore && nout < 3) continue;
                octave_case(out, module,
                            name + " with " + std::to_string(nin) + " argument(s), " +
                                std::to_string(nout) + " result(s)" +
                                (ignore ? " with ~ for results after the second" : ""),
                            nout, ignore,
                            std::vector<Arg>(all.begin(), all.begin() + static_cast<long>(nin)));
            }
}

void write_messages(std::FILE* out) {
    for (Module m : {Module::kolvar, Module::wkolvar})
        for (const auto& k : kolvar_test::message_kinds)
            if (const char* text = kolvar_test::message(m, k.outcome))
                std::fprintf(out, "%s\t%s\t%s\n", kolvar_test::module_name(m), k.name, text);
}

bool module_of(const char* text, Module& m) {
    if (std::strcmp(text, "kolvar") == 0)
        m = Module::kolvar;
    else if (std::strcmp(text, "wkolvar") == 0)
        m = Module::wkolvar;
    else
        return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Module module = Module::kolvar;
    const bool messages = argc == 3 && std::strcmp(argv[1], "messages") == 0;
    const bool calls =
        argc == 4 && std::strcmp(argv[1], "calls") == 0 && module_of(argv[2], module);
    const bool octave =
        argc == 4 && std::strcmp(argv[1], "octave") == 0 && module_of(argv[2], module);
    if (!messages && !calls && !octave) {
        std::fprintf(stderr,
                     "usage: %s calls|octave kolvar|wkolvar OUTPUT\n"
                     "       %s messages OUTPUT\n",
                     argv[0], argv[0]);
        return 2;
    }
    const char* const path = argv[argc - 1];
    std::FILE* const out = std::fopen(path, "w");
    if (out == nullptr) {
        std::perror(path);
        return 1;
    }
    if (messages) write_messages(out);
    if (calls) write_calls(out, module);
    if (octave) write_octave_cases(out, module);
    if (std::ferror(out) || std::fclose(out) != 0) {
        std::perror(path);
        return 1;
    }
    return 0;
}
