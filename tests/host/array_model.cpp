// Array model of the test hosts: construction of arrays, the thirteen host functions
// a module calls (the host's generators among them), and the host's call wrapper
// with its bookkeeping of the arrays and blocks a module holds.

#include "tests/host/array_model.hpp"

#include "tests/host/generator.hpp"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <utility>

namespace test_host {

namespace {

struct ClassInfo {
    ClassId id;
    const char* name;
    std::size_t size;
    bool numeric;
};

// clang-format off
constexpr ClassInfo class_table[] = {
    {ClassId::Double, "double", 8, true},   {ClassId::Single, "single", 4, true},
    {ClassId::Int8, "int8", 1, true},       {ClassId::UInt8, "uint8", 1, true},
    {ClassId::Int16, "int16", 2, true},     {ClassId::UInt16, "uint16", 2, true},
    {ClassId::Int32, "int32", 4, true},     {ClassId::UInt32, "uint32", 4, true},
    {ClassId::Int64, "int64", 8, true},     {ClassId::UInt64, "uint64", 8, true},
    {ClassId::Logical, "logical", 1, false}, {ClassId::Char, "char", 2, false},
};
// clang-format on

const ClassInfo& info(ClassId c) { return class_table[static_cast<int>(c)]; }

// Rounds half away from zero and saturates to [lo, hi]; NaN becomes 0.
template <typename T>
T to_integer(double v) {
    if (std::isnan(v)) return 0;
    const double r = std::round(v);
    if (r <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (r >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(r);
}

template <typename T>
void put(std::vector<double>& store, std::size_t i, T v) {
    std::memcpy(reinterpret_cast<unsigned char*>(store.data()) + i * sizeof(T), &v, sizeof(T));
}

// Stores value v as element i of the class's storage.
void store_element(ClassId c, std::vector<double>& store, std::size_t i, double v) {
    switch (c) {
        case ClassId::Double: put<double>(store, i, v); break;
        case ClassId::Single: put<float>(store, i, static_cast<float>(v)); break;
        case ClassId::Int8: put(store, i, to_integer<std::int8_t>(v)); break;
        case ClassId::UInt8: put(store, i, to_integer<std::uint8_t>(v)); break;
        case ClassId::Int16: put(store, i, to_integer<std::int16_t>(v)); break;
        case ClassId::UInt16: put(store, i, to_integer<std::uint16_t>(v)); break;
        case ClassId::Int32: put(store, i, to_integer<std::int32_t>(v)); break;
        case ClassId::UInt32: put(store, i, to_integer<std::uint32_t>(v)); break;
        case ClassId::Int64: put(store, i, to_integer<std::int64_t>(v)); break;
        case ClassId::UInt64: put(store, i, to_integer<std::uint64_t>(v)); break;
        case ClassId::Logical: put<std::uint8_t>(store, i, v != 0 ? 1 : 0); break;
        case ClassId::Char: put(store, i, to_integer<std::uint16_t>(std::trunc(v))); break;
    }
}

// 8-byte units that hold count elements of the class.
std::size_t units_for(ClassId c, std::size_t count) { return (count * element_size(c) + 7) / 8; }

// The call in progress: set by call_module, read by the host functions.
struct CallContext {
    bool active = false;
    ErrorMode mode = ErrorMode::Throw;
    std::jmp_buf jump;
    bool error_called = false;
    bool host_error = false;
    std::string message;
    std::vector<const mxArray*> arguments;
    std::vector<ArrayPtr> live;       // arrays the module holds: created or received
    std::vector<ArrayPtr> destroyed;  // headers of the arrays it destroyed
    std::vector<void*> blocks;        // live mxMalloc blocks
    std::vector<void*> freed;         // blocks it returned with mxFree
    int created = 0;
    int host_calls = 0;
    int generator_calls = 0;
    GeneratorPlan plan;
    Stream stream{0};
    std::vector<std::string> misuse;
    int unbacked_data_reads = 0;
};

CallContext context;

// Raised by the error call in throwing mode; a type of the host alone, derived from
// nothing, so that no handler of a module can take it for one of its own.
struct ErrorCallUnwind {};

// The value every result slot holds before the call.
mxArray sentinel_array;
mxArray* const sentinel = &sentinel_array;

// Runs the entry point with a return point for the error call's longjmp.  True when
// the call ended through the error call.  Nothing here needs unwinding.
bool invoke_with_return_point(MexFunction entry, int nlhs, mxArray** plhs, int nrhs,
                              const mxArray** prhs) {
    if (setjmp(context.jump) != 0) return true;
    entry(nlhs, plhs, nrhs, prhs);
    return false;
}

}  // namespace

const char* class_name(ClassId c) { return info(c).name; }

bool class_from_name(const std::string& name, ClassId& c) {
    for (const ClassInfo& ci : class_table) {
        if (name == ci.name) {
            c = ci.id;
            return true;
        }
    }
    return false;
}

std::size_t element_size(ClassId c) { return info(c).size; }

bool is_numeric_class(ClassId c) { return info(c).numeric; }

mwSize element_count(const mxArray& a) {
    mwSize n = 1;
    for (mwSize d : a.dims) n *= d;
    return n;
}

ArrayPtr make_full(ClassId c, const std::vector<mwSize>& dims, bool complex,
                   const std::vector<double>& re, const std::vector<double>& im) {
    ArrayPtr a(new mxArray);
    a->cls = c;
    a->complex = complex;
    a->dims = dims;
    const std::size_t n = static_cast<std::size_t>(element_count(*a));
    a->real.assign(units_for(c, n), 0.0);
    for (std::size_t i = 0; i < re.size() && i < n; ++i) store_element(c, a->real, i, re[i]);
    if (complex) {
        a->imag.assign(units_for(c, n), 0.0);
        for (std::size_t i = 0; i < im.size() && i < n; ++i) store_element(c, a->imag, i, im[i]);
    }
    return a;
}

ArrayPtr make_sparse(ClassId c, mwSize m, mwSize n, bool complex, const std::vector<double>& re,
                     const std::vector<double>& im) {
    ArrayPtr a(new mxArray);
    a->cls = c;
    a->complex = complex;
    a->sparse = true;
    a->dims = {m, n};
    std::vector<std::size_t> nonzero;
    a->column_start.push_back(0);
    for (mwSize j = 0; j < n; ++j) {
        for (mwSize i = 0; i < m; ++i) {
            const std::size_t k = static_cast<std::size_t>(j * m + i);
            const double r = k < re.size() ? re[k] : 0.0;
            const double v = complex && k < im.size() ? im[k] : 0.0;
            if (r != 0 || v != 0) {
                nonzero.push_back(k);
                a->row_index.push_back(i);
            }
        }
        a->column_start.push_back(static_cast<mwSize>(nonzero.size()));
    }
    // At least one element of storage, as a host keeps for an all-zero sparse array.
    const std::size_t units = units_for(c, std::max<std::size_t>(nonzero.size(), 1));
    a->real.assign(units, 0.0);
    if (complex) a->imag.assign(units, 0.0);
    for (std::size_t k = 0; k < nonzero.size(); ++k) {
        store_element(c, a->real, k, re[nonzero[k]]);
        if (complex) store_element(c, a->imag, k, nonzero[k] < im.size() ? im[nonzero[k]] : 0.0);
    }
    return a;
}

ArrayPtr make_unbacked(ClassId c, const std::vector<mwSize>& dims, bool complex) {
    ArrayPtr a(new mxArray);
    a->cls = c;
    a->complex = complex;
    a->backed = false;
    a->dims = dims;
    return a;
}

double element(const mxArray& a, std::size_t i, bool imaginary) {
    const std::vector<double>& store = imaginary ? a.imag : a.real;
    return i < store.size() ? store[i] : std::numeric_limits<double>::quiet_NaN();
}

bool same_contents(const mxArray& a, const mxArray& b) {
    auto same_bits = [](const std::vector<double>& u, const std::vector<double>& v) {
        return u.size() == v.size() &&
               (u.empty() || std::memcmp(u.data(), v.data(), u.size() * sizeof(double)) == 0);
    };
    return a.cls == b.cls && a.complex == b.complex && a.sparse == b.sparse &&
           a.backed == b.backed && a.dims == b.dims && same_bits(a.real, b.real) &&
           same_bits(a.imag, b.imag) && a.row_index == b.row_index &&
           a.column_start == b.column_start;
}

ArrayPtr copy_of(const mxArray& a) { return ArrayPtr(new mxArray(a)); }

namespace {

// The entry in list whose array is p, or list.end().
std::vector<ArrayPtr>::iterator find_array(std::vector<ArrayPtr>& list, const mxArray* p) {
    return std::find_if(list.begin(), list.end(), [p](const ArrayPtr& q) { return q.get() == p; });
}

}  // namespace

CallOutcome call_module(MexFunction entry, int nlhs, const std::vector<const mxArray*>& args,
                        ErrorMode mode, const GeneratorPlan& plan) {
    CallOutcome out;
    const int slots = std::max(nlhs, 1);
    std::vector<mxArray*> plhs(static_cast<std::size_t>(slots + guard_slots), sentinel);
    std::vector<const mxArray*> prhs(args);
    std::vector<ArrayPtr> before;
    for (const mxArray* a : args) before.push_back(copy_of(*a));

    context.active = true;
    context.mode = mode;
    context.error_called = false;
    context.host_error = false;
    context.message.clear();
    context.arguments = args;
    context.created = 0;
    context.host_calls = 0;
    context.generator_calls = 0;
    context.plan = plan;
    context.stream = Stream(plan.seed);
    context.misuse.clear();
    context.unbacked_data_reads = 0;

    const int nrhs = static_cast<int>(args.size());
    const mxArray** const prhs_data = nrhs > 0 ? prhs.data() : nullptr;
    bool jumped = false;
    try {
        if (mode == ErrorMode::LongJmp) {
            jumped = invoke_with_return_point(entry, nlhs, plhs.data(), nrhs, prhs_data);
        } else {
            entry(nlhs, plhs.data(), nrhs, prhs_data);
        }
    } catch (const ErrorCallUnwind&) {
        jumped = true;
    } catch (const std::exception& e) {
        out.escaped = true;
        out.escaped_what = e.what();
    } catch (...) {
        out.escaped = true;
    }
    context.active = false;

    out.refused = jumped;
    out.host_error = context.host_error;
    out.error_call_survived = context.error_called && !jumped;
    out.message = context.message;
    out.created = context.created;
    out.host_calls = context.host_calls;
    out.destroyed = static_cast<int>(context.destroyed.size());
    out.left = static_cast<int>(context.live.size());
    out.unbacked_data_reads = context.unbacked_data_reads;
    for (std::size_t i = 0; i < args.size(); ++i)
        if (!same_contents(*args[i], *before[i])) out.arguments_changed = true;

    out.slots.resize(static_cast<std::size_t>(slots));
    out.foreign.assign(static_cast<std::size_t>(slots), false);
    for (int i = 0; i < slots; ++i) {
        mxArray* const p = plhs[static_cast<std::size_t>(i)];
        if (p == sentinel) continue;
        const auto it = find_array(context.live, p);
        if (it != context.live.end()) {
            if (!jumped) {  // a refused call's results are dropped with the rest
                out.slots[static_cast<std::size_t>(i)] = std::move(*it);
                context.live.erase(it);
            }
        } else if (find_array(context.destroyed, p) != context.destroyed.end()) {
            context.misuse.push_back("slot " + std::to_string(i) + " holds a destroyed array");
        } else {
            out.foreign[static_cast<std::size_t>(i)] = true;
        }
    }
    for (int j = 0; j < guard_slots; ++j)
        out.guard_written.push_back(plhs[static_cast<std::size_t>(slots + j)] != sentinel);
    out.unplaced = static_cast<int>(context.live.size());
    out.blocks_left = static_cast<int>(context.blocks.size());
    out.misuse = std::move(context.misuse);

    // What the call left is the host's: freed here, however the call ended.
    context.live.clear();
    context.destroyed.clear();
    for (void* b : context.blocks) std::free(b);
    context.blocks.clear();
    context.freed.clear();
    context.arguments.clear();
    return out;
}

}  // namespace test_host

// ---- The host functions a module calls -------------------------------------------

namespace {

using test_host::context;

// Ends the module's call with the host's own error, whose text is already in
// context.message: as the error call does, in the call's mode.  Nothing of the
// caller's frame may need destruction when it longjmps.
[[noreturn]] void end_call() {
    if (!context.active) {
        std::fprintf(stderr, "test host: error outside a module call: %s\n",
                     context.message.c_str());
        std::abort();
    }
    if (context.mode == test_host::ErrorMode::LongJmp) std::longjmp(context.jump, 1);
    throw test_host::ErrorCallUnwind{};
}

[[noreturn]] void host_error(const char* name, const char* what) {
    context.host_error = true;
    context.message = std::string("test host: ") + name + " " + what;
    end_call();
}

// Notes a wrong use of the host functions, once however often it is repeated.
void misuse(const char* what) {
    if (std::find(context.misuse.begin(), context.misuse.end(), what) == context.misuse.end())
        context.misuse.push_back(what);
}

// a, after noting a use of it when the module has destroyed it.
const mxArray* in_use(const mxArray* a) {
    if (a->destroyed) misuse("used a destroyed array");
    return a;
}

// True when a is an array the module may pass to the host: one it holds or one of
// its arguments.
bool usable(const mxArray* a) {
    return a != nullptr && (test_host::find_array(context.live, a) != context.live.end() ||
                            std::find(context.arguments.begin(), context.arguments.end(), a) !=
                                context.arguments.end());
}

// The whole number in a real double 1x1 array, or -1.
double whole_scalar(const mxArray* a) {
    if (a->cls != test_host::ClassId::Double || a->complex || a->sparse || !a->backed ||
        test_host::element_count(*a) != 1)
        return -1;
    const double v = test_host::element(*a, 0);
    return v >= 0 && v == std::floor(v) ? v : -1;
}

// Most elements of an array the module creates or a generator gives, and most bytes
// of an mxMalloc block: what the test host can hold.
constexpr mwSize most_elements = mwSize{1} << 28;
constexpr size_t most_bytes = size_t{1} << 30;

// name(k, 1) for name randn or rand, as the call's plan has it.
mxArray* generate(const char* name, bool normal, mxArray* prhs[], int nrhs, int nlhs) {
    using Misbehaviour = test_host::GeneratorPlan::Misbehaviour;
    if (nlhs != 1 || nrhs != 2 || whole_scalar(prhs[1]) != 1)
        host_error(name, "takes (k, 1) with a whole real double k and gives one result");
    const double k = whole_scalar(prhs[0]);
    if (k < 0) host_error(name, "takes (k, 1) with a whole real double k and gives one result");
    if (k > static_cast<double>(most_elements)) host_error(name, "is out of memory");
    const test_host::GeneratorPlan& plan = context.plan;
    const bool at = ++context.generator_calls == plan.at;
    if (at && plan.kind == Misbehaviour::Fail) host_error(name, "failed");

    mwSize count = static_cast<mwSize>(k);
    test_host::ClassId cls = test_host::ClassId::Double;
    if (at && plan.kind == Misbehaviour::Short) count = count > 0 ? count - 1 : 1;
    if (at && plan.kind == Misbehaviour::Single) cls = test_host::ClassId::Single;
    std::vector<double> values(static_cast<std::size_t>(count));
    for (double& v : values)
        v = !normal                             ? context.stream.uniform()
            : plan.kind == Misbehaviour::Reject ? 100
                                                : context.stream.normal();
    test_host::ArrayPtr a = test_host::make_full(cls, {count, 1}, false, values, {});
    mxArray* const p = a.get();
    context.live.push_back(std::move(a));
    return p;
}

}  // namespace

extern "C" {

MX_API mwSize mxGetM(const mxArray* a) { return in_use(a)->dims.empty() ? 0 : a->dims[0]; }

MX_API mwSize mxGetN(const mxArray* a) {
    mwSize n = 1;
    for (std::size_t i = 1; i < in_use(a)->dims.size(); ++i) n *= a->dims[i];
    return n;
}

MX_API bool mxIsNumeric(const mxArray* a) { return test_host::is_numeric_class(in_use(a)->cls); }

MX_API bool mxIsComplex(const mxArray* a) { return in_use(a)->complex; }

MX_API bool mxIsSparse(const mxArray* a) { return in_use(a)->sparse; }

MX_API bool mxIsDouble(const mxArray* a) { return in_use(a)->cls == test_host::ClassId::Double; }

MX_API double* mxGetPr(const mxArray* a) {
    if (!in_use(a)->backed) {
        ++context.unbacked_data_reads;
        return nullptr;
    }
    // An empty array has no data.
    return a->real.empty() ? nullptr : const_cast<double*>(a->real.data());
}

MX_API mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag) {
    // As a host refuses an array it cannot hold: with its error, never a null pointer.
    const mwSize rows = std::max<mwSize>(m, 0), cols = std::max<mwSize>(n, 0);
    if (rows != 0 && cols > most_elements / rows)
        host_error("mxCreateDoubleMatrix", "is out of memory");
    test_host::ArrayPtr a =
        test_host::make_full(test_host::ClassId::Double, {rows, cols}, flag == mxCOMPLEX, {}, {});
    mxArray* const p = a.get();
    context.live.push_back(std::move(a));
    ++context.created;
    return p;
}

MX_API void mexErrMsgTxt(const char* message) {
    context.error_called = true;
    context.message = message != nullptr ? message : "";
    end_call();
}

MX_API void mxDestroyArray(mxArray* a) {
    if (a == nullptr) return;  // as free(NULL)
    const auto it = test_host::find_array(context.live, a);
    if (it != context.live.end()) {
        // The data goes now, so that a pointer kept to it shows under AddressSanitizer.
        a->destroyed = true;
        a->real = {};
        a->imag = {};
        a->row_index = {};
        a->column_start = {};
        context.destroyed.push_back(std::move(*it));
        context.live.erase(it);
    } else if (test_host::find_array(context.destroyed, a) != context.destroyed.end()) {
        misuse("destroyed an array twice");
    } else if (std::find(context.arguments.begin(), context.arguments.end(), a) !=
               context.arguments.end()) {
        misuse("destroyed an argument");
    } else {
        misuse("destroyed a foreign handle");
    }
}

MX_API void* mxMalloc(size_t n) {
    // As a host refuses what it cannot hold: with its error, never a null pointer.
    void* const p = n <= most_bytes ? std::malloc(n > 0 ? n : 1) : nullptr;
    if (p == nullptr) host_error("mxMalloc", "is out of memory");
    context.blocks.push_back(p);
    context.freed.erase(std::remove(context.freed.begin(), context.freed.end(), p),
                        context.freed.end());
    return p;
}

MX_API void mxFree(void* p) {
    if (p == nullptr) return;
    const auto it = std::find(context.blocks.begin(), context.blocks.end(), p);
    if (it != context.blocks.end()) {
        std::free(p);
        context.blocks.erase(it);
        context.freed.push_back(p);
    } else if (std::find(context.freed.begin(), context.freed.end(), p) != context.freed.end()) {
        misuse("freed an mxMalloc block twice");
    } else {
        misuse("freed memory that mxMalloc did not give");
    }
}

MX_API int mexCallMATLAB(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name) {
    ++context.host_calls;
    for (int i = 0; i < nrhs; ++i) {
        if (!usable(prhs[i])) {
            misuse("passed a handle it does not hold to mexCallMATLAB");
            host_error("mexCallMATLAB", "was given a handle it does not know");
        }
    }
    const bool normal = name != nullptr && std::strcmp(name, "randn") == 0;
    if (!normal && (name == nullptr || std::strcmp(name, "rand") != 0))
        host_error("mexCallMATLAB", "knows no such function");
    plhs[0] = generate(normal ? "randn" : "rand", normal, prhs, nrhs, nlhs);
    return 0;
}

}  // extern "C"
