"""The likelihood of every kind of observation and its maximum, with confidence
intervals: fit, nll, the result of a fit, its warnings, and the fitted density in
scipy's parameters."""

import functools
import math
import warnings

import numpy as np

from . import _checks, _core, _plot

# R and beta: the parameters that the information criteria count.
_PARAMETER_COUNT = 2


class ZerosWarning(UserWarning):
    """Exact zeros drove the fitted exponent towards 0 (below the first trial
    exponent 0.05): a point mass at 0 has no density.  Rounded or quantized data
    need the step of their grid, ``fit(x, resolution=step)``."""


class CapWarning(UserWarning):
    """The likelihood has no maximum below the cap R = 20 of the search: the data
    are flatter than any exponential-power density, and R is the cap, not an
    estimate."""


class FineGridWarning(UserWarning):
    """The cells of 0 drove the fitted exponent towards 0: the data lie on a grid
    coarser than the resolution given, whose step the message names."""


class HigherElsewhereWarning(UserWarning):
    """R is the plain fit's root, but the likelihood is higher elsewhere on the
    search range."""


# The class of each warning of the core's table, by its mnemonic.
_WARNINGS = {"zeros": ZerosWarning, "cap": CapWarning, "fineGrid": FineGridWarning,
             "higherElsewhere": HigherElsewhereWarning}


def _refuser(function):
    """refuse(error_type, text) for the arguments of function: the text, prefixed
    with the function's name, as a sentence."""
    return lambda kind, text: kind(f"kolvar.{function}: {text}.")


def _scale(R, beta):
    """beta**(-1/R) for R > 0, the scale of scipy.stats.gennorm: 0 for beta = inf,
    inf for beta = 0."""
    if beta == 0:
        return math.inf
    try:
        return beta ** (-1.0 / R)
    except OverflowError:  # beyond the doubles: Python's pow raises where numpy's would warn
        return math.inf


def _observations(function, x, weights, censored, resolution):
    """The arguments of fit or nll as _core takes them, converted but not yet judged
    (the core decides every rule): x, weights and censored as float64 vectors in
    row order with their shapes (None and () where absent), and the resolution as a
    float or None.  Also the arrays as given, by the names of _core's slots, for the
    message of a refusal."""
    refuse = _refuser(function)

    def real_array(obj, name, kinds=_checks.REAL_KINDS, what="an array of real numbers"):
        return _checks.array(obj, name, lambda kind, d: refuse(kind, f"{name} must be {what} ({d})"),
                             kinds)

    xa = real_array(x, "x")
    given = {"x": xa}
    too_many = _core.count_refusal(xa.size)
    if too_many is not None:
        raise _refusal(function, too_many, given)
    args = [_checks.float64(xa), xa.shape]
    for name, obj, kinds, what in (
            ("weights", weights, _checks.REAL_KINDS, "an array of real numbers"),
            ("censored", censored, "b" + _checks.REAL_KINDS, "an array of booleans or 0/1 values")):
        if obj is None:
            args += [None, ()]
            continue
        a = real_array(obj, name, kinds, what)
        given[name] = a
        args += [_checks.float64(a.astype(np.float64, copy=False) if a.dtype.kind == "b" else a),
                 a.shape]
    delta = None
    if resolution is not None:
        rule = "resolution must be a positive finite number (None for exact values), not"
        delta = _checks.real_scalar(resolution, lambda kind, d: refuse(kind, f"{rule} {d}"))
    given["resolution"] = delta
    return args + [delta], given


def _fitted(args):
    """(x, weights, marks, resolution) of the arguments _observations gave: the
    float64 vectors fitted (None where absent) and the grid step, 0 for exact values."""
    x, _, weights, _, marks, _, delta = args
    return x, weights, marks, 0.0 if delta is None else delta


