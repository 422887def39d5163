// kolvar._core: the estimator for Python, on the float64 arrays that the package has
// checked and converted (C-contiguous, aligned, native byte order, owned by numpy and
// referenced for the whole call): the drivers kolvar and wkolvar, the likelihood of
// every kind of observation and its fit, and the modules' messages.  The numerical
// work runs with the GIL released: nothing here keeps state outside a call, so calls
// in several threads run side by side.  A failed allocation of working memory leaves
// as std::bad_alloc, which pybind11 raises as MemoryError.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "estimator/drivers.hpp"
#include "model/checks.hpp"
#include "gateways/messages.hpp"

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

py::tuple fit_unweighted(const Vector& x, double tol) {
    const int n = sample_count(x);
    const double* const samples = x.data();
    double beta = 0;
    double R = 0;
    {
        py::gil_scoped_release unlocked;
        R = kolvar(samples, n, tol, &beta);
    }
    return py::make_tuple(R, beta);
}

// Without g (nullptr for the driver) every sample weighs 1.  g holds at least n
// weights; only n are read.
py::tuple fit_weighted(const Vector& x, const Optional& g, double tol) {
    const int n = sample_count(x);
    if (g && g->size() < n) throw std::length_error("kolvar._core: fewer weights than samples");
    const double* const samples = x.data();
    const double* const weights = g ? g->data() : nullptr;
    double beta = 0;
    double R = 0;
    {
        py::gil_scoped_release unlocked;
        R = wkolvar(samples, weights, n, tol, &beta);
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
    return refusal(kolvar_model::check_weights(g.data(), static_cast<std::size_t>(g.size())));
}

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

}  // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() = "The estimator on checked float64 arrays (see kolvar).";
    m.attr("default_tolerance") = kolvar_estimator::default_tolerance;
    m.attr("max_samples") = kolvar_estimator::max_samples;
    m.attr("fit_cap") = kolvar_estimator::fit_cap;
    m.attr("fit_first_trial") = kolvar_estimator::fit_first_trial;
    py::dict words;
    words["kolvar"] = messages(kolvar_gateway::kolvar_messages);
    words["wkolvar"] = messages(kolvar_gateway::wkolvar_messages);
    m.attr("messages") = words;
    m.def("kolvar", &fit_unweighted, py::arg("x").noconvert(), py::arg("tol"));
    m.def("wkolvar", &fit_weighted, py::arg("x").noconvert(), py::arg("g").noconvert(),
          py::arg("tol"));
    m.def("likelihood", &likelihood, py::arg("x").noconvert(), py::arg("x_shape"),
          py::arg("freq").noconvert(), py::arg("freq_shape"), py::arg("censored").noconvert(),
          py::arg("censored_shape"), py::arg("resolution"), py::arg("R"), py::arg("beta"));
    m.def("fit", &fit, py::arg("x").noconvert(), py::arg("x_shape"), py::arg("freq").noconvert(),
          py::arg("freq_shape"), py::arg("censored").noconvert(), py::arg("censored_shape"),
          py::arg("resolution"), py::arg("alpha"));
    m.def("weights_refusal", &weights_refusal, py::arg("g").noconvert());
}
