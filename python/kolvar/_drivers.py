"""kolvar and wkolvar: the drivers of the modules for MATLAB-compatible hosts, with
their arguments checked and their messages worded as the modules word them."""

import numbers
import re

from . import _checks, _core

#: Absolute tolerance of the root finder when none is given: 2**-52.
default_tolerance = _core.default_tolerance


class _Messages:
    """The messages of one module, from the modules' own table (_core.messages), in
    Python's words: the argument slots named as in Python (TOL becomes tol), and
    the detail of a refusal appended to the text before its final full stop."""

    def __init__(self, module):
        self._text = {slot: re.sub(r"\bTOL\b", "tol", text)
                      for slot, text in _core.messages[module].items() if text is not None}

    def __getitem__(self, slot):
        return self._text[slot]

    def refuse(self, slot, joint):
        """refuse(error_type, detail) for _checks: the message of slot with the
        detail joined by joint, e.g. " ({})" or ", not {}"."""
        text = self._text[slot]
        return lambda kind, detail: kind(text[:-1] + joint.format(detail) + text[-1])


_KOLVAR = _Messages("kolvar")
_WKOLVAR = _Messages("wkolvar")


def _samples(x, say):
    a = _checks.vector(x, "x", say.refuse("x", " ({})"))
    if a.size > _core.max_samples:
        raise ValueError(say["too_long"])
    return a


def _tolerance(tol, say):
    return _checks.real_scalar(tol, say.refuse("tolerance", ", not {}"))


def _threads(threads, name):
    """The thread count for _core: 0 for None (KOLVAR_THREADS, else every core),
    at most _core.max_threads, which the core takes for any larger count."""
    if threads is None:
        return 0
    if isinstance(threads, bool) or not isinstance(threads, numbers.Integral):
        raise TypeError(f"{name}: threads must be a whole number or None, not {threads!r}.")
    if threads < 1:
        raise ValueError(f"{name}: threads must be 1 or more, not {threads}.")
    return min(int(threads), _core.max_threads)


def kolvar(x, tol=default_tolerance, *, axis=None, threads=None):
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
    axis : None, int or tuple of ints, optional
        None (default): `x` is one vector.  An axis or axes: `x` is an array of
        any shape and each slice along them is fitted on its own, as in
        ``fit(x, axis=...)`` (``axis=0``: each column); `R` and `beta` are then
        arrays of the shape of `x` without those axes, each entry the fit of
        its slice alone, bit for bit.
    threads : int, optional
        The threads of the call (default None: the environment variable
        ``KOLVAR_THREADS`` where it holds a whole number of 1 or more, else every
        core).  With `axis` the slices are fitted on them side by side; without,
        the passes of a fit of 2**17 samples or more (each pass one ``pow`` per
        sample, formed on the threads and summed in index order, so the result
        has the same bits for every count); a fit of fewer samples runs on the
        calling thread alone.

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
        `x` is not an array of real numbers (complex, boolean, string, object,
        None, a masked array: pass ``x.compressed()``), `tol` is not a real
        scalar, or `threads` is not a whole number or None (``threads < 1`` is a
        ValueError).
    MemoryError
        The working arrays cannot be had: two float64 per sample, and a float64
        copy of `x` unless it is one already (aligned, contiguous, native byte
        order).

    See Also
    --------
    wkolvar : the same fit with a weight for each sample.
    fit : the fit with intervals, of rounded and censored data too.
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
    if axis is not None:
        from ._batch import plain_axis

        return plain_axis("kolvar", _KOLVAR, x, None, tol, axis, threads)
    try:
        xa = _samples(x, _KOLVAR)
        t = _tolerance(tol, _KOLVAR)
        k = _threads(threads, "kolvar")
        return _core.kolvar(_checks.float64(xa), t, k)
    except MemoryError as e:  # the conversion of x, its copy or the working arrays
        raise MemoryError(_KOLVAR["no_memory"]) from e


def wkolvar(x, g=None, tol=default_tolerance, *, axis=None, threads=None):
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
        Without `g` (or with None) every sample weighs 1: the bits of weights all
        1, and the result of ``kolvar(x)`` up to rounding.  `g` is never written.
    tol : float, optional
        Absolute tolerance of the root finder for `R`: a real scalar.  Default
        ``2**-52``.
    axis, threads : optional
        As for `kolvar`: one fit for each slice of `x` along `axis`, weighted by
        the same slice of `g`, which then has the shape of `x` (None: every
        weight 1); a slice whose weights are not finite or sum to 0 is refused,
        naming it.  Without `axis`, the threads of the passes of a large fit,
        with the same bits for every count.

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
        more than 2147483647 elements, `g` has fewer elements than `x`, a weight
        used is NaN or infinite, or the weights used sum to 0 (they weigh nothing).
    TypeError
        `x` or `g` is not an array of real numbers (complex, boolean, string,
        object, None, a masked array), `tol` is not a real scalar, or `threads`
        is not a whole number or None (``threads < 1`` is a ValueError).
    MemoryError
        The working arrays cannot be had: three float64 per sample (two without
        `g`), and float64 copies of `x` and of the used part of `g` unless they
        are such already.

    See Also
    --------
    kolvar : every sample alike.
    fit : the fit with intervals, of rounded and censored data too.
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
    finite sample out of the sums.  Integer weights give the fit of the data with
    each sample repeated that often, up to rounding.  Finite weights are used as
    given, as by the module: a negative one enters the sums with its sign, and
    the result is then no maximum-likelihood fit (`fit` refuses negative weights).
    Weights that are NaN or infinite, or that sum to 0, are refused, as by the
    command-line fitter (the module answers them with NaN or the cap).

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
    if axis is not None:
        from ._batch import plain_axis

        return plain_axis("wkolvar", _WKOLVAR, x, g, tol, axis, threads)
    try:
        xa = _samples(x, _WKOLVAR)
        n = xa.size
        if g is not None:
            g = _checks.vector(g, "g", _WKOLVAR.refuse("g", " ({})"))
            if g.size < n:
                raise ValueError(_WKOLVAR["g_short"])
        t = _tolerance(tol, _WKOLVAR)
        k = _threads(threads, "wkolvar")
        # The weights after the n-th are neither converted nor read.
        gs = None if g is None else _checks.float64(g, n)
        if gs is not None:
            refusal = _core.weights_refusal(gs)
            if refusal is not None:
                _, _, text, index = refusal
                where = "" if index is None else f" ({_checks.element(index, 'g', gs, gs.shape)})"
                raise ValueError(f"wkolvar: {text}{where}.")
        return _core.wkolvar(_checks.float64(xa), gs, t, k)
    except MemoryError as e:  # the conversions, the copies or the working arrays
        raise MemoryError(_WKOLVAR["no_memory"]) from e