def _refusal(function, refusal, given):
    """The ValueError of the core's refusal (mnemonic, argument, sentence, index) of
    the arrays given: the offending element by its index in the array's shape."""
    _, name, text, index = refusal
    where = ""
    if index is not None:
        a = given[name]
        where = f" ({_checks.element(index, name, a.reshape(-1), a.shape)})"
    elif name in ("resolution", "alpha"):
        where = f" ({name} = {given[name]!r})"
    elif name in ("weights", "censored") and given[name].shape != given["x"].shape:
        where = f" ({name} of shape {given[name].shape}, x of shape {given['x'].shape})"
    return _refuser(function)(ValueError, text + where)


class FitResult:
    """The maximum-likelihood fit of the exponential-power density, as `fit`
    returns it.

    Attributes
    ----------
    R, beta : float
        The exponent and the rate.
    scale : float
        ``beta**(-1/R)``, the scale of ``scipy.stats.gennorm`` with shape `R`.
    ci : ndarray, shape (2, 2)
        The ``100*(1 - alpha)`` % confidence bounds: rows lower and upper, columns
        `R` and `beta` (``ci[:, 0]`` the interval of R), as MATLAB lays them out.
        0 and Inf where a variance is not positive (status ``'zeros'``), 0 or Inf
        for beta where beta itself lies beyond the doubles;
        at the cap they come from the curvature at R = 20, not of a maximum.
    cov : ndarray, shape (2, 2)
        The covariance of the estimates of (R, beta), the inverse of the observed
        information.
    nll : float
        The negative log-likelihood at (R, beta).
    n : float
        The number of observations: the sum of the weights.
    status : str
        How the fit ended: ``'interior'`` (the highest likelihood on the search
        range, inside it), ``'cap'`` (no maximum below R = 20: R is the cap),
        ``'zeros'`` (exact zeros drove R below 0.05), ``'fine_grid'`` (the cells of
        0 drove R below 0.05: the data lie on a coarser grid) or
        ``'higher_elsewhere'`` (exact values: the plain fit's root, with a higher
        likelihood elsewhere on the search range).
    alpha : float
        The level of `ci`.
    loglik, aic, bic : float
        The log-likelihood ``-nll`` and the information criteria ``2*2 + 2*nll``
        and ``2*log(n) + 2*nll`` of the two parameters.
    dist : kolvar.ggd frozen distribution
        ``kolvar.ggd(R, beta)``, the fitted distribution, a scipy.stats
        distribution on the core's kernels (imports scipy when first used).
    cells : tuple of three ndarrays, or None
        For a fit with a resolution, ``(x, counts, prob)``: the centres of the
        distinct cells of the uncensored observations, in increasing order, the
        summed weight of each and its fitted probability
        ``dist.prob(x - resolution/2, x + resolution/2)``; None for exact values.

    Methods
    -------
    plot(ax=None, *, fig=None, bins=None)
        The fitted density against the data's histogram (or the cells' fitted
        probabilities against their counts) and a Q-Q plot (matplotlib).
    """

    _fields = ("R", "beta", "scale", "ci", "cov", "nll", "n", "status", "alpha",
               "_observations")  # the arrays fitted, for cells and plot

    def __init__(self, **fields):
        # Read-only: stored past __setattr__, which refuses every change.
        if set(fields) != set(self._fields):
            raise TypeError(f"FitResult takes the fields {', '.join(self._fields)}")
        self.__dict__.update(fields)

    def __setattr__(self, name, value):
        raise AttributeError(f"FitResult is read-only: cannot set {name}")

    def __delattr__(self, name):
        raise AttributeError(f"FitResult is read-only: cannot delete {name}")

    @functools.cached_property
    def dist(self):
        from ._ggd import ggd

        return ggd(self.R, self.beta)

    @functools.cached_property
    def cells(self):
        if self._observations is None:  # a result of a batch, which keeps no data
            return None
        x, freq, marks, delta = self._observations
        if delta == 0:
            return None
        keep = np.ones(x.size, bool) if marks is None else marks == 0
        if freq is not None:
            keep &= freq > 0
        centres, which = np.unique(x[keep], return_inverse=True)
        counts = np.bincount(which, None if freq is None else freq[keep], centres.size)
        return centres, counts, self.dist.prob(centres - delta / 2, centres + delta / 2)

    plot = _plot.plot

    @property
    def loglik(self):
        return -self.nll

    @property
    def aic(self):
        return 2 * _PARAMETER_COUNT + 2 * self.nll

    @property
    def bic(self):
        return _PARAMETER_COUNT * math.log(self.n) + 2 * self.nll

    def __repr__(self):
        level = f"{100 * (1 - self.alpha):.6g} %"
        rows = [f"FitResult(status={self.status!r}, n={self.n:.10g}, nll={self.nll:.10g})"]
        for k, name in enumerate(("R", "beta")):
            lo, hi = self.ci[:, k]
            rows.append(f"  {name:<5} = {getattr(self, name):<12.6g} {level} interval "
                        f"[{lo:.6g}, {hi:.6g}]")
        rows.append(f"  scale = {self.scale:.6g}")
        return "\n".join(rows)


