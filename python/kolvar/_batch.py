"""Many fits in one call: fit(x, axis=...) fits each slice of an array, fit_many a
sequence of arrays; both on several threads (the core's batch, model/batch.hpp)
with the GIL released, each result bit for bit that of fit on the slice alone."""

import math
import warnings

import numpy as np

from . import _checks, _core
from ._fit import FitResult, _WARNINGS, _frozen, _observations, _refuser, _scale, _unpickled

# How a fit ended, by the core's codes, and the status of a set refused with
# errors="nan".
_STATUS = np.array(_core.status_names + ("refused",))
_REFUSED = len(_core.status_names)


class BatchFitResult:
    """The fits of many data sets, as ``fit(x, axis=...)`` and `fit_many` return
    them: each attribute of `FitResult` as an array over the data sets.

    Attributes
    ----------
    shape : tuple
        The shape of the data sets: that of `x` without the fitted axes, or
        ``(len(arrays),)`` for `fit_many`.
    R, beta, scale, nll, n : ndarray of that shape
        As in `FitResult`, one per data set.
    ci, cov : ndarray of shape ``shape + (2, 2)``
        ``ci[..., :, 0]`` the lower and upper bounds of R, ``ci[..., :, 1]`` of
        beta; `cov` the covariance of (R, beta).
    status : ndarray of str
        ``'interior'``, ``'cap'``, ``'zeros'``, or ``'refused'`` for a data set
        refused with ``errors="nan"`` (its numbers NaN, its `n` 0).
    alpha : float
        The level of `ci`.
    loglik, aic, bic : ndarray
        As in `FitResult`.
    results : list of FitResult
        One per data set, in row order (None for a refused one).
    """

    _fields = ("shape", "R", "beta", "scale", "ci", "cov", "nll", "n", "status", "alpha")

    def __init__(self, **fields):
        self.__dict__.update(fields)

    def __setattr__(self, name, value):
        raise AttributeError(f"BatchFitResult is read-only: cannot set {name}")

    def __setstate__(self, state):
        _unpickled(self, state)

    def __len__(self):
        return int(np.prod(self.shape, dtype=np.int64))

    def __getitem__(self, index):
        """The FitResult of the data set at index (an int or a tuple of the shape's
        rank), None where it was refused."""
        i = np.ravel_multi_index(index if isinstance(index, tuple) else (index,), self.shape)
        return self.results[int(i)]

    @property
    def loglik(self):
        return -self.nll

    @property
    def aic(self):
        return 2 * 2 + 2 * self.nll

    @property
    def bic(self):
        with np.errstate(divide="ignore"):
            return 2 * np.log(self.n) + 2 * self.nll

    @property
    def results(self):
        flat = [a.reshape((-1,) + a.shape[len(self.shape):])
                for a in (self.R, self.beta, self.scale, self.ci, self.cov, self.nll, self.n,
                          self.status)]
        return [None if s == "refused" else
                FitResult(R=float(R), beta=float(b), scale=float(sc), ci=_frozen(ci.copy()),
                          cov=_frozen(cov.copy()), nll=float(v), n=float(n), status=str(s),
                          alpha=self.alpha, _observations=None)
                for R, b, sc, ci, cov, v, n, s in zip(*flat)]

    def __repr__(self):
        kinds = ", ".join(f"{s}: {c}" for s, c in zip(*np.unique(self.status, return_counts=True)))
        return f"BatchFitResult(shape={self.shape}, alpha={self.alpha:.6g}, {kinds or 'empty'})"


def _threads(threads, refuse):
    """The thread count of a call: None for the default (0 to the core)."""
    if threads is None:
        return 0
    if isinstance(threads, (bool, np.bool_)) or not isinstance(threads, (int, np.integer)):
        raise refuse(TypeError, f"threads must be a whole number or None, not {type(threads).__name__}")
    if threads < 1:
        raise refuse(ValueError, f"threads must be 1 or more (None: KOLVAR_THREADS, else every core), not {threads}")
    return int(threads)


