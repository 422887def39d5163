"""kolvar.dask: the fits of kolvar on Dask collections, for data spread over the
workers of a cluster or larger than one machine's memory (needs Dask: Debian
python3-dask and python3-distributed, or the extra kolvar[dask]).

Functions
---------
fit(array, weights, ...)     one fit of every element of a chunked dask.array: each
                             chunk reduced on its worker to its distinct observations
                             with their summed weights, those merged in a tree, one
                             kolvar.fit of the merged ones on the client
fit_many(collection, ...)    kolvar.fit of each array of a dask.bag or of a list of
                             futures or delayed arrays, on the workers: a
                             BatchFitResult as kolvar.fit_many gives it

Both run on Dask's current scheduler: the distributed.Client made last, where there
is one (docs/dask.md: a cluster of machines), else Dask's threads.  The workers
import kolvar themselves: it must be installed where they run.
"""

import warnings

import numpy as np

try:
    import dask
except ImportError as e:
    raise ImportError(f"kolvar.dask needs Dask (Debian python3-dask and python3-distributed, "
                      f"or the extra kolvar[dask]): {e}") from e

from . import _batch, _checks, _core, _fit

# Tallies merged in one task of the tree reduction: k chunks take ceil(log8 k) rounds.
_SPLIT_EVERY = 8


def _refuser(function):
    return _fit._refuser(f"dask.{function}")


def _rounded(x, bits):
    """x rounded to the nearest value of bits significant bits (ties to even): a
    relative change of at most 2^-bits.  0 and the values that already have so few
    bits stay as they are; so do those that would round past the largest double and
    NaN and Inf (which the fit refuses).  Never 0 for a value that is not: the
    smallest subnormal's mantissa rounds to itself."""
    m, e = np.frexp(x)
    r = np.ldexp(np.round(np.ldexp(m, bits)), e - bits)
    return np.where(np.isinf(r) & np.isfinite(x), x, r)


def _chunk(x, weights, marks, bits):
    """The tally of one chunk: its elements as float64 vectors, with bits (exact
    values) each value rounded to bits significant bits and the weighted offset
    weight * (value - rounded) kept beside it; then _tally."""
    x = np.asarray(x, dtype=np.float64).reshape(-1)
    w = None if weights is None else np.asarray(weights, dtype=np.float64).reshape(-1)
    c = None if marks is None else np.asarray(marks, dtype=np.float64).reshape(-1)
    offsets = None
    if bits is not None:
        r = _rounded(x, bits)
        offsets = x - r  # exact: x and r have one sign and lie within a factor of 2
        if w is not None:
            offsets = offsets * w
        x = r
    return _tally([(x, w, c, offsets)])


def _tally(parts):
    """The distinct (value, mark) pairs of the observations of parts with their summed
    weights, as one part.  A part is (x, weights, marks, offsets): float64 vectors of
    one length, weights None for every one 1, marks None for none censored, offsets
    None (values as they are) or the weighted offsets of each value from x, which are
    summed with the weights.  The pairs come sorted by value (those of refused
    weights after them), their summed weights always given, marks None where no
    part has any.  A weight that is
    negative, NaN or infinite is not summed: its observation stays as it is, for
    the fit to refuse (the sum of -1 and 2 would hide it); a weight 0 is summed, so
    that observations all of weight 0 stay so.

    The one place that reduces observations: each chunk's tally and each merge of
    tallies (dask's combine and aggregate alike) is this call."""
    x = np.concatenate([p[0] for p in parts])
    w = np.concatenate([np.ones(p[0].size) if p[1] is None else p[1] for p in parts])
    c = None
    if any(p[2] is not None for p in parts):
        c = np.concatenate([np.zeros(p[0].size) if p[2] is None else p[2] for p in parts])
    d = None if parts[0][3] is None else np.concatenate([p[3] for p in parts])
    valid = (w >= 0) & (w < np.inf)
    if valid.all() and x.size:
        order = np.argsort(x, kind="stable") if c is None else np.lexsort((c, x))
        xs = x[order]
        new = np.empty(x.size, bool)
        new[0] = True
        new[1:] = xs[1:] != xs[:-1]  # NaN unequal to itself: each its own entry
        if c is not None:
            cs = c[order]
            new[1:] |= cs[1:] != cs[:-1]
        starts = np.flatnonzero(new)
        return (xs[starts], np.add.reduceat(w[order], starts),
                None if c is None else cs[starts],
                None if d is None else np.add.reduceat(d[order], starts))
    if x.size == 0:
        return x, w, c, d
    summed = _tally([(x[valid], w[valid], None if c is None else c[valid],
                      None if d is None else d[valid])])
    kept = (x[~valid], w[~valid], None if c is None else c[~valid],
            None if d is None else d[~valid])
    return tuple(None if s is None and k is None else
                 np.concatenate([np.zeros(k.size) if s is None else s, k])
                 for s, k in zip(summed, kept))