def _frozen(a):
    a.setflags(write=False)
    return a


def fit(x, weights=None, *, censored=None, resolution=None, alpha=0.05, axis=None, threads=None,
        errors="raise"):
    """Maximum-likelihood fit of the exponential-power density to every kind of
    observation, with confidence intervals.

    Fits the zero-centred exponential-power (generalized Gaussian) density

        p(x) = R * beta**(1/R) / (2 * Gamma(1/R)) * exp(-beta * |x|**R)

    to exact values, to values known only to their cell on a grid of step
    `resolution` (rounded or quantized data), and to censored values known only
    to lie beyond a bound; each observation counts with its weight.

    Parameters
    ----------
    x : array_like
        The observations: real numbers (any float or integer dtype, converted to
        float64) of any shape, every element fitted; finite.  A scalar is one
        observation.  Never written.
    weights : array_like, optional
        The weight (frequency) of each observation, of the shape of `x`:
        non-negative and finite; an observation of weight 0 is left out.  Default:
        every observation 1.
    censored : array_like, optional
        Booleans (or 0/1 values) of the shape of `x`: True where the true value
        lies at or beyond ``x[i]``, away from 0 (``|X| >= |x[i]|``, same sign),
        as for data clipped at a bound.  Default: none censored.
    resolution : float, optional
        The step of the grid of rounded data: ``x[i]`` stands for the cell
        ``[x[i] - resolution/2, x[i] + resolution/2]`` and a censored one for
        what lies beyond the inner edge of its cell.  A positive finite number;
        None (default) for exact values.
    alpha : float, optional
        The level of the confidence intervals, between 0 and 1 (default 0.05:
        95 % intervals).
    axis : None, int or tuple of ints, optional
        None (default): every element of `x` in one fit.  An axis or axes: one
        fit for each slice of `x` along them, as scipy.stats reduces along an
        axis -- ``axis=0`` fits each column of a matrix, ``axis=-1`` each row,
        ``axis=(0, 1)`` each channel of an image of shape (h, w, c).  `weights`
        and `censored` are sliced with `x` (they must have its shape).
    threads : int, optional
        With `axis`: the threads the fits run on (default the environment
        variable KOLVAR_THREADS, else every core).
    errors : {'raise', 'nan'}, optional
        With `axis`: 'raise' (default) raises for the first refused slice,
        naming it and the offending element; 'nan' gives it NaN numbers and
        the status ``'refused'``.

    Returns
    -------
    FitResult
        With the attributes `R`, `beta`, `scale`, `ci` (rows lower and upper,
        columns R and beta), `cov`, `nll`, `n`, `status` and `dist`, the frozen
        ``scipy.stats.gennorm``.  With `axis`, a BatchFitResult: these as arrays
        of the shape of `x` without the axes (``ci`` and ``cov`` with two more
        axes of 2), each entry that of `fit` on its slice alone, bit for bit.

    Raises
    ------
    TypeError
        An argument is not of a type it may have: an array that is not of real
        numbers (complex, string, object), a masked array, a bool or string for a
        number.
    ValueError
        `x` is empty, has more than 2147483647 elements or holds NaN or inf;
        `censored` or `weights` does not have the shape of `x`; a censoring
        mark is not 0 or 1; a weight is negative or not finite, or every weight
        is 0; `resolution` is not positive and finite; `alpha` is not between 0
        and 1; or there is nothing to fit: every sample of positive weight 0 or
        in the cell of 0 at this resolution, or every observation censored.
        The first of these, in this order, is the one reported, with the
        offending element (the rules and words are the core's, shared with
        Octave's ggdfit and the command-line fitter).
    MemoryError
        The working memory cannot be had.

    Warns
    -----
    ZerosWarning
        Exact zeros drove R towards 0: the data want a `resolution`.
    CapWarning
        No maximum below the cap R = 20.

    See Also
    --------
    nll : the negative log-likelihood and covariance at given parameters.
    kolvar, wkolvar : the exponent and rate alone.

    Notes
    -----
    Exact values without censoring give the `R` and `beta` of ``kolvar(x)``, or
    with weights of ``wkolvar`` on the observations of positive weight, bit for
    bit (status ``'higher_elsewhere'`` where the likelihood is higher at another R
    of the search); for other kinds of observation the profile likelihood is
    scanned over R from 2**-32 to the cap 20 and its highest point polished by
    Newton steps in (log R, log beta).  The covariance `cov` is
    the inverse of the observed information, the Hessian of the negative
    log-likelihood in (R, beta) at the maximum; the intervals are normal on
    ``log R`` and ``log beta``,
    ``R * exp(-+ z * sqrt(cov[0, 0]) / R)`` with ``z`` the normal quantile at
    ``1 - alpha/2``, so that both bounds are positive.  The numbers are those of
    Octave's and MATLAB's ``ggdfit`` on the same doubles: all call the same C++
    core.  The fit releases the GIL.

    Examples
    --------
    >>> import numpy as np
    >>> import kolvar
    >>> rng = np.random.default_rng(1)
    >>> x = rng.laplace(0.0, 1.0, 10_000)    # R = 1, beta = 1
    >>> res = kolvar.fit(x)
    >>> res.status, bool(res.ci[0, 0] < 1 < res.ci[1, 0])
    ('interior', True)
    >>> (res.R, res.beta) == kolvar.kolvar(x)
    True
    >>> q = np.round(2 * x) / 2              # rounded to steps of 0.5
    >>> r = kolvar.fit(q, resolution=0.5)
    >>> round(r.R, 1), round(r.beta, 1)
    (1.0, 1.0)
    """
    if axis is not None:
        from ._batch import fit_axis

        return fit_axis(x, weights, censored, resolution, alpha, axis, threads, errors)
    refuse = _refuser("fit")
    try:
        args, given = _observations("fit", x, weights, censored, resolution)
        rule = "alpha must be a number between 0 and 1, not"
        a = _checks.real_scalar(alpha, lambda kind, d: refuse(kind, f"{rule} {d}"))
        given["alpha"] = a
        answer = _core.fit(*args, a)
    except MemoryError as e:
        raise MemoryError("kolvar.fit: not enough memory for the working arrays.") from e
    return _result("fit", answer, a, given, _fitted(args))


