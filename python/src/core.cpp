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
#include <optional>
#include <stdexcept>

#include "estimator/drivers.hpp"
#include "model/likelihood.hpp"
#include "gateways/messages.hpp"

namespace py = pybind11;

namespace {

using kolvar_model::Observations;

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

// The observations x with their optional frequencies and censoring marks (each of
// x's size) on the grid of step delta (0: exact values).
Observations observations(const Vector& x, const Optional& freq, const Optional& censored,
                          double delta) {
    sample_count(x);
    for (const Optional* a : {&freq, &censored})
        if (*a && (*a)->size() != x.size())
            throw std::length_error("kolvar._core: arrays of different sizes");
    Observations obs;
    obs.x = x.data();
    obs.freq = freq ? freq->data() : nullptr;
    obs.censored = censored ? censored->data() : nullptr;
    obs.n = static_cast<std::size_t>(x.size());
    obs.delta = delta;
    return obs;
}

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
        case kolvar_model::FitStatus::fine_grid: return "fine_grid";
        case kolvar_model::FitStatus::higher_elsewhere: return "higher_elsewhere";
    }
    return "unknown";
}

// (nll, avar) at (R, beta).
py::tuple likelihood(const Vector& x, const Optional& freq, const Optional& censored,
                     double delta, double R, double beta) {
    const Observations obs = observations(x, freq, censored, delta);
    kolvar_model::Likelihood l;
    {
        py::gil_scoped_release unlocked;
        l = kolvar_model::ggd_likelihood(obs, R, beta);
    }
    return py::make_tuple(l.nll, matrix(l.avar));
}

// (R, beta, nll, avar, ci, count, status name, data step, higher R).
py::tuple fit(const Vector& x, const Optional& freq, const Optional& censored, double delta,
              double alpha) {
    const Observations obs = observations(x, freq, censored, delta);
    kolvar_model::Estimate e;
    {
        py::gil_scoped_release unlocked;
        e = kolvar_model::ggd_fit(obs, alpha);
    }
    return py::make_tuple(e.R, e.beta, e.nll, matrix(e.avar), matrix(e.ci), e.count,
                          status_name(e.status), e.data_step, e.higher_R);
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
    m.def("likelihood", &likelihood, py::arg("x").noconvert(), py::arg("freq").noconvert(),
          py::arg("censored").noconvert(), py::arg("delta"), py::arg("R"), py::arg("beta"));
    m.def("fit", &fit, py::arg("x").noconvert(), py::arg("freq").noconvert(),
          py::arg("censored").noconvert(), py::arg("delta"), py::arg("alpha"));
}
