// kolvar._core: the estimator for Python, on the float64 arrays that the package has
// checked and converted (C-contiguous, aligned, native byte order, owned by numpy and
// referenced for the whole call): the drivers kolvar and wkolvar, the likelihood of
// every kind of observation and its fit, the modules' messages, and the distribution
// functions and draws behind kolvar.ggd (the draws from Python's generators, called
// back with the GIL taken).  The numerical
// work runs with the GIL released: nothing here keeps state outside a call, so calls
// in several threads run side by side, each with IEEE arithmetic whatever the calling
// thread's floating-point state (numerics/fp_environment.hpp).  A failed allocation
// of working memory leaves as std::bad_alloc, which pybind11 raises as MemoryError.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "estimator/drivers.hpp"
#include "estimator/threads.hpp"
#include "model/checks.hpp"
#include "model/distribution.hpp"
#include "model/draw.hpp"
#include "gateways/messages.hpp"
#include "numerics/fp_environment.hpp"

namespace py = pybind11;

namespace {


// Exactly the arrays the core can read in place; pybind11 refuses any other (the
// arguments are declared noconvert below).
using Vector = py::array_t<double, py::array::c_style>;
using Optional = std::optional<Vector>;

// The sample count as the drivers take it.  The package has refused every other
// count already; this guard keeps a direct call of _core from reaching the core with
// one.
int sample_count(const Vector& x) {
    const py::ssize_t n = x.size();
    if (n < 1 || n > kolvar_estimator::max_samples)
        throw std::length_error("kolvar._core: sample count out of range");
    return static_cast<int>(n);
}

// The check between the passes of a fit: from 100 ms after the start, at most every
// 100 ms, it takes the GIL and runs Python's pending signal handlers; the exception
// of one (KeyboardInterrupt for Ctrl-C) ends the fit and is raised by the call.  A
// shorter fit never takes the GIL; a thread other than the main one sees no signals.
class SignalCheck {
public:
    kolvar_estimator::PassCheck hook() { return {&SignalCheck::poll, this}; }

private:
    static constexpr std::chrono::milliseconds interval{100};
    static void poll(void* self) {
        auto& next = static_cast<SignalCheck*>(self)->next_;
        const auto now = std::chrono::steady_clock::now();
        if (now < next) return;
        next = now + interval;
        py::gil_scoped_acquire locked;
        if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    }
    std::chrono::steady_clock::time_point next_ = std::chrono::steady_clock::now() + interval;
};

// Fits of fewer samples end within about 20 ms (some 25 passes of about 10 ns a
// sample) and run without the check, whose reading of the clock costs about 20 ns a
// pass (0.55 us a fit of 10 samples, 15 %).
constexpr int checked_from = 1 << 16;

// threads: the thread count of the passes of a fit of threaded_from samples or more
// (kolvar_estimator::thread_count: 0 for KOLVAR_THREADS, else every core).
py::tuple fit_unweighted(const Vector& x, double tol, unsigned threads) {
    const int n = sample_count(x);
    const double* const samples = x.data();
    double beta = 0;
    double R = 0;
    {
        py::gil_scoped_release unlocked;
        const kolvar_numerics::IeeeEnvironment ieee;
        SignalCheck signals;
        R = n < checked_from ? kolvar(samples, n, tol, &beta)
                             : kolvar_estimator::threaded_kolvar(
                                   samples, n, tol, &beta,
                                   {kolvar_estimator::thread_count(threads)}, signals.hook());
    }
    return py::make_tuple(R, beta);
}

// Without g (nullptr for the driver) every sample weighs 1.  g holds at least n
// weights; only n are read.
py::tuple fit_weighted(const Vector& x, const Optional& g, double tol, unsigned threads) {
    const int n = sample_count(x);
    if (g && g->size() < n) throw std::length_error("kolvar._core: fewer weights than samples");
    const double* const samples = x.data();
    const double* const weights = g ? g->data() : nullptr;
    double beta = 0;
    double R = 0;
    {
        py::gil_scoped_release unlocked;
        const kolvar_numerics::IeeeEnvironment ieee;
        SignalCheck signals;
        R = n < checked_from ? wkolvar(samples, weights, n, tol, &beta)
                             : kolvar_estimator::threaded_wkolvar(
                                   samples, weights, n, tol, &beta,
                                   {kolvar_estimator::thread_count(threads)}, signals.hook());
    }
    return py::make_tuple(R, beta);
}

// The extents of an array as Python gives them (a.shape).
std::vector<std::int64_t> extents(const py::tuple& shape) {
    std::vector<std::int64_t> d;
    for (const py::handle& e : shape) d.push_back(e.cast<std::int64_t>());
    return d;
}

// The arguments of fit and nll: x with its optional frequencies and censoring marks,
// each with the shape of the array it came from, and the resolution (None: exact
// values).  The shapes are the core's to compare: an array is read only where its
// shape is that of x, and then for x's count of elements.
struct Given {
    std::vector<std::int64_t> x_shape, freq_shape, marks_shape;
    kolvar_model::Arguments a;

