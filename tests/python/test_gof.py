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
