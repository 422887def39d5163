"""kolvar.kl_divergence and kolvar.goodness_of_fit."""

import math

import numpy as np
import pytest
from scipy import integrate

import kolvar


def kl_by_quadrature(Rp, bp, Rq, bq):
    def f(x):
        lp, lq = kolvar.ggd.logpdf(x, Rp, bp), kolvar.ggd.logpdf(x, Rq, bq)
        return math.exp(lp) * (lp - lq)
    s = bp ** (-1 / Rp)
    return 2 * integrate.quad(f, 0, math.inf, points=None, epsabs=0, epsrel=1e-13,
                              limit=400)[0] if s else None


@pytest.mark.parametrize("p, q", [((2.0, 0.5), (1.0, 1.0)), ((0.7, 1.0), (1.5, 3.0)),
                                  ((1.3, 0.2), (1.3, 0.25))])
def test_kl_against_integration(p, q):
    got = kolvar.kl_divergence(kolvar.ggd(*p), kolvar.ggd(*q))
    assert got == pytest.approx(kl_by_quadrature(*p, *q), rel=1e-10)
    both = kolvar.kl_divergence(kolvar.ggd(*p), kolvar.ggd(*q), symmetric=True)
    assert both == pytest.approx(got + kl_by_quadrature(*q, *p), rel=1e-10)


def test_kl_of_one_law_broadcast_and_scale():
    assert kolvar.kl_divergence(kolvar.ggd(1.3, 2.0), kolvar.ggd(1.3, 2.0)) == 0.0
    d = kolvar.kl_divergence(kolvar.ggd([1.0, 2.0], 1.0), kolvar.ggd(2.0, [[0.5], [1.0]]))
    assert d.shape == (2, 2) and d[1, 1] == 0.0 and np.all(d.ravel()[:3] > 0)
    # a common scale leaves the divergence as it is (to rounding of beta scale^-R)
    plain = kolvar.kl_divergence(kolvar.ggd(0.8, 1.5), kolvar.ggd(1.7, 0.4))
    scaled = kolvar.kl_divergence(kolvar.ggd(0.8, 1.5, scale=3.0), kolvar.ggd(1.7, 0.4, scale=3.0))
    assert scaled == pytest.approx(plain, rel=1e-13)
    assert math.isnan(kolvar.kl_divergence(kolvar.ggd(1.0, 1.0), kolvar.ggd(-1.0, 1.0)))


def test_kl_refusals():
    with pytest.raises(TypeError, match="kolvar.kl_divergence: q must be a frozen kolvar.ggd"):
        kolvar.kl_divergence(kolvar.ggd(1, 1), (1, 1))
    with pytest.raises(ValueError, match="kolvar.kl_divergence: p has loc"):
        kolvar.kl_divergence(kolvar.ggd(1, 1, loc=2.0), kolvar.ggd(1, 1))


def test_off_grid_warning():
    rng = np.random.default_rng(5)
    odd = 2 * np.round(rng.normal(0, 3, 300)) + 1
    with pytest.warns(kolvar.OffGridWarning, match=r"kolvar.fit: 300 observations are not "
                      r"whole multiples of the resolution 2 \(the first: "):
        kolvar.fit(odd, resolution=2)
    # on the grid, for steps that are doubles and one that is not
    import warnings
    with warnings.catch_warnings():
        warnings.simplefilter("error", kolvar.OffGridWarning)
        for d in (1.0, 0.1, 0.25, 3.0):
            kolvar.fit(np.round(rng.laplace(0, 20 * d, 500) / d) * d, resolution=d)
        kolvar.fit(rng.normal(size=100))  # no resolution: nothing checked