def _axes(axis, ndim, refuse):
    """axis as a tuple of distinct axes in 0 .. ndim-1, numpy's way (negative from
    the end)."""
    given = axis if isinstance(axis, tuple) else (axis,)
    axes = []
    for a in given:
        if isinstance(a, (bool, np.bool_)) or not isinstance(a, (int, np.integer)):
            raise refuse(TypeError, f"axis must be None, an int or a tuple of ints, not {axis!r}")
        if not -ndim <= a < ndim:
            raise refuse(np.AxisError, f"axis {a} is out of bounds for x of {ndim} dimensions")
        axes.append(int(a) % ndim)
    if len(set(axes)) != len(axes):
        raise refuse(ValueError, f"axis {axis!r} repeats an axis")
    return tuple(axes)


def _rows(v, shape, axes):
    """The flat float64 vector v of an array of the given shape, as a C-contiguous
    matrix whose rows are its slices along axes (in their order), one row for each
    index of the other axes in row order."""
    a = np.moveaxis(v.reshape(shape), axes, range(len(shape) - len(axes), len(shape)))
    k = math.prod(shape[d] for d in axes)
    return np.ascontiguousarray(a.reshape(math.prod(a.shape[:a.ndim - len(axes)]), k))


def _results(function, reply, shape, alpha, errors, place, stacklevel):
    """The BatchFitResult of the core's reply for data sets of the given shape;
    raises the first refusal (errors="raise") in words that name its data set, and
    warns once for each kind of warning.  place(i, refusal) gives the detail of
    the refusal of set i."""
    refusals, R, beta, value, cov, ci, count, status, warned = reply
    refuse = _refuser(function)
    if refusals:
        i, refusal = refusals[0]
        if refusal[1] in ("resolution", "alpha"):  # the call's, not a data set's: always raised
            raise refuse(ValueError, place(None, refusal))
        if errors == "raise":
            raise refuse(ValueError, f"data set {_set_name(i, shape)}: {place(i, refusal)}")
    status = status.astype(np.intp)
    for i, _ in refusals:
        status[i] = _REFUSED
    by_kind = {}
    for i, mnemonic, text in warned:
        by_kind.setdefault(mnemonic, []).append((i, text))
    for mnemonic, sets in by_kind.items():
        i, text = sets[0]
        more = f" (and {len(sets) - 1} more data sets)" if len(sets) > 1 else ""
        warnings.warn(f"kolvar.{function}: data set {_set_name(i, shape)}{more}: {text}.",
                      _WARNINGS.get(mnemonic, UserWarning), stacklevel=stacklevel)
    # Python's pow, as FitResult.scale has it: numpy's vector power may differ in the last bit
    scale = np.array([_scale(r, b) if r == r else math.nan for r, b in zip(R, beta)])
    fields = dict(R=R, beta=beta, scale=scale, nll=value, n=count, status=_STATUS[status])
    fields = {k: _frozen(v.reshape(shape)) for k, v in fields.items()}
    fields.update(ci=_frozen(ci.reshape(shape + (2, 2))), cov=_frozen(cov.reshape(shape + (2, 2))))
    return BatchFitResult(shape=shape, alpha=alpha, **fields)


def _element_at(i, index, other, axes, shape):
    """The index in an array of the given shape of element index of slice i along
    axes, the slices in row order over the other axes' extents."""
    at = [0] * len(shape)
    for d, k in zip([d for d in range(len(shape)) if d not in axes],
                    np.unravel_index(i, other) if other else ()):
        at[d] = int(k)
    for d, k in zip(axes, np.unravel_index(index, tuple(shape[d] for d in axes))):
        at[d] = int(k)
    return tuple(at)


def _set_name(i, shape):
    return str(i) if len(shape) == 1 else str(tuple(int(k) for k in np.unravel_index(i, shape)))


def _errors(errors, refuse):
    if errors not in ("raise", "nan"):
        raise refuse(ValueError, f"errors must be 'raise' or 'nan', not {errors!r}")
    return errors


