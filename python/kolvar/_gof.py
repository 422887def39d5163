"""kolvar.goodness_of_fit: tests of the fitted exponential-power density, by the
parametric bootstrap on the C++ core (model/goodness.hpp)."""

import operator
from dataclasses import dataclass

import numpy as np

from . import _core
from ._batch import _threads
from ._fit import FitResult, _observations, _refusal, _refuser, fit


@dataclass(frozen=True)
class GoodnessOfFitResult:
    """The result of `goodness_of_fit`.

    Attributes
    ----------
    fit_result : FitResult
        The fit of the data, as `kolvar.fit` gives it.
    statistic : float
        The statistic of the data under `fit_result`.
    pvalue : float
        The bootstrap p-value (1 + #{T* >= T}) / (B + 1); NaN for n_resamples = 0.
    null_distribution : ndarray
        T*_1 ... T*_B, the statistic of each replicate under its own fit (+Inf where a
        replicate's fit gave no estimate).
    statistic_name : str
        'ad', 'ks', 'cvm' or 'chi2'.
    bins, df, chi2_pvalue : float
        chi2 only (NaN otherwise): the bins after merging, df = bins - 3 and the
        asymptotic p-value of the chi-square law of df (NaN for df < 1).
    """
    fit_result: FitResult
    statistic: float
    pvalue: float
    null_distribution: np.ndarray
    statistic_name: str
    bins: float
    df: float
    chi2_pvalue: float


def _seed(random_state, refuse):
    """The core's 64-bit seed: an int itself (mod 2^64), one number from a numpy
    Generator or RandomState, fresh entropy for None."""
    if random_state is None:
        random_state = np.random.default_rng()
    if isinstance(random_state, np.random.Generator):
        return int(random_state.integers(0, 2 ** 64, dtype=np.uint64))
    if isinstance(random_state, np.random.RandomState):
        return int(random_state.randint(0, 2 ** 63, dtype=np.int64))
    if isinstance(random_state, (bool, np.bool_)):
        raise refuse(TypeError, "random_state must be None, an int or a numpy Generator, not bool")
    try:
        return operator.index(random_state) % 2 ** 64
    except TypeError:
        raise refuse(TypeError, "random_state must be None, an int or a numpy Generator, not "
                     f"{type(random_state).__name__}") from None


def goodness_of_fit(x, weights=None, *, censored=None, resolution=None, statistic=None,
                    n_resamples=999, random_state=None, threads=None, alpha=0.05):
    r"""Test whether the data follow the fitted exponential-power density.

    The data are fitted as `kolvar.fit` fits them (the same keywords); the statistic of
    the data under that fit is compared with its law under the fitted density by the
    parametric bootstrap, the parameters re-estimated on each replicate, as
    `scipy.stats.goodness_of_fit` does.

    Parameters
    ----------
    x, weights, censored, resolution, alpha
        As for `kolvar.fit`; the weights are frequencies, whole numbers here (each
        replicate draws their sum of values), and censoring is clipping: every censored
        value of a side at one level.
    statistic : {'ad', 'ks', 'cvm', 'chi2'}, optional
        Anderson-Darling, Kolmogorov-Smirnov or Cramer-von Mises (exact values without
        censoring), or Pearson's chi-square (any data).  Default: 'ad' for exact values,
        'chi2' with a resolution or censored values.
    n_resamples : int, optional
        B, the replicates of the bootstrap (default 999; 0: chi2's asymptotic p-value
        alone).
    random_state : None, int or numpy.random.Generator, optional
        The seed of the replicates: an int gives the same result on any thread count.
    threads : int, optional
        Threads of the replicates (default: KOLVAR_THREADS, else every core).

    Returns
    -------
    GoodnessOfFitResult
        With `statistic`, `pvalue`, `null_distribution` and `fit_result`.

    Raises
    ------
    ValueError
        A refusal of `kolvar.fit`, or of the test: an EDF statistic of cells or censored
        data, frequencies that are not whole, censored values of one side at several
        levels, n_resamples out of range.
    TypeError
        An argument of the wrong type.

    Notes
    -----
    With u_i = F(x_(i)) of the sorted values under the fit (n of them),
    KS D = max(i/n - u_i, u_i - (i-1)/n), CvM W^2 = 1/(12n) + sum (u_i - (2i-1)/(2n))^2,
    AD A^2 = -n - (1/n) sum (2i-1) (ln u_i + ln(1 - u_(n+1-i))), ln u and ln(1 - u)
    from the tails where they are small.  chi2: the cells of the grid k * resolution
    (the runs of empty cells between occupied ones one bin), or without a resolution
    ceil(2 n^(2/5)) bins of equal probability under the fit, and each clipped tail a
    bin of its own; bins merged from -Inf up until each expects at least 5 values, the
    rest at +Inf joined to the last; df = bins - 1 - 2.  The asymptotic chi-square law
    holds for cells of a fixed grid; with bins placed by the fit the statistic lies
    between the laws of df and df + 2, so the bootstrap p-value is the one to use.

    Each replicate draws the sum of the frequencies from the fitted law (on the grid
    and clipped as the data are), by the core's draw from its own std::mt19937_64
    stream, seeded from random_state and the replicate's index; the replicates run on
    several threads.  p = (1 + #{T* >= T}) / (B + 1).

    Examples
    --------
    >>> import numpy as np
    >>> import kolvar
    >>> x = kolvar.ggd(1.2, 2.0).rvs(size=500, random_state=1)
    >>> res = kolvar.goodness_of_fit(x, n_resamples=199, random_state=7)
    >>> bool(res.pvalue > 0.01), len(res.null_distribution)
    (True, 199)
    """
    refuse = _refuser("goodness_of_fit")
    names = _core.gof_statistics
    if statistic is None:
        statistic = "chi2" if resolution is not None or (
            censored is not None and np.any(np.asarray(censored))) else "ad"
    if not isinstance(statistic, str) or statistic not in names:
        raise refuse(ValueError, f"statistic must be one of {', '.join(map(repr, names))}, "
                                 f"not {statistic!r}")
    if isinstance(n_resamples, (bool, np.bool_)) or not isinstance(n_resamples, (int, np.integer)):
        raise refuse(TypeError, f"n_resamples must be a whole number, not {type(n_resamples).__name__}")
    if not 0 <= n_resamples <= _core.max_resamples:
        raise refuse(ValueError, f"n_resamples must be from 0 to {_core.max_resamples}, not {n_resamples}")
    seed = _seed(random_state, refuse)
    n_threads = _threads(threads, refuse)
    fitted = fit(x, weights, censored=censored, resolution=resolution, alpha=alpha)
    args, given = _observations("goodness_of_fit", x, weights, censored, resolution)
    given["alpha"] = alpha
    refusal, t, p, null, bins, df, chi2_p = _core.gof(*args, float(alpha), names.index(statistic),
                                                      int(n_resamples), seed, n_threads)
    if refusal is not None:
        raise _refusal("goodness_of_fit", refusal, given)
    null.flags.writeable = False
    return GoodnessOfFitResult(fit_result=fitted, statistic=t, pvalue=p, null_distribution=null,
                               statistic_name=statistic, bins=bins, df=df, chi2_pvalue=chi2_p)
