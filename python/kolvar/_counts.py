"""CellCounts: the distinct cells of data with a resolution, filled chunk by chunk and
merged, fitted as `fit` fits all the data at once."""

import numpy as np

from . import _core, _checks
from ._fit import _observations, _refusal, _refuser, _result


class CellCounts:
    """The observations of a fit with a resolution, kept as their distinct cells with
    summed weights: a stream of chunks, or counts from several processes merged, fitted
    in the memory of the cells, not of the samples.

    Parameters
    ----------
    resolution : float
        The step of the grid, positive and finite, as for ``fit(x, resolution=...)``.
        Exact values (no resolution) are not counted: fit them whole with `fit`.

    Methods
    -------
    add(x, weights=None, censored=None)
        Adds a chunk of observations, with the rules of `fit` (finite values, weights
        finite and >= 0, censoring marks 0 or 1 of the shape of `x`); an empty chunk,
        or one whose weights are all 0, adds nothing.  A refused chunk adds nothing.
    merge(other)
        Adds every observation of another CellCounts of the same resolution.
    fit(alpha=0.05)
        The `FitResult` that ``fit(x, weights, censored=..., resolution=...)`` gives
        for all the chunks concatenated in the order added (a merge appends the
        other's), with its warnings and refusals: `OffGridWarning` too, where values
        added lie off the grid (each chunk is checked as it is added).
    cells
        ``(x, censored, counts)``: the distinct values ``|x|``, uncensored ones
        first, each kind in increasing order, their censoring marks and summed
        weights (read only).
    resolution
        The step.

    Instances pickle (e.g. to send counts between processes) and copy.

    Raises
    ------
    ValueError
        `resolution` not positive and finite, or another's in `merge`; a chunk that
        `fit` would refuse (the message names the element of the chunk).

    Notes
    -----
    The fit is that of `fit` on the concatenated data bit for bit when the weights
    are whole numbers (or absent) with a total up to 2**53, so that every sum of them
    is exact in any order: the order of chunks and merges then does not matter.
    Other weights are summed per cell in the order of arrival, where `fit` sums them
    in the order of its sort: the last bits of a sum may differ.  The counts keep the
    magnitudes |x| (the density is symmetric), so the result's ``cells`` and ``plot``
    show magnitudes where `fit`'s show signed values.

    Examples
    --------
    >>> import numpy as np, kolvar
    >>> counts = kolvar.CellCounts(1.0)
    >>> rng = np.random.default_rng(1)
    >>> for _ in range(4):
    ...     counts.add(np.round(10 * rng.standard_normal(10**5)))
    >>> res = counts.fit()
    >>> round(res.R, 1)
    2.0
    """

    def __init__(self, resolution):
        refuse = _refuser("CellCounts")
        rule = "resolution must be a positive finite number, not"
        delta = _checks.real_scalar(resolution, lambda kind, d: refuse(kind, f"{rule} {d}"))
        refusal = _core.counts_refusal(delta)
        if refusal is not None:
            raise _refusal("CellCounts", refusal, {"resolution": delta})
        self._counts = _core.CellCounts(delta)

    @property
    def resolution(self):
        return self._counts.resolution

    def add(self, x, weights=None, censored=None):
        args, given = _observations("CellCounts.add", x, weights, censored, None)
        refusal = self._counts.add(*args[:-1])
        if refusal is not None:
            raise _refusal("CellCounts.add", refusal, given)

    def merge(self, other):
        if not isinstance(other, CellCounts):
            raise TypeError(f"kolvar.CellCounts.merge: other must be a CellCounts, not "
                            f"{type(other).__name__}.")
        refusal = self._counts.merge(other._counts)
        if refusal is not None:
            given = {"resolution": other.resolution}
            raise _refusal("CellCounts.merge", refusal, given)

    def fit(self, alpha=0.05):
        refuse = _refuser("CellCounts.fit")
        a = _checks.alpha(alpha, refuse)
        answer = self._counts.fit(a)
        x, marks, counts = self._counts.cells()
        # the counts keep no arrays of the chunks: a refusal names no element of them
        none = np.empty(0)
        given = {"x": none, "weights": none, "censored": none, "alpha": a,
                 "resolution": self.resolution}
        return _result("CellCounts.fit", answer, a, given,
                       (x, counts, marks.astype(np.float64), self.resolution))

    @property
    def cells(self):
        x, marks, counts = self._counts.cells()
        for a in (x, marks, counts):
            a.setflags(write=False)
        return x, marks, counts

    def __getstate__(self):
        return self._counts.__getstate__()

    def __setstate__(self, state):
        self._counts = _core.CellCounts.__new__(_core.CellCounts)
        self._counts.__setstate__(state)

    def __copy__(self):
        other = CellCounts.__new__(CellCounts)
        other.__setstate__(self.__getstate__())
        return other

    def __deepcopy__(self, memo):
        return self.__copy__()

    def __repr__(self):
        x, _, counts = self._counts.cells()
        return (f"CellCounts(resolution={self.resolution!r}: {x.size} distinct cells, "
                f"total weight {counts.sum():.10g})")
