"""FitResult.plot: the fitted density against the data, and a Q-Q plot of the data
against the fitted distribution (matplotlib, imported on the first call)."""

import numpy as np

# Histogram bins: numpy's 'auto' rule, at most this many (heavy tails would ask for
# millions of bins across the range of the samples).
_MAX_BINS = 100
# Points of the fitted density's curve, and the most points a Q-Q plot draws (the
# quantiles of evenly spaced ranks, the extremes among them).
_CURVE_POINTS = 801
_QQ_POINTS = 2000


def _matplotlib():
    try:
        import matplotlib  # noqa: F401
    except ImportError as e:
        raise ImportError("kolvar's FitResult.plot needs matplotlib (Debian python3-matplotlib, "
                          f"or the extra kolvar[plot]): {e}") from e


def _groups(res):
    """(values, weights, censored) of the observations of positive weight, sorted by
    value, equal values of the same kind merged and their weights summed."""
    x, freq, marks, _ = res._observations
    w = np.ones(x.size) if freq is None else freq
    m = np.zeros(x.size) if marks is None else marks
    keep = w > 0
    x, w, m = x[keep], w[keep], m[keep]
    order = np.lexsort((m, x))
    x, w, m = x[order], w[order], m[order]
    start = np.flatnonzero(np.r_[True, (np.diff(x) != 0) | (np.diff(m) != 0)])
    return x[start], np.add.reduceat(w, start), m[start] != 0


def _interval_label(res):
    level = f"{100 * (1 - res.alpha):.6g} %"
    (r_lo, b_lo), (r_hi, b_hi) = res.ci
    return (f"fit: R = {res.R:.4g}  [{r_lo:.4g}, {r_hi:.4g}]\n"
            f"β = {res.beta:.4g}  [{b_lo:.4g}, {b_hi:.4g}]\n"
            f"({level} intervals)")


def _density_panel(ax, res, values, weights, censored, total, bins):
    """The histogram of the exact values on a log density axis, with the fitted
    density; each bin's density is its weight over total weight and width, so that
    censored observations (not drawn) keep their share."""
    v, w = values[~censored], weights[~censored]
    edges = np.histogram_bin_edges(v, "auto" if bins is None else bins)
    if bins is None and edges.size - 1 > _MAX_BINS:
        edges = np.linspace(edges[0], edges[-1], _MAX_BINS + 1)
    counts, _ = np.histogram(v, edges, weights=w)
    density = counts / (total * np.diff(edges))
    foot = 0.5 * density[density > 0].min()
    label = "data: histogram"
    if censored.any():
        label += f" ({weights[censored].sum():.10g} censored, not drawn)"
    # one staircase: empty bins at the foot of the log axis
    ax.stairs(np.maximum(density, foot), edges, baseline=None, label=label, color="0.35")
    t = np.union1d(np.linspace(edges[0], edges[-1], _CURVE_POINTS),
                   [0.0] if edges[0] < 0 < edges[-1] else [])
    ax.plot(t, res.dist.pdf(t), color="C3", lw=1.6, label=_interval_label(res))
    ax.set_yscale("log")
    ax.set_ylim(bottom=foot)
    ax.set_xlabel("x")
    ax.set_ylabel("density")
    ax.set_title("Histogram and fitted density")


def _cell_panel(ax, res, values, weights, censored, total):
    """Each cell's share of the observations against its fitted probability
    F(x + delta/2) - F(x - delta/2), on a log axis."""
    c, counts, p = res.cells
    ax.plot(c, counts / total, "o", ms=3.5, color="0.35", label="data: share of the cell")
    ax.plot(c, p, "-", color="C3", lw=1.4, label=_interval_label(res))
    ax.set_yscale("log")
    ax.set_xlabel(f"cell centre x (cells [x - δ/2, x + δ/2], δ = {res._observations[3]:.4g})")
    ax.set_ylabel("probability of the cell")
    title = "Cells: observed share and fitted probability"
    if censored.any():
        title += f"\n({weights[censored].sum():.10g} censored, not drawn)"
    ax.set_title(title)