def _reduced(tallies):
    """The delayed tally of the delayed tallies: a tree of _tally calls, split_every
    of them merged in each."""
    merge = dask.delayed(_tally, pure=True)
    while len(tallies) > 1:
        tallies = [merge(tallies[i:i + _SPLIT_EVERY])
                   for i in range(0, len(tallies), _SPLIT_EVERY)]
    return tallies[0]


def _call_arguments(function, resolution, alpha):
    """alpha as a float, once the core has taken the call's resolution and alpha (on
    one observation, before any work reaches the workers); raises its refusal."""
    args, given = _fit._observations(f"dask.{function}", 1.0, None, None, resolution)
    a = given["alpha"] = _checks.alpha(alpha, _refuser(function))
    refusal = _core.fit(*args, a)[0]
    if refusal is not None and refusal[1] in ("resolution", "alpha"):
        raise _fit._refusal(f"dask.{function}", refusal, given)
    return a


def _dask_array(obj, name, kinds, like=None):
    """obj as a dask.array of one of the dtype kinds (chunked as like, of its shape,
    where like is given)."""
    import dask.array as da

    refuse = _refuser("fit")
    a = obj if isinstance(obj, da.Array) else da.asarray(obj)
    if a.dtype.kind not in kinds:
        what = "booleans or 0/1 values" if "b" in kinds else "real numbers"
        raise refuse(TypeError, f"{name} must be an array of {what} (dask array of dtype {a.dtype})")
    if like is None:
        return a
    if a.shape != like.shape:
        raise refuse(ValueError, f"{name} must have the shape of x ({name} of shape {a.shape}, "
                                 f"x of shape {like.shape})")
    return a.rechunk(like.chunks)


