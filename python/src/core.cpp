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

#include <algorithm>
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
#include "model/batch.hpp"
#include "model/cell_counts.hpp"
#include "model/checks.hpp"
#include "model/distribution.hpp"
#include "model/divergence.hpp"
#include "model/goodness.hpp"
#include "model/draw.hpp"
#include "gateways/messages.hpp"
#include "numerics/fp_environment.hpp"

// numpy's C distributions (numpy/random/lib/libnpyrandom.a, linked by setup.py)
#include "numpy/random/distributions.h"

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
        case kolvar_model::FitStatus::fine_grid: return "fine_grid";
        case kolvar_model::FitStatus::higher_elsewhere: return "higher_elsewhere";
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
        case kolvar_model::Slot::loc: return "loc";
        case kolvar_model::Slot::R: return "R";
        case kolvar_model::Slot::beta: return "beta";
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

// The warning w of a fit's status (mnemonic, text), None for none.
py::object status_warning(kolvar_model::Warning w, const kolvar_model::Estimate& e) {
    if (w == kolvar_model::Warning::none) return py::none();
    return py::make_tuple(kolvar_model::warning_rows[static_cast<int>(w)].mnemonic,
                          kolvar_model::warning_text(w, e));
}

// The grid check's warning (mnemonic, text), None where every value is on the grid.
py::object grid_warning(const kolvar_model::OffGrid& off) {
    if (!(off.count > 0)) return py::none();
    return py::make_tuple(
        kolvar_model::warning_rows[static_cast<int>(kolvar_model::Warning::off_grid)].mnemonic,
        kolvar_model::off_grid_text(off));
}

// (refusal, R, beta, nll, avar, ci, count, status name, warning, off_grid) with
// warning and off_grid (the grid check's) None or (mnemonic, text).
py::tuple fit(const Vector& x, const py::tuple& x_shape, const Optional& freq,
              const py::tuple& freq_shape, const Optional& censored, const py::tuple& censored_shape,
              std::optional<double> resolution, double alpha) {
    const Given given(x, x_shape, freq, freq_shape, censored, censored_shape, resolution);
    kolvar_model::FitReport r;
    {
        py::gil_scoped_release unlocked;
        const kolvar_numerics::IeeeEnvironment ieee;
        SignalCheck signals;
        r = kolvar_model::checked_fit(given.a, alpha,
                                      given.a.obs.n < static_cast<std::size_t>(checked_from)
                                          ? kolvar_estimator::PassCheck{}
                                          : signals.hook(),
                                      kolvar_estimator::thread_count());
    }
    const kolvar_model::Estimate& e = r.estimate;
    const py::object warning = status_warning(r.warning, e);
    return py::make_tuple(refusal(r.verdict), e.R, e.beta, e.nll, matrix(e.avar), matrix(e.ci),
                          e.count, status_name(e.status), warning, grid_warning(r.off_grid));
}

unsigned requested_threads(py::ssize_t threads);

// (refusal, statistic, pvalue, null, bins, df, chi2_pvalue) of the goodness of fit,
// statistic the code of kolvar_model::GofStatistic; the replicates on threads threads
// (0: KOLVAR_THREADS, else every core), Ctrl-C between them.
py::tuple goodness(const Vector& x, const py::tuple& x_shape, const Optional& freq,
                   const py::tuple& freq_shape, const Optional& censored,
                   const py::tuple& censored_shape, std::optional<double> resolution,
                   double alpha, int statistic, std::size_t resamples, std::uint64_t seed,
                   py::ssize_t threads) {
    if (statistic < 0 || statistic >= static_cast<int>(kolvar_model::GofStatistic::count))
        throw std::invalid_argument("kolvar._core: no such statistic");
    const Given given(x, x_shape, freq, freq_shape, censored, censored_shape, resolution);
    kolvar_model::GofOptions o;
    o.statistic = static_cast<kolvar_model::GofStatistic>(statistic);
    o.resamples = resamples;
    o.seed = seed;
    o.threads = requested_threads(threads);
    o.alpha = alpha;
    kolvar_model::GofReport r;
    {
        py::gil_scoped_release unlocked;
        const kolvar_numerics::IeeeEnvironment ieee;
        SignalCheck signals;
        r = kolvar_model::checked_gof(given.a, o, signals.hook());
    }
    py::array_t<double> null(static_cast<py::ssize_t>(r.null.size()));
    std::copy(r.null.begin(), r.null.end(), null.mutable_data());
    return py::make_tuple(refusal(r.verdict), r.statistic, r.pvalue, null, r.bins, r.df,
                          r.chi2_pvalue);
}

