"""Maximum-likelihood fit of the zero-centred exponential-power (generalized
Gaussian) density

    p(x) = R * beta**(1/R) / (2 * Gamma(1/R)) * exp(-beta * |x|**R)

to real samples, by the C++ estimator of the kolvar and wkolvar modules for
MATLAB-compatible hosts and of the command-line fitter, with their results bit for
bit.

Functions
---------
kolvar(x, tol)          exponent R and rate beta, every sample alike
wkolvar(x, g, tol)      the same with sample x[i] weighted by g[i]
scipy_params(R, beta)   the fit as scipy.stats.gennorm's (shape, loc, scale)

Fits release the GIL, so fits in several threads run side by side.
"""

import numpy as np

from . import _core

__all__ = ["kolvar", "wkolvar", "scipy_params", "default_tolerance"]

#: Absolute tolerance of the root finder when none is given: 2**-52.
default_tolerance = _core.default_tolerance

# The messages of each function, as its host modules word them (the argument slots
# x, g, tol are named as in Python).
_KOLVAR = {
    "x": "kolvar needs a real vector as input",
    "too_long": "kolvar: x has more than 2147483647 elements.",
    "tol": "kolvar: tolerance must be a scalar (kolvar(x, tol))",
    "no_memory": "kolvar: not enough memory for the working arrays.",
}
_WKOLVAR = {
    "x": "wkolvar needs a real vector x as input",
    "g": "wkolvar needs a real vector g as input",
    "too_long": "wkolvar: x has more than 2147483647 elements.",
    "g_short": "wkolvar: g must have at least as many elements as x.",
    "tol": "wkolvar: tolerance must be a scalar (wkolvar(x, g, tol))",
    "no_memory": "wkolvar: not enough memory for the working arrays.",
}

# dtype kinds taken as real numbers: floating, signed and unsigned integers.  Not
# booleans, complex numbers, strings, objects or dates.
_REAL_KINDS = "fiu"


def _vector(obj, name, message):
    """obj as a numpy array with at least one element and at most one dimension
    longer than 1, or the exception for it; its data are not read yet."""
    try:
        a = np.asarray(obj)
    except (TypeError, ValueError) as e:  # e.g. ragged nested lists
        raise type(e)(f"{message} ({name}: {str(e).rstrip('.')}).") from e
    if a.dtype.kind not in _REAL_KINDS:
        raise TypeError(f"{message} ({name}: {type(obj).__name__} of dtype {a.dtype}).")
    if a.size == 0:
        raise ValueError(f"{message} ({name} is empty).")
    if a.ndim > 1 and a.size != max(a.shape):  # two or more dimensions longer than 1
        raise ValueError(f"{message} ({name} has shape {a.shape}).")
    return a


def _float64(a, n):
    """The first n elements of the vector a as an aligned, contiguous float64 array
    in native byte order: a itself when it is one, else a new array of n elements."""
    v = a.reshape(-1)[:n] if a.ndim != 1 or a.size != n else a
    if v.dtype != np.float64 or not (v.flags.c_contiguous and v.flags.aligned):
        v = np.array(v, dtype=np.float64, order="C")  # a new array is aligned
    return v


def _samples(x, messages):
    a = _vector(x, "x", messages["x"])
    if a.size > _core.max_samples:
        raise ValueError(messages["too_long"])
    return a


def _tolerance(tol, message):
    if type(tol) is float:
        return tol
    t = np.asarray(tol)
    if t.ndim != 0 or t.dtype.kind not in _REAL_KINDS:
        raise TypeError(f"{message}, not {type(tol).__name__}.")
    return float(t)