def test_goodness_of_fit_exact_and_reproducible():
    x = kolvar.ggd(1.2, 2.0).rvs(size=300, random_state=3)
    res = kolvar.goodness_of_fit(x, n_resamples=99, random_state=11, threads=1)
    assert res.statistic_name == "ad" and 0 < res.pvalue <= 1
    assert res.null_distribution.shape == (99,)
    assert (res.fit_result.R, res.fit_result.beta) == (kolvar.fit(x).R, kolvar.fit(x).beta)
    # p = (1 + #{T* >= T}) / (B + 1), the same on 3 threads for the seed
    assert res.pvalue == (1 + np.sum(res.null_distribution >= res.statistic)) / 100
    again = kolvar.goodness_of_fit(x, n_resamples=99, random_state=11, threads=3)
    assert np.array_equal(again.null_distribution, res.null_distribution)
    # the statistics against scipy's formulas of u = F(x)
    u = np.sort(kolvar.ggd(res.fit_result.R, res.fit_result.beta).cdf(x))
    n, i = len(u), np.arange(1, len(u) + 1)
    ad = -n - np.sum((2 * i - 1) * (np.log(u) + np.log1p(-u[::-1]))) / n
    assert res.statistic == pytest.approx(ad, rel=1e-10)
    ks = kolvar.goodness_of_fit(x, statistic="ks", n_resamples=0).statistic
    assert ks == pytest.approx(max(np.max(i / n - u), np.max(u - (i - 1) / n)), rel=1e-12)
    cvm = kolvar.goodness_of_fit(x, statistic="cvm", n_resamples=0).statistic
    assert cvm == pytest.approx(1 / (12 * n) + np.sum((u - (2 * i - 1) / (2 * n)) ** 2), rel=1e-12)


def test_goodness_of_fit_cells_and_clipping():
    rng = np.random.default_rng(4)
    # a subband-like Laplace-ish array on a grid of 1
    x = np.round(rng.laplace(0, 6, 4000))
    res = kolvar.goodness_of_fit(x, resolution=1, n_resamples=99, random_state=1)
    assert res.statistic_name == "chi2" and res.df == res.bins - 3 and res.pvalue > 0.01
    t3 = np.round(4 * rng.standard_t(3, 3000)) / 4
    bad = kolvar.goodness_of_fit(t3, resolution=0.25, n_resamples=99, random_state=1)
    assert bad.pvalue == 0.01 and bad.chi2_pvalue < 1e-3
    # clipped at +-30, the clipped samples marked (a sanity check of one data set: the
    # p-values' law under the model is shown in the core's tests)
    y = np.round(kolvar.ggd(1.0, 0.08).rvs(size=3000, random_state=8))
    clipped = np.abs(y) >= 30
    y[clipped] = 30 * np.sign(y[clipped])
    r = kolvar.goodness_of_fit(y, censored=clipped, resolution=1, n_resamples=99, random_state=2)
    assert r.pvalue > 0.01 and r.statistic_name == "chi2"


def test_goodness_of_fit_refusals():
    x = [1.0, -2.0, 3.0, 0.5, -0.25, 4.0]
    with pytest.raises(ValueError, match="kolvar.goodness_of_fit: the Kolmogorov-Smirnov"):
        kolvar.goodness_of_fit(x, resolution=0.25, statistic="ks")
    with pytest.raises(ValueError, match="kolvar.goodness_of_fit: for goodness of fit the "
                                         r"frequencies are counts.*weights\[2\]"):
        kolvar.goodness_of_fit(x, [1, 1, 0.5, 1, 1, 1])
    with pytest.raises(ValueError, match="kolvar.goodness_of_fit: statistic must be one of"):
        kolvar.goodness_of_fit(x, statistic="sw")
    with pytest.raises(ValueError, match="n_resamples must be from 0"):
        kolvar.goodness_of_fit(x, n_resamples=-1)
    with pytest.raises(ValueError, match="kolvar.fit: x is empty"):
        kolvar.goodness_of_fit([])


def test_frequencies_are_the_repeated_values():
    x = np.round(kolvar.ggd(1.0, 1.0).rvs(size=500, random_state=1), 2)
    v, c = np.unique(x, return_counts=True)
    for resolution in (None, 0.01):
        a = kolvar.goodness_of_fit(v, c, resolution=resolution, n_resamples=49, random_state=3)
        b = kolvar.goodness_of_fit(np.repeat(v, c), resolution=resolution, n_resamples=49,
                                   random_state=3)
        assert (a.statistic, a.pvalue) == (b.statistic, b.pvalue)