// The options of a fit: loc None fits the location; R or beta None leaves it free.
kolvar_model::FitOptions options(std::optional<double> loc, std::optional<double> R,
                                 std::optional<double> beta) {
    kolvar_model::FitOptions o;
    o.fit_loc = !loc.has_value();
    o.loc = loc.value_or(0);
    constexpr double free = std::numeric_limits<double>::quiet_NaN();
    o.fixed.R = R.value_or(free);
    o.fixed.beta = beta.value_or(free);
    return o;
}

// The pass check of a call on n observations: signals looked at for long calls only.
kolvar_estimator::PassCheck pass_check(const Given& given, SignalCheck& signals) {
    return given.a.obs.n < static_cast<std::size_t>(checked_from) ? kolvar_estimator::PassCheck{}
                                                                   : signals.hook();
}

// fit's tuple, then (loc, loc_var, loc_ci, parameters, location warning): the fit
// with a location (None: fitted) and R or beta fixed (None: free).
py::tuple fit_with(const Vector& x, const py::tuple& x_shape, const Optional& freq,
                   const py::tuple& freq_shape, const Optional& censored,
                   const py::tuple& censored_shape, std::optional<double> resolution, double alpha,
                   std::optional<double> loc, std::optional<double> R,
                   std::optional<double> beta, py::ssize_t threads) {
    const Given given(x, x_shape, freq, freq_shape, censored, censored_shape, resolution);
    kolvar_model::OptionsReport r;
    {
        py::gil_scoped_release unlocked;
        const kolvar_numerics::IeeeEnvironment ieee;
        SignalCheck signals;
        r = kolvar_model::checked_fit_with(given.a, alpha, options(loc, R, beta),
                                           pass_check(given, signals),
                                           kolvar_estimator::thread_count(
                                               requested_threads(threads)));
    }
    const kolvar_model::LocatedEstimate& l = r.located;
    const kolvar_model::Estimate& e = l.estimate;
    const auto warned = [&](kolvar_model::Warning w) -> py::object {
        if (w == kolvar_model::Warning::none) return py::none();
        return py::make_tuple(kolvar_model::warning_rows[static_cast<int>(w)].mnemonic,
                              kolvar_model::warning_text(w, l));
    };
    return py::make_tuple(refusal(r.verdict), e.R, e.beta, e.nll, matrix(e.avar), matrix(e.ci),
                          e.count, status_name(e.status), warned(r.warning), l.loc, l.loc_var,
                          py::make_tuple(l.loc_ci[0], l.loc_ci[1]), l.parameters,
                          warned(r.location_warning), grid_warning(r.off_grid));
}

// (refusal, nll, avar) at (R, beta) of the observations shifted by loc.
py::tuple likelihood_at(const Vector& x, const py::tuple& x_shape, const Optional& freq,
                        const py::tuple& freq_shape, const Optional& censored,
                        const py::tuple& censored_shape, std::optional<double> resolution,
                        double R, double beta, double loc) {
    const Given given(x, x_shape, freq, freq_shape, censored, censored_shape, resolution);
    kolvar_model::LikelihoodReport r;
    {
        py::gil_scoped_release unlocked;
        const kolvar_numerics::IeeeEnvironment ieee;
        r = kolvar_model::checked_likelihood_at(given.a, R, beta, loc);
    }
    return py::make_tuple(refusal(r.verdict), r.likelihood.nll, matrix(r.likelihood.avar));
}