def _memory(function, call):
    try:
        return call()
    except MemoryError as e:
        raise MemoryError(f"kolvar.{function}: not enough memory for the working arrays.") from e


def fit_axis(x, weights, censored, resolution, alpha, axis, threads, errors):
    """fit(x, ..., axis=axis): see fit."""
    refuse = _refuser("fit")
    args, given = _observations("fit", x, weights, censored, resolution)
    xv, xshape, fv, fshape, cv, cshape, delta = args
    axes = _axes(axis, len(xshape), refuse)
    a = given["alpha"] = _checks.alpha(alpha, refuse)
    n, errors = _threads(threads, refuse), _errors(errors, refuse)
    other = tuple(e for d, e in enumerate(xshape) if d not in axes)

    def laid_out(v, shape):
        return None if v is None else _rows(v, shape, axes) if shape == xshape else v

    def place(i, refusal):
        # the offending element by its index in the arrays as given
        _, name, text, index = refusal
        if i is None:
            return f"{text} ({name} = {given[name]!r})"
        if index is None:
            if name in ("weights", "censored") and given[name].shape != xshape:
                return f"{text} ({name} of shape {given[name].shape}, x of shape {xshape})"
            return text
        at = _element_at(i, index, other, axes, xshape)
        value = given[name][at]
        return f"{text} ({name}[{', '.join(map(str, at))}] = {float(value)!r})"

    reply = _memory("fit", lambda: _core.fit_rows(
        _rows(xv, xshape, axes), xshape, laid_out(fv, fshape), fshape, laid_out(cv, cshape),
        cshape, delta, a, n))
    # warnings at fit's caller: _results, fit_axis, fit
    return _results("fit", reply, other, a, errors, place, 4)


class Unconverted(Exception):
    """Data set index of a list did not convert: error, the exception of its
    arguments, which named(i) gives with the set named as data set i."""

    def __init__(self, index, error):
        super().__init__(index, error)
        self.index, self.error = index, error

    def named(self, i):
        head, _, rest = str(self.error).partition(": ")
        return type(self.error)(f"{head}: data set {i}: {rest}")


def fit_list(function, sets, ws, cs, resolution, a, n):
    """The core's reply for the data sets sets with the weights ws and marks cs
    (one entry each, None where absent), on n threads, and place(i, refusal), the
    detail of the refusal of set i (None: of the call).  Raises Unconverted for the
    first set whose arguments do not convert."""
    converted, kept = [], []
    for i, (x, w, c) in enumerate(zip(sets, ws, cs)):
        try:
            args, given = _observations(function, x, w, c, resolution)
        except (TypeError, ValueError) as e:
            raise Unconverted(i, e) from e
        converted.append(tuple(args[:6]))
        kept.append(given)
    delta = kept[0]["resolution"] if kept else None

    def place(i, refusal):
        _, name, text, index = refusal
        given = kept[i] if i is not None else {"alpha": a, "resolution": delta}
        if i is None:
            return f"{text} ({name} = {given[name]!r})"
        if index is not None:
            arr = given[name]
            return f"{text} ({_checks.element(index, name, arr.reshape(-1), arr.shape)})"
        if name in ("weights", "censored") and given[name].shape != given["x"].shape:
            return f"{text} ({name} of shape {given[name].shape}, x of shape {given['x'].shape})"
        return text

    return _memory(function, lambda: _core.fit_list(converted, delta, a, n)), place


