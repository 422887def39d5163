// kolvar._core: the two drivers for Python, on the float64 vectors that
// kolvar/__init__.py has checked and converted (C-contiguous, aligned, native byte
// order, owned by numpy and referenced for the whole call).  The fit itself runs
// with the GIL released: the drivers keep no state outside the call, so fits in
// several threads run side by side.  A failed allocation of the working arrays
// leaves as std::bad_alloc, which pybind11 raises as MemoryError.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include "estimator/drivers.hpp"

namespace py = pybind11;

namespace {

// Exactly the arrays the drivers can read in place; pybind11 refuses any other
// (the arguments are declared noconvert below).
using Vector = py::array_t<double, py::array::c_style>;

// The sample count as the drivers take it.  The Python layer has refused every
// other count already; this guard keeps a direct call of _core from reaching the
// drivers with one.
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

// Without g every sample weighs 1.  g holds at least n weights; only n are read.
py::tuple fit_weighted(const Vector& x, const std::optional<Vector>& g, double tol) {
    const int n = sample_count(x);
    if (g && g->size() < n) throw std::length_error("kolvar._core: fewer weights than samples");
    const double* const samples = x.data();
    const double* const weights = g ? g->data() : nullptr;
    double beta = 0;
    double R = 0;
    {
        py::gil_scoped_release unlocked;
        std::vector<double> unit_weights;
        if (weights == nullptr) unit_weights.assign(static_cast<std::size_t>(n), 1.0);
        R = wkolvar(samples, weights != nullptr ? weights : unit_weights.data(), n, tol, &beta);
    }
    return py::make_tuple(R, beta);
}

}  // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() = "The kolvar and wkolvar drivers on checked float64 vectors (see kolvar).";
    m.attr("default_tolerance") = kolvar_estimator::default_tolerance;
    m.attr("max_samples") = kolvar_estimator::max_samples;
    m.def("kolvar", &fit_unweighted, py::arg("x").noconvert(), py::arg("tol"));
    m.def("wkolvar", &fit_weighted, py::arg("x").noconvert(), py::arg("g").noconvert(),
          py::arg("tol"));
}
