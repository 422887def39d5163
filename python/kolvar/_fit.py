"""The likelihood of every kind of observation and its maximum, with confidence
intervals: fit, nll, the result of a fit, its warnings, and the fitted density in
scipy's parameters."""

import functools
import math
import warnings

import numpy as np

from . import _checks, _core, _plot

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


class OffGridWarning(UserWarning):
    """With a resolution, some observations are not whole multiples k * resolution of
    it (odd integers with resolution 2, values on no grid): cells of that step do not
    describe them.  Values at (k + 1/2) * resolution warn too: the cells are centred on
    k * resolution."""


class OffCentreWarning(UserWarning):
    """The data are not centred on the location of the fit (0 by default): the
    likelihood is far higher with the location fitted, ``fit(x, loc='fit')``
    (at most 0.001 of centred samples warn)."""


# The class of each warning of the core's table, by its mnemonic.
_WARNINGS = {"zeros": ZerosWarning, "cap": CapWarning, "fineGrid": FineGridWarning,
             "higherElsewhere": HigherElsewhereWarning, "offGrid": OffGridWarning,
             "offCentre": OffCentreWarning}

# The remedy that a warning's text ends with, in this package's spelling.
_REMEDIES = {"offCentre": " with fit(..., loc='fit')"}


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
    elif name in ("resolution", "alpha", "loc", "R", "beta"):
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
    loc : float
        The location: 0 by default, the value given, or the estimate
        (``loc='fit'``).
    loc_ci : ndarray, shape (2,)
        The ``100*(1 - alpha)`` % bounds of the location, ``loc -+ z*sd``; the
        value twice where it was given, NaN where no variance is known (an
        estimated R <= 1/2 of exact values).
    loc_var : float
        The variance of the location's estimate (0 where given).
    k : int
        The number of free parameters: 2 (R and beta), 3 with the location
        fitted, one less for each of R and beta fixed.
    loglik, aic, bic : float
        The log-likelihood ``-nll`` and the information criteria ``2*k + 2*nll``
        and ``k*log(n) + 2*nll``.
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
    lr_test(R=2)
        The likelihood-ratio test of the exponent R against free R on the same
        observations, location and fixed beta: ``(statistic, p)``.
    plot(ax=None, *, fig=None, bins=None)
        The fitted density against the data's histogram (or the cells' fitted
        probabilities against their counts) and a Q-Q plot (matplotlib).
    """

    _fields = ("R", "beta", "scale", "ci", "cov", "nll", "n", "status", "alpha",
               "loc", "loc_var", "loc_ci", "k",
               "_observations",  # the arrays fitted, for cells and plot
               "_options")  # (loc or None, R, beta) as given, for lr_test

    # the fields of a zero-centred fit of R and beta, where not given (batch results)
    _defaults = {"loc": 0.0, "loc_var": 0.0, "loc_ci": (0.0, 0.0), "k": 2,
                 "_options": (0.0, None, None)}

    def __init__(self, **fields):
        # Read-only: stored past __setattr__, which refuses every change.
        fields = {**self._defaults, **fields}
        fields["loc_ci"] = _frozen(np.array(fields["loc_ci"], dtype=np.float64))
        if set(fields) != set(self._fields):
            raise TypeError(f"FitResult takes the fields {', '.join(self._fields)}")
        self.__dict__.update(fields)

    def __setattr__(self, name, value):
        raise AttributeError(f"FitResult is read-only: cannot set {name}")

    def __delattr__(self, name):
        raise AttributeError(f"FitResult is read-only: cannot delete {name}")

    def __setstate__(self, state):
        _unpickled(self, state)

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
        return _core.criteria(self.nll, self.k, self.n)[0]

    @property
    def aic(self):
        return _core.criteria(self.nll, self.k, self.n)[1]

    @property
    def bic(self):
        return _core.criteria(self.nll, self.k, self.n)[2]

    def lr_test(self, R=2.0):
        """The likelihood-ratio test of the exponent `R` against free R.

        Fits the observations of this result again with R fixed at `R` and with
        R free (the location and a fixed beta as in this fit) and compares them.

        Parameters
        ----------
        R : float, optional
            The exponent of the null hypothesis: 2 (default, the normal law) or
            1 (the Laplace law), any positive finite number.

        Returns
        -------
        statistic : float
            ``2 * (nll at R - nll of the free fit)`` (0 where rounding makes it
            negative).
        p : float
            The p-value on the chi-square law with 1 degree of freedom,
            ``Q(1/2, statistic/2)`` by the core's incomplete gamma function.

        Raises
        ------
        ValueError
            This fit fixed R, or `R` is not positive and finite.

        Examples
        --------
        >>> import numpy as np
        >>> import kolvar
        >>> x = np.random.default_rng(2).laplace(size=2000)
        >>> statistic, p = kolvar.fit(x).lr_test(R=2)
        >>> bool(p < 1e-6)
        True
        """
        return _lr_test(self, R)

    def __repr__(self):
        level = f"{100 * (1 - self.alpha):.6g} %"
        rows = [f"FitResult(status={self.status!r}, n={self.n:.10g}, nll={self.nll:.10g})"]
        for k, name in enumerate(("R", "beta")):
            lo, hi = self.ci[:, k]
            rows.append(f"  {name:<5} = {getattr(self, name):<12.6g} {level} interval "
                        f"[{lo:.6g}, {hi:.6g}]")
        if self.k == 3 or self.loc != 0:
            lo, hi = self.loc_ci
            rows.append(f"  loc   = {self.loc:<12.6g} {level} interval [{lo:.6g}, {hi:.6g}]")
        rows.append(f"  scale = {self.scale:.6g}")
        return "\n".join(rows)


def _frozen(a):
    a.setflags(write=False)
    return a


def _unpickled(self, state):
    """__setstate__ of the read-only results: the fields as pickled, their arrays
    read-only again (pickle keeps an array's numbers, not its flags)."""
    for value in state.values():
        if isinstance(value, np.ndarray):
            _frozen(value)
    self.__dict__.update(state)


def fit(x, weights=None, *, censored=None, resolution=None, alpha=0.05, loc=0.0, R=None,
        beta=None, axis=None, threads=None, errors="raise"):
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
    loc : float or 'fit', optional
        The location mu of the density ``p(x - mu)``: 0 (default), a finite
        number, or ``'fit'`` to estimate it by maximum likelihood jointly with
        R and beta (with its interval, `loc_ci`).  A location shifts every
        observation: cells by it, and a censored value then lies at or beyond
        ``x[i]`` away from mu.
    R, beta : float, optional
        A positive finite number fixes that parameter; the other (and the
        location, with ``loc='fit'``) is estimated.  None (default): free.
        With R fixed and exact values, ``beta = n / (R * sum(|x|**R))``.
    axis : None, int or tuple of ints, optional
        None (default): every element of `x` in one fit.  An axis or axes: one
        fit for each slice of `x` along them, as scipy.stats reduces along an
        axis -- ``axis=0`` fits each column of a matrix, ``axis=-1`` each row,
        ``axis=(0, 1)`` each channel of an image of shape (h, w, c).  `weights`
        and `censored` are sliced with `x` (they must have its shape).
    threads : int, optional
        The threads of the call (default the environment variable
        KOLVAR_THREADS, else every core): with `axis` the fits run on them side
        by side; without, the passes of one large fit (the same bits for every
        count).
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
        number; `loc`, `R` or `beta` with `axis`
        (the fits of slices are zero-centred with both parameters free).
    ValueError
        `x` is empty, has more than 2147483647 elements or holds NaN or inf;
        `censored` or `weights` does not have the shape of `x`; a censoring
        mark is not 0 or 1; a weight is negative or not finite, or every weight
        is 0; `resolution` is not positive and finite; `alpha` is not between 0
        and 1; or there is nothing to fit: every sample of positive weight 0 or
        in the cell of 0 at this resolution, or every observation censored.
        `loc` is not finite (or a string other than 'fit'), or a fixed `R` or
        `beta` is not positive and finite.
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
    OffCentreWarning
        Exact values whose location is far from the one fitted (0 by default):
        their mean lies more than 3.48 standard errors from it and the
        likelihood-ratio test of that location against a fitted one rejects it
        at the level 0.0005 (so that at most 0.001 of centred samples warn;
        measured: at most 0.00075 for n from 50 to 1000); the remedy is ``loc='fit'``.  The screen costs one
        pass of additions; the test, a located fit, runs only when it passes.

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

    The location, where fitted, is the maximum of the likelihood jointly with
    R and beta: for exact values by coordinate descent between mu (for fixed
    R the mu that minimizes ``sum(|x - mu|**R)``, at a sample when R <= 1,
    where the likelihood has corners there) and (R, beta); for cells and
    censored values on the profile likelihood in mu.  Its variance is the
    inverse of the information in mu: observed for R > 1, expected
    (``n R**2 beta**(2/R) Gamma(2 - 1/R) / Gamma(1/R)``) for exact values with
    R <= 1, where the likelihood has no curvature in mu.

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

    Speech-like Laplace samples about 300 (an offset of the recording): the
    zero-centred fit warns, the located one finds the offset.

    >>> s = 300 + rng.laplace(0.0, 40.0, 5_000)
    >>> res = kolvar.fit(s, loc='fit')
    >>> bool(abs(res.loc - 300) < 4 * res.loc_var**0.5), round(res.R, 1)
    (True, 1.0)
    >>> res.k, bool(res.lr_test(R=2)[1] < 1e-6)
    (3, True)
    """
    if axis is not None:
        if not (_is_zero(loc) and R is None and beta is None):
            raise _refuser("fit")(TypeError, "loc, R and beta are taken without axis only")
        from ._batch import fit_axis

        return fit_axis(x, weights, censored, resolution, alpha, axis, threads, errors)
    from ._batch import _threads

    threads = _threads(threads, _refuser("fit"))
    args, given, a, options = _fit_arguments("fit", x, weights, censored, resolution, alpha,
                                             loc, R, beta)
    try:
        answer = _core.fit_with(*args, a, *options, threads)
    except MemoryError as e:
        raise MemoryError("kolvar.fit: not enough memory for the working arrays.") from e
    return _result("fit", answer, a, given, _fitted(args), options)


def _result(function, answer, alpha, given, observations, options=(0.0, None, None)):
    """The FitResult of _core's answer to a fit at level alpha with the options (loc,
    R, beta) as _core takes them (its refusal raised with the arguments given, its
    warnings issued on the caller's caller), keeping the observations (x, weights,
    marks, resolution) for cells and plot."""
    (refusal, R, beta, value, cov, ci, count, status, warning, location, loc_var, loc_ci, k,
     location_warning, off_grid) = answer
    if refusal is not None:
        raise _refusal(function, refusal, given)
    for w in (warning, location_warning, off_grid):  # the status's, the location's, the grid's
        if w is not None:
            mnemonic, text = w
            warnings.warn(f"kolvar.{function}: {text}{_REMEDIES.get(mnemonic, '')}.",
                          _WARNINGS.get(mnemonic, UserWarning), stacklevel=3)
    return FitResult(R=R, beta=beta, scale=_scale(R, beta), ci=_frozen(ci), cov=_frozen(cov),
                     nll=value, n=count, status=status, alpha=alpha, loc=location, loc_var=loc_var,
                     loc_ci=loc_ci, k=k, _observations=observations, _options=options)


def _is_zero(loc):
    return isinstance(loc, (int, float)) and not isinstance(loc, bool) and loc == 0


def _fit_arguments(function, x, weights, censored, resolution, alpha, loc, R, beta):
    """The observations of a fit as _observations gives them, alpha as a float and
    the options (loc, R, beta) as _core takes them: loc None for 'fit', R and beta
    None where free."""
    refuse = _refuser(function)
    try:
        args, given = _observations(function, x, weights, censored, resolution)
    except MemoryError as e:
        raise MemoryError(f"kolvar.{function}: not enough memory for the working arrays.") from e
    a = _checks.alpha(alpha, refuse)
    given["alpha"] = a

    def number(value, name, what):
        if value is None:
            return None
        v = _checks.real_scalar(value, lambda kind, d: refuse(kind, f"{name} must be {what}, not {d}"))
        given[name] = v
        return v

    if isinstance(loc, str):
        if loc != "fit":
            raise refuse(ValueError, f"loc must be a number or 'fit', not {loc!r}")
        location = None
    else:
        location = number(loc, "loc", "a number or 'fit'")
    options = (location, number(R, "R", "a number or None"), number(beta, "beta", "a number or None"))
    return args, given, a, options


def _lr_test(res, R0):
    """(statistic, p) of the test of R = R0 on the observations and options of res."""
    refuse = _refuser("FitResult.lr_test")
    r0 = _checks.real_scalar(R0, lambda kind, d: refuse(kind, f"R must be a number, not {d}"))
    x, freq, marks, delta = res._observations
    shape = (x.size,)
    args = [x, shape, freq, shape if freq is not None else (), marks,
            shape if marks is not None else (), None if delta == 0 else delta]
    try:
        refusal, statistic, p, _, _ = _core.test_R(*args, res.alpha, *res._options, r0)
    except MemoryError as e:
        raise MemoryError("kolvar.FitResult.lr_test: not enough memory for the working arrays.") from e
    if refusal is not None:
        _, name, text, _ = refusal
        raise refuse(ValueError, f"{text} ({name} = {r0!r})" if name == "R" else text)
    return statistic, p


def nll(params, x, weights=None, *, censored=None, resolution=None, loc=0.0):
    """Negative log-likelihood of the exponential-power density, and the covariance
    of the estimates, at given parameters.

    Parameters
    ----------
    params : array_like
        ``(R, beta)``: two real numbers.
    x, weights, censored, resolution
        The observations, as for `fit` (here `x` may be empty, nll 0, or hold
        inf or NaN, which the likelihood answers in IEEE values).
    loc : float, optional
        The location mu: the likelihood of the observations shifted by it
        (default 0).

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
        rule = "loc must be a number, not"
        mu = _checks.real_scalar(loc, lambda kind, d: refuse(kind, f"{rule} {d}"))
        given["loc"] = mu
        refusal, value, cov = _core.likelihood_at(*args, R, beta, mu)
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