def _qq_panel(ax, res, values, weights, censored, total):
    """Sorted data against the fitted quantiles at the plotting positions
    (cumulative weight before the value + half its own) / total: (i - 1/2)/n for
    unit weights, the middle of a cell's share for a cell.  Censored values take
    their place in the order but are not drawn."""
    position = (np.cumsum(weights) - weights / 2) / total
    v, p = values[~censored], position[~censored]
    if v.size > _QQ_POINTS:
        pick = np.unique(np.linspace(0, v.size - 1, _QQ_POINTS).round().astype(np.intp))
        v, p = v[pick], p[pick]
    q = res.dist.ppf(p)
    ends = [min(q.min(), v.min()), max(q.max(), v.max())]
    ax.plot(ends, ends, color="C3", lw=1.2, label="y = x")
    ax.plot(q, v, ".", ms=4, color="0.25", label="data")
    ax.set_xlabel("fitted quantile (kolvar.ggd(R, β).ppf)")
    ax.set_ylabel("cell centre" if res.cells is not None else "data, sorted")
    ax.set_title("Q-Q plot against the fit")
    ax.legend(loc="upper left")


def plot(self, ax=None, *, fig=None, bins=None):
    """Draws the fit beside its data: a histogram on a log density axis with the
    fitted density, and a Q-Q plot of the data against the fitted distribution.

    For exact values the left panel is the histogram of the observations (each
    bin's weight over the total weight and the bin's width) as one staircase,
    empty bins at the foot of the log axis, with the fitted density
    ``res.dist.pdf``.  For a fit with ``resolution=delta`` it is each cell's
    share of the observations against its fitted probability
    ``res.dist.prob(x - delta/2, x + delta/2)`` (``res.cells``).  The legend
    gives R and beta with their intervals.  The right panel plots the sorted
    values (cell centres) against ``res.dist.ppf`` at the plotting positions
    ``(i - 1/2)/n`` (with weights: the weight before a value plus half its own,
    over the total); the line ``y = x`` is a perfect fit.  Censored
    observations keep their share and their place in the order, but are not
    drawn.

    Parameters
    ----------
    ax : sequence of two matplotlib.axes.Axes, optional
        The axes to draw into, left panel first, e.g. ``plt.subplots(1, 2)[1]``
        or a row of a larger grid; their y scales are set.  The figure's
        title is left alone.
    fig : matplotlib.figure.Figure, optional
        A figure to which the two panels are added side by side (without
        `ax`), its title set to the fit's summary.  Default (neither given): a
        new pyplot figure of 11 by 4.5 inches, shown by ``plt.show()``.
    bins : int, sequence of scalars or str, optional
        The histogram's bins, as ``numpy.histogram`` takes them.  Default:
        numpy's ``'auto'`` rule, at most 100 bins across the data's range.
        Not used for a fit with a resolution, whose cells are the bins.

    Returns
    -------
    matplotlib.figure.Figure
        The figure that holds the panels.

    Raises
    ------
    ImportError
        matplotlib is not installed (Debian python3-matplotlib).
    TypeError
        Both `ax` and `fig` given.
    ValueError
        `ax` is not two axes.

    Notes
    -----
    The result holds the arrays that the fit read, not a copy (as
    scipy.stats.fit's result does): values changed in place after the fit are
    plotted as they are then.  A headless process draws with matplotlib's Agg
    backend (``matplotlib.use("Agg")``, or ``MPLBACKEND=Agg``).

    Examples
    --------
    >>> import matplotlib
    >>> matplotlib.use("Agg")
    >>> import numpy as np
    >>> import kolvar
    >>> x = np.random.default_rng(1).laplace(size=5000)
    >>> fig = kolvar.fit(x).plot()
    >>> len(fig.axes)
    2
    >>> fig.savefig("fit.png")                                   # doctest: +SKIP
    """
    if self._observations is None:
        raise ValueError("kolvar: a result of a batch (BatchFitResult.results) keeps no data to "
                         "draw; fit the data set alone, kolvar.fit(x), to plot it")
    _matplotlib()
    if ax is not None and fig is not None:
        raise TypeError("FitResult.plot: give ax or fig, not both")
    if ax is not None:
        axes = list(np.ravel(np.asarray(ax, dtype=object)))
        if len(axes) != 2:
            raise ValueError(f"FitResult.plot: ax must be two Axes, not {len(axes)}")
        fig = axes[0].figure
    else:
        if fig is None:
            import matplotlib.pyplot as plt

            fig = plt.figure(figsize=(11, 4.5), layout="constrained")
        axes = fig.subplots(1, 2)
        fig.suptitle(f"kolvar.fit: n = {self.n:.10g}, status '{self.status}', "
                     f"-log L = {self.nll:.8g}")
    values, weights, censored = _groups(self)
    total = weights.sum()
    if self.cells is None:
        _density_panel(axes[0], self, values, weights, censored, total, bins)
    else:
        _cell_panel(axes[0], self, values, weights, censored, total)
    axes[0].legend(loc="lower center", fontsize="small")
    _qq_panel(axes[1], self, values, weights, censored, total)
    return fig