    Given(const Vector& x, const py::tuple& x_dims, const Optional& freq, const py::tuple& freq_dims,
          const Optional& censored, const py::tuple& marks_dims, std::optional<double> resolution)
        : x_shape(extents(x_dims)), freq_shape(extents(freq_dims)), marks_shape(extents(marks_dims)) {
        // Each array holds the elements its shape counts, so that the core, which reads
        // an array of x's shape for x's count, reads none past its end.
        const auto count = [](const std::vector<std::int64_t>& shape) {
            std::int64_t c = 1;
            for (const std::int64_t e : shape) c *= e;
            return c;
        };
        if (count(x_shape) != x.size() || (freq && count(freq_shape) != freq->size()) ||
            (censored && count(marks_shape) != censored->size()))
            throw std::length_error("kolvar._core: an array is not of its shape");
        a.obs.x = x.data();
        a.obs.freq = freq ? freq->data() : nullptr;
        a.obs.censored = censored ? censored->data() : nullptr;
        a.obs.n = static_cast<std::size_t>(x.size());
        a.obs.delta = resolution.value_or(0);
        a.resolution_given = resolution.has_value();
        a.x_extents = {x_shape.data(), x_shape.size()};
        a.freq_extents = {freq_shape.data(), freq_shape.size()};
        a.marks_extents = {marks_shape.data(), marks_shape.size()};
    }
};

py::array_t<double> matrix(const double (&m)[2][2]) {
    py::array_t<double> a({2, 2});
    auto v = a.mutable_unchecked<2>();
    for (py::ssize_t i = 0; i < 2; ++i)
        for (py::ssize_t j = 0; j < 2; ++j) v(i, j) = m[i][j];
    return a;
}

// The name by which Python reports how a fit ended.
const char* status_name(kolvar_model::FitStatus s) {
    switch (s) {
        case kolvar_model::FitStatus::interior: return "interior";
        case kolvar_model::FitStatus::cap: return "cap";
        case kolvar_model::FitStatus::zeros: return "zeros";
        case kolvar_model::FitStatus::nothing: return "nothing";
    }
    return "unknown";
}

// The name by which Python calls the argument of a slot's rules.
const char* slot_name(kolvar_model::Slot s) {
    switch (s) {
        case kolvar_model::Slot::x: return "x";
        case kolvar_model::Slot::marks: return "censored";
        case kolvar_model::Slot::weights: return "weights";
        case kolvar_model::Slot::resolution: return "resolution";
        case kolvar_model::Slot::alpha: return "alpha";
        default: return "";
    }
}

// None for a call the core takes, else (mnemonic, argument, sentence, index of the
// offending element or None).
py::object refusal(const kolvar_model::Verdict& v) {
    if (v.rule == kolvar_model::Rule::ok) return py::none();
    const kolvar_model::Words& w = kolvar_model::refusal_words[static_cast<int>(v.rule)];
    const py::object index =
        v.index == kolvar_model::no_element ? py::object(py::none()) : py::int_(v.index);
    return py::make_tuple(w.mnemonic, slot_name(w.slot), w.text, index);
}

// (refusal, nll, avar) at (R, beta).
py::tuple likelihood(const Vector& x, const py::tuple& x_shape, const Optional& freq,
                     const py::tuple& freq_shape, const Optional& censored,
                     const py::tuple& censored_shape, std::optional<double> resolution, double R,
                     double beta) {
    const Given given(x, x_shape, freq, freq_shape, censored, censored_shape, resolution);
    kolvar_model::LikelihoodReport r;
    {
        py::gil_scoped_release unlocked;
        const kolvar_numerics::IeeeEnvironment ieee;
        r = kolvar_model::checked_likelihood(given.a, R, beta);
    }
    return py::make_tuple(refusal(r.verdict), r.likelihood.nll, matrix(r.likelihood.avar));
}

// (refusal, R, beta, nll, avar, ci, count, status name, warning) with warning None
// or (mnemonic, text).
py::tuple fit(const Vector& x, const py::tuple& x_shape, const Optional& freq,
              const py::tuple& freq_shape, const Optional& censored, const py::tuple& censored_shape,
              std::optional<double> resolution, double alpha) {
    const Given given(x, x_shape, freq, freq_shape, censored, censored_shape, resolution);
    kolvar_model::FitReport r;
    {
        py::gil_scoped_release unlocked;
        const kolvar_numerics::IeeeEnvironment ieee;
        r = kolvar_model::checked_fit(given.a, alpha);
    }
    const kolvar_model::Estimate& e = r.estimate;
    py::object warning = py::none();
    if (r.warning != kolvar_model::Warning::none)
        warning = py::make_tuple(kolvar_model::warning_rows[static_cast<int>(r.warning)].mnemonic,
                                 kolvar_model::warning_text(r.warning, e));
    return py::make_tuple(refusal(r.verdict), e.R, e.beta, e.nll, matrix(e.avar), matrix(e.ci),
                          e.count, status_name(e.status), warning);
}

// The refusal of the weights g of the plain weighted fit, or None.
py::object weights_refusal(const Vector& g) {
    kolvar_model::Verdict v;
    {
        const kolvar_numerics::IeeeEnvironment ieee;
        v = kolvar_model::check_weights(g.data(), static_cast<std::size_t>(g.size()));
    }
    return refusal(v);
}

// The refusal of n observations for their count alone, or None: asked before the
// observations are converted, which for a broadcast array would fill memory first.
py::object count_refusal(std::size_t n) { return refusal(kolvar_model::check_count(n)); }

// A module's messages by the names of their slots; None for a slot the module
// does not have.
py::dict messages(const kolvar_gateway::Messages& m) {
    const auto text = [](const char* s) -> py::object {
        return s != nullptr ? py::object(py::str(s)) : py::object(py::none());
    };
    py::dict d;
    d["no_input"] = text(m.no_input);
    d["no_output"] = text(m.no_output);
    d["x"] = text(m.x);
    d["too_long"] = text(m.too_long);
    d["g"] = text(m.g);
    d["g_short"] = text(m.g_short);
    d["tolerance"] = text(m.tolerance);
    d["no_memory"] = text(m.no_memory);
    return d;
}

// ---- the distribution, for kolvar.ggd ----

// Elements from which a kernel runs with the GIL released (below, the release and the
// taking back cost more than they give).
constexpr std::size_t unlocked_from = 4096;

kolvar_model::Column column(const Vector& a) {
    return {a.data(), static_cast<std::size_t>(a.size())};
}

// The element count of a call: every array holds 1 or n elements (the package has
// broadcast them), n the largest.
std::size_t common_size(std::initializer_list<const Vector*> args) {
    py::ssize_t n = 1;
    for (const Vector* a : args)
        if (a->size() != 1) n = a->size();
    for (const Vector* a : args)
        if (a->size() != 1 && a->size() != n)
            throw std::length_error("kolvar._core: arrays of different sizes");
    return static_cast<std::size_t>(n);
}

// n values from kernel(out, n), with the GIL released for large n.
template <class Kernel>
py::array_t<double> values(std::size_t n, Kernel kernel) {
    py::array_t<double> out(static_cast<py::ssize_t>(n));
    double* const v = out.mutable_data();
    const kolvar_numerics::IeeeEnvironment ieee;
    if (n >= unlocked_from) {
        py::gil_scoped_release unlocked;
        kernel(v, n);
    } else {
        kernel(v, n);
    }
    return out;
}

using PointKernel = void (*)(kolvar_model::Column, kolvar_model::Column, kolvar_model::Column,
                             double*, std::size_t);
using LawKernel = void (*)(kolvar_model::Column, kolvar_model::Column, double*, std::size_t);

// A function of the points x (or probabilities) at R, beta.
template <PointKernel kernel>
py::array_t<double> at_points(const Vector& x, const Vector& R, const Vector& beta) {
    return values(common_size({&x, &R, &beta}), [&](double* out, std::size_t n) {
        kernel(column(x), column(R), column(beta), out, n);
    });
}

// A function of the law (R, beta) alone.
template <LawKernel kernel>
py::array_t<double> of_law(const Vector& R, const Vector& beta) {
    return values(common_size({&R, &beta}), [&](double* out, std::size_t n) {
        kernel(column(R), column(beta), out, n);
    });
}

template <bool upper>
void tail(kolvar_model::Column x, kolvar_model::Column R, kolvar_model::Column beta, double* out,
          std::size_t n) {
    kolvar_model::ggd_cdf(x, R, beta, upper, out, n);
}

template <bool upper>
void log_tail(kolvar_model::Column x, kolvar_model::Column R, kolvar_model::Column beta,
              double* out, std::size_t n) {
    kolvar_model::ggd_logcdf(x, R, beta, upper, out, n);
}

// F(b) - F(a) at R, beta.
py::array_t<double> interval_mass(const Vector& a, const Vector& b, const Vector& R,
                                  const Vector& beta) {
    return values(common_size({&a, &b, &R, &beta}), [&](double* out, std::size_t n) {
        kolvar_model::ggd_prob(column(a), column(b), column(R), column(beta), out, n);
    });
}

py::array_t<double> moment(int k, const Vector& R, const Vector& beta) {
    return values(common_size({&R, &beta}), [&](double* out, std::size_t n) {
        kolvar_model::ggd_moment(k, column(R), column(beta), out, n);
    });
}

// A generator of Python's: fill(out) writes out.size values into the float64 array out,
// a view of memory (the core's working array for this generator).
struct PythonGenerator {
    py::object fill;
    py::array_t<double> memory;
};

bool fill_from_python(void* context, double* out, std::size_t n) {
    py::gil_scoped_acquire locked;
    const PythonGenerator& g = *static_cast<const PythonGenerator*>(context);
    g.fill(py::array_t<double>(static_cast<py::ssize_t>(n), out, g.memory));
    return true;
}

// (x, drawn): count draws for R and beta (1 or count elements each, valid: the package
// has checked them) from normal(out) and uniform(out), each filling a float64 array in
// place.  The draw runs without the GIL and takes it for each generator's call; an
// exception there leaves through the core, which owns nothing (model/draw.hpp), and
// these frames free the working memory.
py::tuple draw(const Vector& R, const Vector& beta, py::ssize_t count, py::object normal,
               py::object uniform) {
    if (count < 0) throw std::length_error("kolvar._core: negative count");
    const std::size_t n = static_cast<std::size_t>(count);
    for (const Vector* p : {&R, &beta})
        if (p->size() != 1 && static_cast<std::size_t>(p->size()) != n)
            throw std::length_error("kolvar._core: parameters of neither 1 nor count elements");
    const py::ssize_t b = static_cast<py::ssize_t>(kolvar_model::draw_width(n));
    PythonGenerator normals{std::move(normal), py::array_t<double>(2 * b)};
    PythonGenerator uniforms{std::move(uniform), py::array_t<double>(2 * b)};
    std::vector<std::size_t> target(static_cast<std::size_t>(b));
    const kolvar_model::DrawMemory memory{normals.memory.mutable_data(),
                                          uniforms.memory.mutable_data(), target.data()};
    py::array_t<double> x(count);
    double* const v = x.mutable_data();
    kolvar_model::DrawStatus status;
    {
        const kolvar_numerics::IeeeEnvironment ieee;
        py::gil_scoped_release unlocked;
        status = kolvar_model::ggd_draw(column(R), column(beta), v, n, {fill_from_python, &normals},
                                        {fill_from_python, &uniforms}, memory);
    }
    return py::make_tuple(x, status == kolvar_model::DrawStatus::drawn);
}

}  // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() = "The estimator on checked float64 arrays (see kolvar).";
    m.attr("default_tolerance") = kolvar_estimator::default_tolerance;
    m.attr("max_samples") = kolvar_estimator::max_samples;
    m.attr("max_threads") = kolvar_estimator::max_threads;
    m.attr("fit_cap") = kolvar_estimator::fit_cap;
    m.attr("fit_first_trial") = kolvar_estimator::fit_first_trial;
    py::dict words;
    words["kolvar"] = messages(kolvar_gateway::kolvar_messages);
    words["wkolvar"] = messages(kolvar_gateway::wkolvar_messages);
    m.attr("messages") = words;
    m.def("kolvar", &fit_unweighted, py::arg("x").noconvert(), py::arg("tol"),
          py::arg("threads") = 0u);
    m.def("wkolvar", &fit_weighted, py::arg("x").noconvert(), py::arg("g").noconvert(),
          py::arg("tol"), py::arg("threads") = 0u);
    m.def("likelihood", &likelihood, py::arg("x").noconvert(), py::arg("x_shape"),
          py::arg("freq").noconvert(), py::arg("freq_shape"), py::arg("censored").noconvert(),
          py::arg("censored_shape"), py::arg("resolution"), py::arg("R"), py::arg("beta"));
    m.def("fit", &fit, py::arg("x").noconvert(), py::arg("x_shape"), py::arg("freq").noconvert(),
          py::arg("freq_shape"), py::arg("censored").noconvert(), py::arg("censored_shape"),
          py::arg("resolution"), py::arg("alpha"));
    m.def("weights_refusal", &weights_refusal, py::arg("g").noconvert());
    m.def("count_refusal", &count_refusal, py::arg("n"));

    // The distribution functions, on float64 arrays of 1 or n elements each.
    const auto point_args = [](const char* first) {
        return std::make_tuple(py::arg(first).noconvert(), py::arg("R").noconvert(),
                               py::arg("beta").noconvert());
    };
    const auto [px, pR, pb] = point_args("x");
    m.def("ggd_pdf", &at_points<kolvar_model::ggd_pdf>, px, pR, pb);
    m.def("ggd_logpdf", &at_points<kolvar_model::ggd_logpdf>, px, pR, pb);
    m.def("ggd_cdf", &at_points<tail<false>>, px, pR, pb);
    m.def("ggd_sf", &at_points<tail<true>>, px, pR, pb);
    m.def("ggd_logcdf", &at_points<log_tail<false>>, px, pR, pb);
    m.def("ggd_logsf", &at_points<log_tail<true>>, px, pR, pb);
    m.def("ggd_ppf", &at_points<kolvar_model::ggd_inv>, py::arg("p").noconvert(), pR, pb);
    m.def("ggd_prob", &interval_mass, py::arg("a").noconvert(), py::arg("b").noconvert(), pR,
          pb);
    m.def("ggd_var", &of_law<kolvar_model::ggd_var>, pR, pb);
    m.def("ggd_kurtosis", &of_law<kolvar_model::ggd_kurtosis>, pR, pb);
    m.def("ggd_entropy", &of_law<kolvar_model::ggd_entropy>, pR, pb);
    m.def("ggd_moment", &moment, py::arg("k"), pR, pb);
    m.def("ggd_draw", &draw, pR, pb, py::arg("count"), py::arg("normal"), py::arg("uniform"));
}