def fit_many(arrays, weights=None, *, censored=None, resolution=None, alpha=0.05, threads=None,
             errors="raise"):
    """Maximum-likelihood fits of the exponential-power density to each of a
    sequence of data sets, on several threads.

    Parameters
    ----------
    arrays : sequence of array_like
        The data sets, each as `x` of `fit` (any shape, every element fitted).
    weights, censored : sequence of array_like or None, optional
        One per data set (an entry None: none for that set), each as for `fit`.
    resolution, alpha
        As for `fit`, for every data set.
    threads : int, optional
        The threads to fit on: default the environment variable KOLVAR_THREADS,
        else every core.
    errors : {'raise', 'nan'}, optional
        'raise' (default): a refused data set raises ValueError naming it (its
        index) and the offending element; 'nan': its numbers are NaN and its
        status ``'refused'``.

    Returns
    -------
    BatchFitResult
        Of shape ``(len(arrays),)``: ``res.R[i]`` is ``fit(arrays[i]).R`` bit for
        bit, and so on; ``res.results`` the list of FitResult.

    Warns
    -----
    ZerosWarning, CapWarning
        Once for each kind, naming the first data set and how many more.

    Examples
    --------
    >>> import numpy as np, kolvar
    >>> rng = np.random.default_rng(2)
    >>> sets = [rng.laplace(size=500), rng.normal(size=800)]
    >>> res = kolvar.fit_many(sets)
    >>> res.shape, bool(res.R[0] == kolvar.fit(sets[0]).R)
    ((2,), True)
    """
    refuse = _refuser("fit_many")
    a = _checks.alpha(alpha, refuse)
    n, errors = _threads(threads, refuse), _errors(errors, refuse)
    if isinstance(arrays, np.ndarray) or not hasattr(arrays, "__len__"):
        raise refuse(TypeError, "arrays must be a sequence (list or tuple) of arrays; "
                                "for the slices of one array use fit(x, axis=...)")
    sets = list(arrays)

    def per_set(values, name):
        if values is None:
            return [None] * len(sets)
        values = list(values)
        if len(values) != len(sets):
            raise refuse(ValueError, f"{len(values)} {name} for {len(sets)} data sets")
        return values

    ws, cs = per_set(weights, "weights"), per_set(censored, "censored")
    try:
        reply, place = fit_list("fit_many", sets, ws, cs, resolution, a, n)
    except Unconverted as u:
        raise u.named(u.index) from u.error
    return _results("fit_many", reply, (len(sets),), a, errors, place, 3)


def plain_axis(function, say, x, g, tol, axis, threads):
    """kolvar(x, tol, axis=axis) (g None) or wkolvar(x, g, tol, axis=axis): the
    plain fit of each slice of x along axis, weighted by the same slice of g, which
    has x's shape.  (R, beta) as arrays of the shape of x without the axes."""
    refuse = _refuser(function)
    xa = _checks.array(x, "x", say.refuse("x", " ({})"))
    axes = _axes(axis, xa.ndim, refuse)
    n = _threads(threads, refuse)
    other = tuple(e for d, e in enumerate(xa.shape) if d not in axes)
    k = math.prod(xa.shape[d] for d in axes)
    if k < 1:
        raise ValueError(say["x"][:-1] + f" (slices of x along axis {axis!r} are empty).")
    if k > _core.max_samples:
        raise ValueError(say["too_long"][:-1] + f" in a slice along axis {axis!r}.")
    t = _checks.real_scalar(tol, say.refuse("tolerance", ", not {}"))
    rows = _rows(_checks.float64(xa), xa.shape, axes)
    weights = None
    if g is not None:
        ga = _checks.array(g, "g", say.refuse("g", " ({})"))
        if ga.shape != xa.shape:
            raise ValueError(say["g"][:-1] + f" of the shape of x: g of shape {ga.shape}, "
                             f"x of shape {xa.shape}.")
        weights = _rows(_checks.float64(ga), ga.shape, axes)
        for i, row in enumerate(weights):
            refusal = _core.weights_refusal(row)
            if refusal is not None:
                _, _, text, index = refusal
                where = ""
                if index is not None:
                    at = ", ".join(map(str, _element_at(i, index, other, axes, xa.shape)))
                    where = f" (g[{at}] = {float(row[index])!r})"
                raise refuse(ValueError, f"data set {_set_name(i, other)}: {text}{where}")
    R, beta = _memory(function, lambda: _core.plain_rows(rows, weights, t, n))
    return _frozen(R.reshape(other)), _frozen(beta.reshape(other))