// (refusal, statistic, p, nll free, nll restricted): the test of R = R0.
py::tuple test_R(const Vector& x, const py::tuple& x_shape, const Optional& freq,
                 const py::tuple& freq_shape, const Optional& censored,
                 const py::tuple& censored_shape, std::optional<double> resolution, double alpha,
                 std::optional<double> loc, std::optional<double> R, std::optional<double> beta,
                 double R0) {
    const Given given(x, x_shape, freq, freq_shape, censored, censored_shape, resolution);
    kolvar_model::TestReport r;
    {
        py::gil_scoped_release unlocked;
        const kolvar_numerics::IeeeEnvironment ieee;
        SignalCheck signals;
        r = kolvar_model::checked_test_R(given.a, alpha, options(loc, R, beta), R0,
                                         pass_check(given, signals),
                                         kolvar_estimator::thread_count());
    }
    return py::make_tuple(refusal(r.verdict), r.test.lr.statistic, r.test.lr.p,
                          r.test.free.estimate.nll, r.test.restricted.estimate.nll);
}

// (loglik, aic, bic) of a fit of nll with k free parameters on count observations.
py::tuple criteria(double nll, int k, double count) {
    const kolvar_model::Criteria c = kolvar_model::criteria(nll, k, count);
    return py::make_tuple(c.loglik, c.aic, c.bic);
}

// fit_with's answer of the zero-centred fit with R and beta free of report r.
py::tuple fit_report(const kolvar_model::FitReport& r) {
    const kolvar_model::Estimate& e = r.estimate;
    const py::object warning = status_warning(r.warning, e);
    return py::make_tuple(refusal(r.verdict), e.R, e.beta, e.nll, matrix(e.avar), matrix(e.ci),
                          e.count, status_name(e.status), warning, 0.0, 0.0,
                          py::make_tuple(0.0, 0.0), 2, py::none(), grid_warning(r.off_grid));
}

// ---- the stream of cell counts (model/cell_counts.hpp), for kolvar.CellCounts ----

// The refusal of counts of resolution delta, or None.
py::object counts_refusal(double delta) { return refusal(kolvar_model::check_counts(delta)); }

// add: the refusal of the chunk, or None (nothing added).
py::object counts_add(kolvar_model::CellCounts& c, const Vector& x, const py::tuple& x_shape,
                      const Optional& freq, const py::tuple& freq_shape, const Optional& censored,
                      const py::tuple& censored_shape) {
    const Given given(x, x_shape, freq, freq_shape, censored, censored_shape, std::nullopt);
    kolvar_model::Verdict v;
    {
        py::gil_scoped_release unlocked;
        const kolvar_numerics::IeeeEnvironment ieee;
        v = c.add(given.a);
    }
    return refusal(v);
}

// fit: as fit_with's answer, of the zero-centred fit with R and beta free.
py::tuple counts_fit(const kolvar_model::CellCounts& c, double alpha) {
    kolvar_model::FitReport r;
    {
        py::gil_scoped_release unlocked;
        const kolvar_numerics::IeeeEnvironment ieee;
        SignalCheck signals;
        r = c.fit(alpha, signals.hook());
    }
    return fit_report(r);
}

// (values, censored marks, counts) of a list of cells.
py::tuple cell_arrays(const std::vector<kolvar_model::CellCounts::Cell>& cells) {
    const py::ssize_t n = static_cast<py::ssize_t>(cells.size());
    py::array_t<double> value(n), count(n);
    py::array_t<bool> censored(n);
    for (py::ssize_t i = 0; i < n; ++i) {
        const kolvar_model::CellCounts::Cell& c = cells[static_cast<std::size_t>(i)];
        value.mutable_at(i) = c.value;
        censored.mutable_at(i) = c.censored;
        count.mutable_at(i) = c.count;
    }
    return py::make_tuple(value, censored, count);
}