def fit(array, weights=None, *, censored=None, resolution=None, alpha=0.05, bits=16):
    """Maximum-likelihood fit of the exponential-power density to every element of a
    chunked dask.array, as kolvar.fit fits an array in memory.

    Each chunk is reduced on its worker to its distinct observations (value and
    censoring mark) with their summed weights; the reductions are merged in a tree,
    eight at a time, and kolvar.fit runs once, on the client, on the merged ones
    with their summed weights.  The memory of that step is that of the distinct
    observations, not of the array.

    Parameters
    ----------
    array : dask.array.Array or array_like
        The observations, of any shape and real dtype, every element fitted.
    weights : dask.array.Array or array_like, optional
        The weight of each observation, of the shape of `array` (rechunked to its
        chunks); default every one 1.
    censored : dask.array.Array or array_like, optional
        Booleans or 0/1 values of the shape of `array`, as for kolvar.fit.
    resolution : float, optional
        The step of the grid of rounded data, as for kolvar.fit; None for exact
        values (see `bits`).
    alpha : float, optional
        The level of the confidence intervals (default 0.05).
    bits : int, optional
        Exact values only (no `resolution`): the significant bits, 1 to 53, to which
        values are gathered (default 16).  Values that agree to `bits` bits fall in
        one bin; each bin is fitted as its weighted mean value with its summed
        weight.  53 keeps every double apart.

    Returns
    -------
    FitResult
        As kolvar.fit; its `cells` and `plot` draw on the merged observations.

    Raises
    ------
    TypeError, ValueError
        As kolvar.fit, in words that begin "kolvar.dask.fit:"; a refused element
        is named by its value (its place in the array is not kept), and `weights`
        or `censored` of another shape than `array` is refused before any work.
        `bits` not a whole number from 1 to 53.

    Warns
    -----
    ZerosWarning, CapWarning, FineGridWarning, HigherElsewhereWarning
        As kolvar.fit.

    Notes
    -----
    With a `resolution`, a value x stands for its cell [x - resolution/2,
    x + resolution/2] as given (values are not snapped to a grid), so its distinct
    values with summed weights are exactly what the fit in memory reduces the data
    to: ``fit(a, resolution=d)`` equals ``kolvar.fit(numpy.asarray(a),
    resolution=d)`` and ``kolvar.fit(values, weights=counts, resolution=d)`` of the
    distinct values and their counts bit for bit (R, beta, ci, cov, nll, n,
    status), for every chunking, with censoring too.  Weights that are whole
    numbers (their sums below 2^53) are summed exactly, so the same holds with
    them.  Other weights are summed in another order than the fit in memory sums
    them (chunk by chunk, then the tree), so the summed weights, and with them R
    and beta, may differ in the last bits: by up to about 1e-14 relative, measured
    (tests/python/test_dask.py checks 1e-13).

    Exact values (no `resolution`) are not reduced by repetition (continuous data
    hardly repeat), but gathered: each value is rounded to `bits` significant
    bits, its bin, and the bin fitted as the weighted mean of its values (a relative
    change of at most 2^-bits each, which cancels in the first order of every sum
    |x|^R of the likelihood) with the bin's summed weight, by kolvar.fit's weighted
    fit of exact values.  The number of bins is at most 2^bits per sign and octave
    of the data.  Values of at most `bits` significant bits (integers below 2^16
    at the default) stay exact.  Against kolvar.fit in memory, at the default 16
    bits, over R from 0.1 to 19 and 10^3 to 10^6 samples at scales 1e-5 to 1e8
    (bench/dask_fit.py exact), the relative difference of R was at most 2.9e-9
    (1e-11 typical), of beta and of the bounds at most 4.1e-7 (beta = scale^-R
    magnifies that of the scale R times), of nll 8.9e-11, the status the same; at
    12 bits 1.2e-6 for R, at 20 bits 1.1e-11 (docs/dask.md has the table).  The
    tests hold the default to 1e-8 for R and 1e-6 for the rest.  The fit of exact
    values in memory stops its root finder at a relative tolerance of 1e-12, and
    the statistical error of R is some 1/sqrt(n).

    Examples
    --------
    >>> import dask.array as da, numpy as np, kolvar, kolvar.dask
    >>> q = np.round(np.random.default_rng(1).laplace(size=10_000), 1)
    >>> a = da.from_array(q, chunks=1000)
    >>> r, m = kolvar.dask.fit(a, resolution=0.1), kolvar.fit(q, resolution=0.1)
    >>> (r.R, r.beta, r.nll) == (m.R, m.beta, m.nll)
    True
    """
    refuse = _refuser("fit")
    a = _call_arguments("fit", resolution, alpha)
    if resolution is None:
        if isinstance(bits, (bool, np.bool_)) or not isinstance(bits, (int, np.integer)) \
                or not 1 <= bits <= 53:
            raise refuse(ValueError if isinstance(bits, (int, np.integer)) else TypeError,
                         f"bits must be a whole number from 1 to 53, not {bits!r}")
    x = _dask_array(array, "x", _checks.REAL_KINDS)
    w = None if weights is None else _dask_array(weights, "weights", _checks.REAL_KINDS, x)
    c = None if censored is None else _dask_array(censored, "censored", "b" + _checks.REAL_KINDS,
                                                  x)

    def blocks(v):
        return [None] * x.npartitions if v is None else list(v.to_delayed().ravel())

    chunk = dask.delayed(_chunk, pure=True)
    step = None if resolution is not None else int(bits)
    tallies = [chunk(*block, step) for block in zip(blocks(x), blocks(w), blocks(c))]
    values, counts, marks, offsets = dask.compute(_reduced(tallies))[0]
    if offsets is not None:  # each bin at its weighted mean
        values = values + np.divide(offsets, counts, out=np.zeros(values.size), where=counts > 0)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        try:
            res = _fit.fit(values, counts, censored=marks, resolution=resolution, alpha=a)
        except ValueError:
            args, given = _fit._observations("dask.fit", values, counts, marks, resolution)
            mnemonic, name, text, index = _core.fit(*args, a)[0]
            held = "" if index is None else f" ({name} holds {float(given[name][index])!r})"
            raise refuse(ValueError, text + held) from None
    for warned in caught:
        warnings.warn(str(warned.message).replace("kolvar.fit:", "kolvar.dask.fit:", 1),
                      warned.category, stacklevel=2)
    return res


def _fits(xs, ws, cs, resolution, alpha):
    """On a worker: kolvar.fit_many's work on the data sets xs (ws, cs their weights
    and marks, None for none): ('fitted', the core's reply, the detail of each
    refusal by the set's index) or ('unconverted', the Unconverted of the first set
    whose arguments do not convert)."""
    n = len(xs)
    ws = [None] * n if ws is None else list(ws)
    cs = [None] * n if cs is None else list(cs)
    for name, v in (("weights", ws), ("censored", cs)):
        if len(v) != n:
            raise _refuser("fit_many")(ValueError, f"{len(v)} {name} for {n} data sets")
    try:
        reply, place = _batch.fit_list("dask.fit_many", xs, ws, cs, resolution, alpha, 1)
    except _batch.Unconverted as u:
        return "unconverted", u
    return "fitted", reply, {i: place(i, refusal) for i, refusal in reply[0]}


