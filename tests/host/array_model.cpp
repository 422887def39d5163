// Array model of the test hosts: construction of arrays, the nine host functions a
// module calls, and the host's call wrapper with its bookkeeping of the arrays a
// module creates.

#include "tests/host/array_model.hpp"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>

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
    std::string message;
    std::vector<ArrayPtr> created;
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

CallOutcome call_module(MexFunction entry, int nlhs, const std::vector<const mxArray*>& args,
                        ErrorMode mode) {
    CallOutcome out;
    const int slots = std::max(nlhs, 1);
    std::vector<mxArray*> plhs(static_cast<std::size_t>(slots + guard_slots), sentinel);
    std::vector<const mxArray*> prhs(args);
    std::vector<ArrayPtr> before;
    for (const mxArray* a : args) before.push_back(copy_of(*a));

    context.active = true;
    context.mode = mode;
    context.error_called = false;
    context.message.clear();
    context.created.clear();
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
    out.error_call_survived = context.error_called && !jumped;
    out.message = context.message;
    out.created = static_cast<int>(context.created.size());
    out.unbacked_data_reads = context.unbacked_data_reads;
    for (std::size_t i = 0; i < args.size(); ++i)
        if (!same_contents(*args[i], *before[i])) out.arguments_changed = true;

    out.slots.resize(static_cast<std::size_t>(slots));
    out.foreign.assign(static_cast<std::size_t>(slots), false);
    for (int i = 0; i < slots; ++i) {
        mxArray* const p = plhs[static_cast<std::size_t>(i)];
        if (p == sentinel) continue;
        auto it = std::find_if(context.created.begin(), context.created.end(),
                               [p](const ArrayPtr& q) { return q.get() == p; });
        if (it == context.created.end()) {
            out.foreign[static_cast<std::size_t>(i)] = true;
        } else if (!jumped) {  // a refused call's results are dropped with the rest
            out.slots[static_cast<std::size_t>(i)] = std::move(*it);
            context.created.erase(it);
        }
    }
    for (int j = 0; j < guard_slots; ++j)
        out.guard_written.push_back(plhs[static_cast<std::size_t>(slots + j)] != sentinel);
    out.unplaced = static_cast<int>(context.created.size());
    context.created.clear();
    return out;
}

}  // namespace test_host

// ---- The host functions a module calls -------------------------------------------

using test_host::context;

extern "C" {

MX_API mwSize mxGetM(const mxArray* a) { return a->dims.empty() ? 0 : a->dims[0]; }

MX_API mwSize mxGetN(const mxArray* a) {
    mwSize n = 1;
    for (std::size_t i = 1; i < a->dims.size(); ++i) n *= a->dims[i];
    return n;
}

MX_API bool mxIsNumeric(const mxArray* a) { return test_host::is_numeric_class(a->cls); }

MX_API bool mxIsComplex(const mxArray* a) { return a->complex; }

MX_API bool mxIsSparse(const mxArray* a) { return a->sparse; }

MX_API bool mxIsDouble(const mxArray* a) { return a->cls == test_host::ClassId::Double; }

MX_API double* mxGetPr(const mxArray* a) {
    if (!a->backed) {
        ++context.unbacked_data_reads;
        return nullptr;
    }
    // An empty array has no data.
    return a->real.empty() ? nullptr : const_cast<double*>(a->real.data());
}

MX_API mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag) {
    test_host::ArrayPtr a = test_host::make_full(test_host::ClassId::Double,
                                                 {std::max<mwSize>(m, 0), std::max<mwSize>(n, 0)},
                                                 flag == mxCOMPLEX, {}, {});
    mxArray* const p = a.get();
    context.created.push_back(std::move(a));
    return p;
}

MX_API void mexErrMsgTxt(const char* message) {
    context.error_called = true;
    context.message = message != nullptr ? message : "";
    if (!context.active) {
        std::fprintf(stderr, "mexErrMsgTxt outside a module call: %s\n", context.message.c_str());
        std::abort();
    }
    if (context.mode == test_host::ErrorMode::LongJmp) std::longjmp(context.jump, 1);
    throw test_host::ErrorCallUnwind{};
}

}  // extern "C"
