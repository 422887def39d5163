"""Maximum-likelihood fit of the zero-centred exponential-power (generalized
Gaussian) density

    p(x) = R * beta**(1/R) / (2 * Gamma(1/R)) * exp(-beta * |x|**R)

to real samples, by the same C++ estimator as the kolvar and wkolvar modules for
MATLAB-compatible hosts and the command-line fitter, with the same results bit for
bit.

kolvar(x, tol)       exponent R and rate beta, every sample alike
wkolvar(x, g, tol)   the same with sample x[i] weighted by g[i]
scipy_params(R, beta)  the fit as scipy.stats.gennorm's (shape, loc, scale)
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
    if sum(d != 1 for d in a.shape) > 1:
        raise ValueError(f"{message} ({name} has shape {a.shape}).")
    return a


def _float64(a, n):
    """The first n elements of the vector a as an aligned, contiguous float64 array
    in native byte order: a itself when it is one, else a new array of n elements."""
    return np.require(a.reshape(-1)[:n], np.float64, "CA")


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
    xa = _samples(x, _KOLVAR)
    t = _tolerance(tol, _KOLVAR["tol"])
    try:
        return _core.kolvar(_float64(xa, xa.size), t)
    except MemoryError as e:  # the converted copy or the working arrays
        raise MemoryError(_KOLVAR["no_memory"]) from e


def wkolvar(x, g=None, tol=default_tolerance):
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
    with np.errstate(divide="ignore", over="ignore", invalid="ignore"):
        scale = float(np.power(np.float64(beta), -1.0 / np.float64(R)))
    return (float(R), 0.0, scale)