// The state as a tuple of numbers and the cells' arrays, and back (for pickle).
py::tuple counts_state(const kolvar_model::CellCounts& c) {
    const kolvar_model::CellCounts::State s = c.state();
    return py::make_tuple(s.delta, s.largest, s.most, s.count, s.total, s.n, s.weighted,
                          cell_arrays(s.cells), s.off_grid, s.off_example);
}

kolvar_model::CellCounts counts_from_state(const py::tuple& t) {
    // 8 numbers from kolvar 1.4.0, which kept no grid check; 10 since
    if (t.size() != 8 && t.size() != 10)
        throw std::invalid_argument("kolvar._core: not a state of cell counts");
    kolvar_model::CellCounts::State s;
    s.delta = t[0].cast<double>();
    s.largest = t[1].cast<double>();
    s.most = t[2].cast<double>();
    s.count = t[3].cast<double>();
    s.total = t[4].cast<double>();
    s.n = t[5].cast<std::uint64_t>();
    s.weighted = t[6].cast<bool>();
    const py::tuple cells = t[7].cast<py::tuple>();
    const auto value = cells[0].cast<py::array_t<double, py::array::c_style>>();
    const auto censored = cells[1].cast<py::array_t<bool, py::array::c_style>>();
    const auto count = cells[2].cast<py::array_t<double, py::array::c_style>>();
    if (censored.size() != value.size() || count.size() != value.size())
        throw std::invalid_argument("kolvar._core: not a state of cell counts");
    for (py::ssize_t i = 0; i < value.size(); ++i)
        s.cells.push_back({value.at(i), censored.at(i), count.at(i)});
    if (t.size() == 10) {
        s.off_grid = t[8].cast<double>();
        s.off_example = t[9].cast<double>();
    }
    return kolvar_model::CellCounts(s);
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

// KL(p || q) for p = (Rp, bp), q = (Rq, bq).
py::array_t<double> divergence(const Vector& Rp, const Vector& bp, const Vector& Rq,
                               const Vector& bq) {
    return values(common_size({&Rp, &bp, &Rq, &bq}), [&](double* out, std::size_t n) {
        kolvar_model::ggd_kl(column(Rp), column(bp), column(Rq), column(bq), out, n);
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

// The element count of a draw for R and beta, each of 1 or count elements.
std::size_t draw_count(const Vector& R, const Vector& beta, py::ssize_t count) {
    if (count < 0) throw std::length_error("kolvar._core: negative count");
    const std::size_t n = static_cast<std::size_t>(count);
    for (const Vector* p : {&R, &beta})
        if (p->size() != 1 && static_cast<std::size_t>(p->size()) != n)
            throw std::length_error("kolvar._core: parameters of neither 1 nor count elements");
    return n;
}

// (x, drawn): count draws for R and beta (1 or count elements each, valid: the package
// has checked them) from normal(out) and uniform(out), each filling a float64 array in
// place.  The draw runs without the GIL and takes it for each generator's call; an
// exception there leaves through the core, which owns nothing (model/draw.hpp), and
// these frames free the working memory.
py::tuple draw(const Vector& R, const Vector& beta, py::ssize_t count, py::object normal,
               py::object uniform) {
    const std::size_t n = draw_count(R, beta, count);
    const py::ssize_t b = static_cast<py::ssize_t>(kolvar_model::draw_width(n));
    PythonGenerator normals{std::move(normal), py::array_t<double>(2 * b)};
    PythonGenerator uniforms{std::move(uniform), py::array_t<double>(2 * b)};
    std::vector<std::size_t> target(static_cast<std::size_t>(b));
    std::vector<double> sign(kolvar_model::span_width(n));
    const kolvar_model::DrawMemory memory{normals.memory.mutable_data(),
                                          uniforms.memory.mutable_data(), target.data(),
                                          sign.data()};
    py::array_t<double> x(count);
    double* const v = x.mutable_data();
    kolvar_model::DrawStatus status;
    {
        const kolvar_numerics::IeeeEnvironment ieee;
        py::gil_scoped_release unlocked;
        status = kolvar_model::ggd_draw(column(R), column(beta), v, n, {fill_from_python, &normals},
                                        {fill_from_python, &uniforms}, memory, kolvar_estimator::thread_count());
    }
    return py::make_tuple(x, status == kolvar_model::DrawStatus::drawn);
}

// numpy's own fills of a BitGenerator, those behind Generator.standard_normal(out=) and
// Generator.random(out=): called here directly, they give the numbers of those methods
// without a call into Python for each of the draw's rounds.  Before each, the signal
// check of the fits (Ctrl-C ends a long draw as it ends a long fit).
struct NumpyBits {
    bitgen_t* bits;
    kolvar_estimator::PassCheck check;
};

bool fill_normal(void* context, double* out, std::size_t n) {
    const auto& g = *static_cast<const NumpyBits*>(context);
    g.check();
    random_standard_normal_fill(g.bits, static_cast<npy_intp>(n), out);
    return true;
}

bool fill_uniform(void* context, double* out, std::size_t n) {
    const auto& g = *static_cast<const NumpyBits*>(context);
    g.check();
    random_standard_uniform_fill(g.bits, static_cast<npy_intp>(n), out);
    return true;
}

// Holds a Python lock (threading.Lock) for its lifetime.
class Held {
public:
    explicit Held(py::object lock) : lock_(std::move(lock)) { lock_.attr("acquire")(); }
    ~Held() {
        try {
            lock_.attr("release")();
        } catch (py::error_already_set&) {  // a lock this frame acquired releases
        }
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    py::object lock_;
};

// draw's result from the numpy BitGenerator bit_generator (a Generator's): its state is
// taken from its capsule and used under its lock, without the GIL, as numpy's own
// methods do, so that the draws are those of draw with that Generator's methods.
py::tuple draw_bits(const Vector& R, const Vector& beta, py::ssize_t count,
                    const py::object& bit_generator) {
    const std::size_t n = draw_count(R, beta, count);
    auto* const bits =
        static_cast<bitgen_t*>(bit_generator.attr("capsule").cast<py::capsule>().get_pointer());
    const std::size_t b = kolvar_model::draw_width(n);
    std::vector<double> normal(2 * b), uniform(2 * b), sign(kolvar_model::span_width(n));
    std::vector<std::size_t> target(b);
    py::array_t<double> x(count);
    double* const v = x.mutable_data();
    kolvar_model::DrawStatus status;
    const Held held(bit_generator.attr("lock"));
    {
        const kolvar_numerics::IeeeEnvironment ieee;
        py::gil_scoped_release unlocked;
        SignalCheck signals;
        NumpyBits g{bits, signals.hook()};
        status = kolvar_model::ggd_draw(column(R), column(beta), v, n, {fill_normal, &g},
                                        {fill_uniform, &g},
                                        {normal.data(), uniform.data(), target.data(), sign.data()},
                                        kolvar_estimator::thread_count());
    }
    return py::make_tuple(x, status == kolvar_model::DrawStatus::drawn);
}

// ---- many fits in one call (model/batch.hpp), for fit(x, axis=...) and fit_many ----

// The thread count a caller asks for: 0 for the default (KOLVAR_THREADS, else every core).
unsigned requested_threads(py::ssize_t threads) {
    if (threads < 0) throw std::invalid_argument("kolvar._core: negative thread count");
    // the core takes at most its own largest count, whatever it is asked
    return static_cast<unsigned>(std::min<py::ssize_t>(threads, 1 << 20));
}

// The numbers of a batch of likelihood fits: ([(set, refusal)], R, beta, nll, avar,
// ci, count, status codes, [(set, mnemonic, text)]), one entry of each array a set,
// the refusals and warnings of the sets that have them, in the order of the sets.
py::tuple batch_reports(const std::vector<kolvar_model::FitReport>& reports) {
    const py::ssize_t m = static_cast<py::ssize_t>(reports.size());
    py::array_t<double> R(m), beta(m), nll(m), count(m), avar({m, py::ssize_t(2), py::ssize_t(2)}),
        ci({m, py::ssize_t(2), py::ssize_t(2)});
    py::array_t<std::int8_t> status(m);
    py::list refusals, warnings;
    for (py::ssize_t i = 0; i < m; ++i) {
        const kolvar_model::FitReport& r = reports[static_cast<std::size_t>(i)];
        const kolvar_model::Estimate& e = r.estimate;
        R.mutable_at(i) = e.R;
        beta.mutable_at(i) = e.beta;
        nll.mutable_at(i) = e.nll;
        count.mutable_at(i) = e.count;
        status.mutable_at(i) = static_cast<std::int8_t>(e.status);
        for (py::ssize_t j = 0; j < 2; ++j)
            for (py::ssize_t k = 0; k < 2; ++k) {
                avar.mutable_at(i, j, k) = e.avar[j][k];
                ci.mutable_at(i, j, k) = e.ci[j][k];
            }
        if (r.verdict.rule != kolvar_model::Rule::ok) refusals.append(py::make_tuple(i, refusal(r.verdict)));
        if (r.warning != kolvar_model::Warning::none)
            warnings.append(py::make_tuple(
                i, kolvar_model::warning_rows[static_cast<int>(r.warning)].mnemonic,
                kolvar_model::warning_text(r.warning, e)));
    }
    return py::make_tuple(refusals, R, beta, nll, avar, ci, count, status, warnings);
}

std::vector<kolvar_model::FitReport> run_batch(const std::vector<kolvar_model::Arguments>& sets,
                                               double alpha, unsigned threads) {
    std::vector<kolvar_model::FitReport> reports(sets.size());
    py::gil_scoped_release unlocked;
    const kolvar_numerics::IeeeEnvironment ieee;
    SignalCheck signals;
    kolvar_model::batch_fit(sets.data(), sets.size(), alpha, reports.data(), threads,
                            signals.hook());
    return reports;
}

// The rows of a matrix: m sets of k values each.
struct Rows {
    std::size_t m, k;
};

Rows rows_of(const Vector& a) {
    if (a.ndim() != 2) throw std::length_error("kolvar._core: not a matrix of rows");
    return {static_cast<std::size_t>(a.shape(0)), static_cast<std::size_t>(a.shape(1))};
}

// The likelihood fit of each row of x (m sets of k observations), the frequencies and
// marks likewise in rows of the same matrix shape where their shapes (the arrays'
// before they were laid out in rows) are x's; the core compares those shapes.
py::tuple fit_rows(const Vector& x, const py::tuple& x_dims, const Optional& freq,
                   const py::tuple& freq_dims, const Optional& censored,
                   const py::tuple& marks_dims, std::optional<double> resolution, double alpha,
                   py::ssize_t threads) {
    const Rows r = rows_of(x);
    const std::vector<std::int64_t> xs = extents(x_dims), fs = extents(freq_dims),
                                    cs = extents(marks_dims);
    // an array is read only where its shape is x's: then it must be laid out as x is
    for (const Optional* o : {&freq, &censored}) {
        const std::vector<std::int64_t>& s = o == &freq ? fs : cs;
        if (*o && s == xs && (rows_of(**o).m != r.m || rows_of(**o).k != r.k))
            throw std::length_error("kolvar._core: rows not of x's layout");
    }
    std::int64_t whole = 1;
    for (const std::int64_t e : xs) whole *= e;
    if (static_cast<std::size_t>(whole) != r.m * r.k)
        throw std::length_error("kolvar._core: x is not of its shape");
    std::vector<kolvar_model::Arguments> sets(r.m);
    for (std::size_t i = 0; i < r.m; ++i) {
        kolvar_model::Arguments& a = sets[i];
        a.obs.x = x.data() + i * r.k;
        a.obs.freq = freq ? freq->data() + (fs == xs ? i * r.k : 0) : nullptr;
        a.obs.censored = censored ? censored->data() + (cs == xs ? i * r.k : 0) : nullptr;
        a.obs.n = r.k;
        a.obs.delta = resolution.value_or(0);
        a.resolution_given = resolution.has_value();
        a.x_extents = {xs.data(), xs.size()};
        a.freq_extents = {fs.data(), fs.size()};
        a.marks_extents = {cs.data(), cs.size()};
    }
    return batch_reports(run_batch(sets, alpha, requested_threads(threads)));
}

// The likelihood fit of each set of a list of (x, x_shape, freq, freq_shape, censored,
// censored_shape), every set with the resolution and alpha.
py::tuple fit_list(const py::list& given, std::optional<double> resolution, double alpha,
                   py::ssize_t threads) {
    std::vector<Given> kept;
    kept.reserve(given.size());
    for (const py::handle& h : given) {
        const py::tuple t = h.cast<py::tuple>();
        if (t.size() != 6) throw std::length_error("kolvar._core: a set is not of six entries");
        const auto array = [&](std::size_t j) -> Optional {
            if (t[j].is_none()) return std::nullopt;
            return t[j].cast<Vector>();  // a cast from the exact type only: no copy
        };
        kept.emplace_back(t[0].cast<Vector>(), t[1].cast<py::tuple>(), array(2),
                          t[3].cast<py::tuple>(), array(4), t[5].cast<py::tuple>(), resolution);
    }
    std::vector<kolvar_model::Arguments> sets;
    sets.reserve(kept.size());
    for (const Given& g : kept) sets.push_back(g.a);
    return batch_reports(run_batch(sets, alpha, requested_threads(threads)));
}

// (R, beta) of the plain fit of each row of x, weighted by the row of g where g is
// given (of x's matrix shape: the package has checked it and the weights).
py::tuple plain_rows(const Vector& x, const Optional& g, double tol, py::ssize_t threads) {
    const Rows r = rows_of(x);
    if (r.k < 1 || r.k > static_cast<std::size_t>(kolvar_estimator::max_samples))
        throw std::length_error("kolvar._core: sample count out of range");
    if (g && (rows_of(*g).m != r.m || rows_of(*g).k != r.k))
        throw std::length_error("kolvar._core: weights not of the samples' layout");
    std::vector<kolvar_model::PlainSet> sets(r.m);
    for (std::size_t i = 0; i < r.m; ++i)
        sets[i] = {x.data() + i * r.k, g ? g->data() + i * r.k : nullptr, static_cast<int>(r.k)};
    std::vector<kolvar_model::PlainFit> out(r.m);
    {
        const unsigned n = requested_threads(threads);
        py::gil_scoped_release unlocked;
        const kolvar_numerics::IeeeEnvironment ieee;
        SignalCheck signals;
        kolvar_model::batch_plain(sets.data(), sets.size(), tol, out.data(), n, signals.hook());
    }
    py::array_t<double> R(static_cast<py::ssize_t>(r.m)), beta(static_cast<py::ssize_t>(r.m));
    for (std::size_t i = 0; i < r.m; ++i) {
        R.mutable_at(static_cast<py::ssize_t>(i)) = out[i].R;
        beta.mutable_at(static_cast<py::ssize_t>(i)) = out[i].beta;
    }
    return py::make_tuple(R, beta);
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
    m.def("gof", &goodness, py::arg("x").noconvert(), py::arg("x_shape"),
          py::arg("freq").noconvert(), py::arg("freq_shape"), py::arg("censored").noconvert(),
          py::arg("censored_shape"), py::arg("resolution"), py::arg("alpha"),
          py::arg("statistic"), py::arg("resamples"), py::arg("seed"), py::arg("threads"));
    m.attr("gof_statistics") = py::make_tuple(
        kolvar_model::gof_statistic_names[0], kolvar_model::gof_statistic_names[1],
        kolvar_model::gof_statistic_names[2], kolvar_model::gof_statistic_names[3]);
    m.attr("max_resamples") = kolvar_model::max_resamples;
    m.def("fit_with", &fit_with, py::arg("x").noconvert(), py::arg("x_shape"),
          py::arg("freq").noconvert(), py::arg("freq_shape"), py::arg("censored").noconvert(),
          py::arg("censored_shape"), py::arg("resolution"), py::arg("alpha"), py::arg("loc"),
          py::arg("R"), py::arg("beta"), py::arg("threads") = 0);
    m.def("likelihood_at", &likelihood_at, py::arg("x").noconvert(), py::arg("x_shape"),
          py::arg("freq").noconvert(), py::arg("freq_shape"), py::arg("censored").noconvert(),
          py::arg("censored_shape"), py::arg("resolution"), py::arg("R"), py::arg("beta"),
          py::arg("loc"));
    m.def("test_R", &test_R, py::arg("x").noconvert(), py::arg("x_shape"),
          py::arg("freq").noconvert(), py::arg("freq_shape"), py::arg("censored").noconvert(),
          py::arg("censored_shape"), py::arg("resolution"), py::arg("alpha"), py::arg("loc"),
          py::arg("R"), py::arg("beta"), py::arg("R0"));
    m.def("criteria", &criteria, py::arg("nll"), py::arg("k"), py::arg("count"));
    m.def("weights_refusal", &weights_refusal, py::arg("g").noconvert());
    m.def("counts_refusal", &counts_refusal, py::arg("resolution"));
    py::class_<kolvar_model::CellCounts>(m, "CellCounts")
        .def(py::init<double>(), py::arg("resolution"))
        .def("add", &counts_add, py::arg("x").noconvert(), py::arg("x_shape"),
             py::arg("freq").noconvert(), py::arg("freq_shape"), py::arg("censored").noconvert(),
             py::arg("censored_shape"))
        .def("merge",
             [](kolvar_model::CellCounts& c, const kolvar_model::CellCounts& other) {
                 return refusal(c.merge(other));
             })
        .def("fit", &counts_fit, py::arg("alpha"))
        .def("cells", [](const kolvar_model::CellCounts& c) { return cell_arrays(c.cells()); })
        .def_property_readonly("resolution", &kolvar_model::CellCounts::resolution)
        .def(py::pickle(&counts_state, &counts_from_state));
    m.def("count_refusal", &count_refusal, py::arg("n"));
    m.def("fit_rows", &fit_rows, py::arg("x").noconvert(), py::arg("x_shape"),
          py::arg("freq").noconvert(), py::arg("freq_shape"), py::arg("censored").noconvert(),
          py::arg("censored_shape"), py::arg("resolution"), py::arg("alpha"), py::arg("threads"));
    m.def("fit_list", &fit_list, py::arg("sets"), py::arg("resolution"), py::arg("alpha"),
          py::arg("threads"));
    m.def("plain_rows", &plain_rows, py::arg("x").noconvert(), py::arg("g").noconvert(),
          py::arg("tol"), py::arg("threads"));
    // How a fit ended, by the codes of fit_rows and fit_list.
    m.attr("status_names") = py::make_tuple(
        status_name(kolvar_model::FitStatus::interior), status_name(kolvar_model::FitStatus::cap),
        status_name(kolvar_model::FitStatus::zeros), status_name(kolvar_model::FitStatus::nothing),
        status_name(kolvar_model::FitStatus::fine_grid),
        status_name(kolvar_model::FitStatus::higher_elsewhere));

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
    m.def("ggd_kl", &divergence, py::arg("Rp").noconvert(), py::arg("bp").noconvert(),
          py::arg("Rq").noconvert(), py::arg("bq").noconvert());
    m.def("ggd_moment", &moment, py::arg("k"), pR, pb);
    m.def("ggd_draw", &draw, pR, pb, py::arg("count"), py::arg("normal"), py::arg("uniform"));
    m.def("ggd_draw_bits", &draw_bits, pR, pb, py::arg("count"), py::arg("bit_generator"));
}
