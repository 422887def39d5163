"""Maximum-likelihood fit of the zero-centred exponential-power (generalized
Gaussian) density

    p(x) = R * beta**(1/R) / (2 * Gamma(1/R)) * exp(-beta * |x|**R)

to real samples, by the C++ core of the kolvar and wkolvar modules for
MATLAB-compatible hosts, of their distribution functions and of the command-line
fitter, with their results bit for bit.

Functions
---------
kolvar(x, tol)          exponent R and rate beta, every sample alike
wkolvar(x, g, tol)      the same with sample x[i] weighted by g[i]
fit(x, weights, ...)    R and beta of exact, rounded (resolution) or censored data,
                        with confidence intervals, covariance and status;
                        fit(x, loc='fit') with a location, fit(x, R=2) with R fixed;
                        fit(x).lr_test(R=2) tests an exponent, .aic, .bic compare fits;
                        fit(x).plot() draws the fit against the data (needs matplotlib)
fit(x, axis=0)          one fit per slice along an axis (each column), on all cores
fit_many(arrays, ...)   one fit per array of a sequence, on all cores
kolvar(x, axis=0)       the plain fit of each slice, likewise (wkolvar too)
nll(params, x, ...)     negative log-likelihood and covariance at (R, beta)
CellCounts(resolution)  the distinct cells of data with a resolution, added in chunks
                        (.add), merged (.merge), fitted as fit(x) would (.fit)
scipy_params(R, beta)   the fit as scipy.stats.gennorm's (shape, loc, scale)
kl_divergence(p, q)     the Kullback-Leibler divergence of two kolvar.ggd laws
goodness_of_fit(x, ...) AD, KS, CvM or chi-square test of the fit, p by the
                        parametric bootstrap on all cores
ggd                     the distribution in (R, beta), a scipy.stats distribution:
                        ggd(R, beta).pdf(x), .cdf, .ppf, .rvs, ... (needs scipy)
dask.fit, dask.fit_many the fits of chunked dask.arrays and of Dask collections on a
                        cluster (needs Dask; import kolvar.dask)

Fits release the GIL, so fits in several threads run side by side.  Every message
of a refused argument begins with the function's name: kolvar's and wkolvar's are
those of the modules, the others begin "kolvar.fit:", "kolvar.nll:",
"kolvar.scipy_params:".
"""

from importlib import metadata as _metadata

from ._drivers import default_tolerance, kolvar, wkolvar
from ._fit import (CapWarning, FineGridWarning, FitResult, HigherElsewhereWarning,
                   OffCentreWarning, OffGridWarning, ZerosWarning, fit, nll, scipy_params)
from ._batch import BatchFitResult, fit_many
from ._divergence import kl_divergence
from ._gof import GoodnessOfFitResult, goodness_of_fit
from ._counts import CellCounts

__all__ = ["kolvar", "wkolvar", "fit", "nll", "scipy_params", "FitResult", "BatchFitResult",
           "fit_many", "ZerosWarning", "CapWarning", "FineGridWarning", "HigherElsewhereWarning",
           "OffGridWarning", "OffCentreWarning",
           "default_tolerance", "ggd", "kl_divergence", "goodness_of_fit",
           "GoodnessOfFitResult", "CellCounts"]

# Shown as kolvar.ZerosWarning and so on, where they are public.
for _public in (FitResult, BatchFitResult, CellCounts, ZerosWarning, CapWarning, FineGridWarning,
                HigherElsewhereWarning, OffGridWarning, OffCentreWarning, GoodnessOfFitResult):
    _public.__module__ = __name__
del _public


def __getattr__(name):
    # kolvar.ggd imports scipy.stats, which the fits do not need: on first use.
    if name in ("ggd", "ggd_gen"):
        try:
            from . import _ggd
        except ImportError as e:
            raise ImportError(f"kolvar.{name} needs scipy (Debian python3-scipy): {e}") from e
        return getattr(_ggd, name)
    if name == "dask":  # kolvar.dask imports Dask: on first use, as import kolvar.dask does
        from importlib import import_module

        return import_module(".dask", __name__)
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")


#: The installed package's version, the project's VERSION.
__version__ = _metadata.version("kolvar")