def _merged(parts):
    """The reply of the core for all data sets from the replies of consecutive
    groups of them, each set by its index in the whole, and the details of their
    refusals likewise; raises the first Unconverted, named by that index."""
    refusals, arrays, warned, texts = [], [], [], {}
    first = 0
    for part in parts:
        if part[0] == "unconverted":
            u = part[1]
            raise u.named(first + u.index) from u.error
        _, reply, details = part
        refusals += [(first + i, r) for i, r in reply[0]]
        warned += [(first + i, m, t) for i, m, t in reply[8]]
        texts.update({first + i: text for i, text in details.items()})
        arrays.append(reply[1:8])
        first += len(reply[1])
    columns = [np.concatenate(c) for c in zip(*arrays)]
    return (refusals, *columns, warned), texts, first


def fit_many(collection, weights=None, *, censored=None, resolution=None, alpha=0.05,
             errors="raise", per_task=16):
    """kolvar.fit of each data set of a Dask collection, on the workers.

    Parameters
    ----------
    collection : dask.bag.Bag, or list of arrays, futures or delayed arrays
        The data sets, each as `x` of kolvar.fit.  A bag's partitions are fitted
        one task each; a list in tasks of `per_task` entries (a future or a
        delayed array is computed where its task runs).
    weights, censored : like collection, optional
        One per data set (an entry None: none for it): a bag of as many
        partitions as a bag `collection`, each of the same length, or a list as
        long as a list `collection`.
    resolution, alpha, errors
        As for kolvar.fit_many.
    per_task : int, optional
        The data sets of a list fitted in one task (default 16).

    Returns
    -------
    BatchFitResult
        As kolvar.fit_many on the same data sets: ``res.R[i]`` is
        ``kolvar.fit(set i).R`` bit for bit, and so on.

    Raises
    ------
    TypeError, ValueError
        As kolvar.fit_many (the words begin "kolvar.dask.fit_many:"), a data set
        named by its index in the collection.

    Warns
    -----
    ZerosWarning, CapWarning, FineGridWarning, HigherElsewhereWarning
        As kolvar.fit_many: once for each kind, naming the first data set.

    Examples
    --------
    >>> import dask.bag as db, numpy as np, kolvar, kolvar.dask
    >>> sets = [np.random.default_rng(i).laplace(size=500) for i in range(8)]
    >>> res = kolvar.dask.fit_many(db.from_sequence(sets, npartitions=4))
    >>> bool((res.R == kolvar.fit_many(sets).R).all())
    True
    """
    import dask.bag as db

    refuse = _refuser("fit_many")
    a = _call_arguments("fit_many", resolution, alpha)
    errors = _batch._errors(errors, refuse)
    if isinstance(per_task, (bool, np.bool_)) or not isinstance(per_task, (int, np.integer)) \
            or per_task < 1:
        raise refuse(ValueError if isinstance(per_task, (int, np.integer)) else TypeError,
                     f"per_task must be a whole number, 1 or more, not {per_task!r}")
    fits = dask.delayed(_fits, pure=True)
    if isinstance(collection, db.Bag):
        def partitions(v, name):
            if v is None:
                return [None] * collection.npartitions
            if not isinstance(v, db.Bag) or v.npartitions != collection.npartitions:
                raise refuse(TypeError, f"{name} of a bag must be a bag of as many partitions "
                                        f"({collection.npartitions})")
            return v.to_delayed()

        groups = zip(collection.to_delayed(), partitions(weights, "weights"),
                     partitions(censored, "censored"))
    elif isinstance(collection, (list, tuple)):
        sets = list(collection)

        def per_set(v, name):
            if v is None:
                return None
            v = list(v)
            if len(v) != len(sets):
                raise refuse(ValueError, f"{len(v)} {name} for {len(sets)} data sets")
            return v

        ws, cs = per_set(weights, "weights"), per_set(censored, "censored")
        k = int(per_task)
        groups = [(sets[i:i + k], None if ws is None else ws[i:i + k],
                   None if cs is None else cs[i:i + k]) for i in range(0, len(sets), k)]
    else:
        raise refuse(TypeError, "collection must be a dask.bag.Bag or a list of arrays, "
                                f"futures or delayed arrays, not {type(collection).__name__}")
    parts = dask.compute(*[fits(xs, ws, cs, resolution, a) for xs, ws, cs in groups])
    if not parts:
        parts = [_fits([], None, None, resolution, a)]
    reply, texts, count = _merged(parts)

    def place(i, refusal):
        return texts[reply[0][0][0] if i is None else i]

    return _batch._results("dask.fit_many", reply, (count,), a, errors, place, 3)