def kolvar(x, tol=default_tolerance):
    """Maximum-likelihood fit of the exponential-power density.

    Fits the zero-centred exponential-power (generalized Gaussian) density

        p(x) = R * beta**(1/R) / (2 * Gamma(1/R)) * exp(-beta * |x|**R)

    to the samples `x` by maximum likelihood and returns the exponent `R` and the
    rate `beta` that maximises the likelihood for that `R`.

    Parameters
    ----------
    x : array_like
        The samples: real numbers (any float or integer dtype, converted to
        float64) in an array with at most one dimension longer than 1 -- a 1-D
        array, a row or a column, or a scalar for one sample.  Lists, tuples and
        buffers are taken as numpy.asarray takes them.  `x` is never written.
    tol : float, optional
        Absolute tolerance of the root finder for `R`: a real scalar (int, float,
        numpy real scalar or 0-d array).  Default ``2**-52``.

    Returns
    -------
    R : float
        The exponent: 2 for normal data, 1 for Laplace data; at most 20.
    beta : float
        The rate for that exponent.

    Raises
    ------
    ValueError
        `x` is empty, has more than one dimension longer than 1, or has more than
        2147483647 elements.
    TypeError
        `x` is not an array of real numbers (complex, boolean, string, object or
        None), or `tol` is not a real scalar.
    MemoryError
        The working arrays cannot be had: two float64 per sample, and a float64
        copy of `x` unless it is one already (aligned, contiguous, native byte
        order).

    See Also
    --------
    wkolvar : the same fit with a weight for each sample.
    scipy_params : the fitted density as a scipy.stats.gennorm.

    Notes
    -----
    For a given `R` the likelihood is largest at ``beta(R) = N / (R * S0)`` with
    ``S0 = sum(|x_i|**R)``.  With that rate, the derivative of the negative
    log-likelihood with respect to `R` is

        D(R) = -N/R - N*psi(1/R)/R**2 + N*ln(beta(R))/R**2 + beta(R) * S1,

    ``S1 = sum(|x_i|**R * ln|x_i|)``, ``psi`` the digamma function; `R` is its
    root.  It is bracketed among the trial exponents ``0.05 * 1.6180339887**k``
    (0.05, 0.0809..., up to 16.09984471304164) by the first at which D is
    positive, and refined by Brent's method until the bracket is within
    ``2**-51 * R + tol/2`` (a `tol` of 0, negative or NaN leaves the relative part
    alone).

    Special cases:

    - D positive at none of the trial exponents: ``R = 20``, the cap, with
      ``beta = N / (20 * sum(|x_i|**20))``.  Evenly spread (uniform-like) data and a
      single sample end there.
    - D already positive at 0.05 (extremely heavy tails): the root is sought
      between 0 and 0.05 and returned.
    - A sample 0 adds its limit 0 to both sums (``|x|**R * ln|x| -> 0``) and counts
      in N, so data with exact zeros fit like other data.  All samples 0:
      ``R = 20``, ``beta = inf``.
    - A NaN sample gives ``R = 20`` and ``beta = nan``; an infinite one ``R = 20``
      and ``beta = 0``.

    The results are those of the kolvar module and of the command-line fitter on
    the same doubles, bit for bit.  The fit releases the GIL.

    Examples
    --------
    >>> import numpy as np
    >>> from kolvar import kolvar
    >>> x = np.random.default_rng(1).standard_normal(100_000)
    >>> R, beta = kolvar(x)          # normal data: R = 2, beta = 1/(2 sigma**2)
    >>> round(R, 1), round(beta, 1)
    (2.0, 0.5)
    >>> kolvar([0.5, -1.0, 1.0, -0.5])[0]     # evenly spread: the cap
    20.0
    """
    xa = _samples(x, _KOLVAR)
    t = _tolerance(tol, _KOLVAR["tol"])
    try:
        return _core.kolvar(_float64(xa, xa.size), t)
    except MemoryError as e:  # the converted copy or the working arrays
        raise MemoryError(_KOLVAR["no_memory"]) from e