def _result(function, answer, alpha, given, observations):
    """The FitResult of _core's answer to a fit at level alpha (its refusal raised
    with the arguments given, its warning issued on the caller's caller), keeping the
    observations (x, weights, marks, resolution) for cells and plot."""
    refusal, R, beta, value, cov, ci, count, status, warning = answer
    if refusal is not None:
        raise _refusal(function, refusal, given)
    if warning is not None:
        mnemonic, text = warning
        warnings.warn(f"kolvar.{function}: {text}.", _WARNINGS.get(mnemonic, UserWarning), stacklevel=3)
    return FitResult(R=R, beta=beta, scale=_scale(R, beta), ci=_frozen(ci), cov=_frozen(cov),
                     nll=value, n=count, status=status, alpha=alpha,
                     _observations=observations)


def nll(params, x, weights=None, *, censored=None, resolution=None):
    """Negative log-likelihood of the exponential-power density, and the covariance
    of the estimates, at given parameters.

    Parameters
    ----------
    params : array_like
        ``(R, beta)``: two real numbers.
    x, weights, censored, resolution
        The observations, as for `fit` (here `x` may be empty, nll 0, or hold
        inf or NaN, which the likelihood answers in IEEE values).

    Returns
    -------
    nll : float
        ``-sum(w_i * log L_i)`` with ``L_i`` the density of an exact value, the
        probability of a cell, or of the tail beyond a censored value.
    cov : ndarray, shape (2, 2)
        The inverse of the observed information, the Hessian of `nll` in
        (R, beta): the covariance of the estimates of R and beta when (R, beta)
        is the maximum.

    Raises
    ------
    TypeError, ValueError
        As for `fit` (empty or non-finite `x`, `alpha` and nothing to fit
        aside), and `params` is not two real numbers.
    MemoryError
        The working memory cannot be had.

    Notes
    -----
    Where R or beta is not positive and finite, `nll` and `cov` are NaN.  For
    exact values,

        nll = -(N*log(R) + N/R*log(beta) - N*log(2) - N*lgamma(1/R)
                - beta * sum(w_i * |x_i|**R)),   N = sum(w_i).

    The numbers are those of ``ggdlike`` in Octave and MATLAB.

    Examples
    --------
    >>> import math
    >>> import kolvar
    >>> value, cov = kolvar.nll((2.0, 0.5), [0.0, 1.0, -1.0])   # N(0, 1)
    >>> math.isclose(value, 1.5 * math.log(2 * math.pi) + 1.0)
    True
    """
    refuse = _refuser("nll")
    what = "two real numbers (R, beta)"
    p = _checks.array(params, "params", lambda kind, d: refuse(kind, f"params must be {what} ({d})"))
    if p.size != 2 or (p.ndim > 1 and max(p.shape) != 2):
        raise refuse(ValueError, f"params must be {what}, not of shape {p.shape}")
    R, beta = (float(v) for v in p.reshape(-1))
    try:
        args, given = _observations("nll", x, weights, censored, resolution)
        refusal, value, cov = _core.likelihood(*args, R, beta)
    except MemoryError as e:
        raise MemoryError("kolvar.nll: not enough memory for the working arrays.") from e
    if refusal is not None:
        raise _refusal("nll", refusal, given)
    return value, cov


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
        The exponent, as `kolvar` and `wkolvar` return it: a positive finite real
        number (int, float, numpy real scalar or 0-d array).
    beta : float
        The rate: a real number >= 0, inf allowed (the rates of the fit of all
        samples 0 and of data with an infinite sample).

    Returns
    -------
    shape : float
        `R`.
    loc : float
        0.0.
    scale : float
        ``beta**(-1/R)``: 0 for ``beta = inf``, inf for ``beta = 0``.

    Raises
    ------
    TypeError
        `R` or `beta` is not a real number (a bool, string, complex number,
        None, sequence or masked value).
    ValueError
        `R` is not positive and finite, or `beta` is negative or NaN (the fit of
        data with a NaN sample), or an int beyond the float64 range.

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
    refuse = _refuser("scipy_params")
    def number(value, name):
        return _checks.real_scalar(value, lambda kind, d: refuse(
            kind, f"{name} must be a real number, not {d}"))

    r, b = number(R, "R"), number(beta, "beta")
    if not 0 < r < math.inf:
        raise refuse(ValueError, f"R must be positive and finite, not {r!r}")
    if not b >= 0:  # NaN too
        raise refuse(ValueError, f"beta must be non-negative (inf allowed), not {b!r}")
    return (r, 0.0, _scale(r, b))