def wkolvar(x, g=None, tol=default_tolerance):
    """Weighted maximum-likelihood fit of the exponential-power density.

    Fits the density of `kolvar`,

        p(x) = R * beta**(1/R) / (2 * Gamma(1/R)) * exp(-beta * |x|**R),

    to the samples `x`, sample ``x[i]`` counting with the weight ``g[i]``, and
    returns the exponent `R` and the rate `beta` that maximises the weighted
    likelihood for that `R`.

    Parameters
    ----------
    x : array_like
        The samples, as for `kolvar`: real numbers with at most one dimension
        longer than 1, converted to float64, never written.
    g : array_like, optional
        The weights, of the same kind as `x`, in either orientation, with at least
        as many elements as `x`: ``g[i]`` weighs ``x[i]`` (in storage order) and
        the elements after the ``x.size``-th are neither converted nor read.
        Without `g` (or with None) every sample weighs 1, which gives the result
        of ``kolvar(x)`` up to rounding.  `g` is never written.
    tol : float, optional
        Absolute tolerance of the root finder for `R`: a real scalar.  Default
        ``2**-52``.

    Returns
    -------
    R : float
        The exponent, at most 20.
    beta : float
        The rate for that exponent.

    Raises
    ------
    ValueError
        `x` or `g` is empty or has more than one dimension longer than 1, `x` has
        more than 2147483647 elements, or `g` has fewer elements than `x`.
    TypeError
        `x` or `g` is not an array of real numbers, or `tol` is not a real scalar.
    MemoryError
        The working arrays cannot be had: three float64 per sample, and float64
        copies of `x` and of the used part of `g` unless they are such already.

    See Also
    --------
    kolvar : every sample alike.
    scipy_params : the fitted density as a scipy.stats.gennorm.

    Notes
    -----
    The count N of `kolvar` becomes the weight sum ``W = sum(g_i)``: the rate for
    a given `R` is ``beta(R) = W / (R * sum(g_i * |x_i|**R))`` and `R` is the root
    of

        D(R) = -W/R - W*psi(1/R)/R**2 + W*ln(beta(R))/R**2
               + beta(R) * sum(g_i * |x_i|**R * ln|x_i|),

    bracketed and refined as in `kolvar`, with the same special cases (the cap
    20, a root below 0.05, zeros, NaN and infinite samples).  A weight 0 takes a
    finite sample out of the sums (a NaN or infinite one still makes them NaN).
    Integer weights give the fit of the data with each
    sample repeated that often, up to rounding.

    The results are those of the wkolvar module and of the command-line fitter
    (``kolvar -w``) on the same doubles, bit for bit.  The fit releases the GIL.

    Examples
    --------
    >>> import numpy as np
    >>> from kolvar import kolvar, wkolvar
    >>> v = np.round(np.random.default_rng(2).standard_normal(10_000), 2)
    >>> values, counts = np.unique(v, return_counts=True)
    >>> R, beta = wkolvar(values, counts)      # each distinct value once, weighted
    >>> Rv, beta_v = kolvar(v)
    >>> abs(R - Rv) < 1e-12 and abs(beta - beta_v) < 1e-12
    True
    """
    xa = _samples(x, _WKOLVAR)
    n = xa.size
    if g is not None:
        g = _vector(g, "g", _WKOLVAR["g"])
        if g.size < n:
            raise ValueError(_WKOLVAR["g_short"])
    t = _tolerance(tol, _WKOLVAR["tol"])
    try:
        # The weights after the n-th are neither converted nor read.
        return _core.wkolvar(_float64(xa, n), None if g is None else _float64(g, n), t)
    except MemoryError as e:  # the converted copies or the working arrays
        raise MemoryError(_WKOLVAR["no_memory"]) from e


def scipy_params(R, beta):
    """The fitted density in the parameters of scipy.stats.gennorm.

    scipy.stats.gennorm(shape, loc, scale) has the density
    ``shape / (2 * scale * Gamma(1/shape)) * exp(-|(x - loc)/scale|**shape)``, which
    is the exponential-power density of `kolvar` for ``shape = R``, ``loc = 0``
    and ``scale = beta**(-1/R)``.  The tuple reaches the pdf, cdf, ppf, rvs and
    the rest of scipy's distribution methods.

    Parameters
    ----------
    R : float
        The exponent, as `kolvar` and `wkolvar` return it.
    beta : float
        The rate.

    Returns
    -------
    shape : float
        `R`.
    loc : float
        0.0.
    scale : float
        ``beta**(-1/R)``: 0 for ``beta = inf``, inf for ``beta = 0``, NaN for a NaN.

    Examples
    --------
    >>> from scipy import stats
    >>> from kolvar import scipy_params
    >>> scipy_params(2.0, 0.5)           # the standard normal density
    (2.0, 0.0, 1.4142135623730951)
    >>> dist = stats.gennorm(*scipy_params(2.0, 0.5))
    >>> round(float(dist.std()), 12), round(float(dist.cdf(1.96)), 4)
    (1.0, 0.975)
    """
    with np.errstate(divide="ignore", over="ignore", invalid="ignore"):
        scale = float(np.power(np.float64(beta), -1.0 / np.float64(R)))
    return (float(R), 0.0, scale)
