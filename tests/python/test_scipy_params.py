"""scipy_params gives the fitted density in scipy.stats.gennorm's parameters: its pdf
is the exponential-power density R * beta**(1/R) / (2 * Gamma(1/R)) * exp(-beta*|x|**R)."""

import math

import numpy as np
import pytest
from scipy import stats

from kolvar import scipy_params


def density(x, R, beta):
    return R * beta ** (1 / R) / (2 * math.gamma(1 / R)) * math.exp(-beta * abs(x) ** R)


@pytest.mark.parametrize("R, beta", [(2.0, 0.5), (1.0, 1.0), (0.3, 4.0), (20.0, 1e-3), (1.7, 123.0)])
def test_gennorm_density(R, beta):
    shape, loc, scale = scipy_params(R, beta)
    assert (shape, loc) == (R, 0.0) and all(type(v) is float for v in (shape, loc, scale))
    dist = stats.gennorm(shape, loc, scale)
    for x in (0.0, 0.3, -1.1, 2.5):
        assert dist.pdf(x) == pytest.approx(density(x, R, beta), rel=1e-12, abs=1e-300)


def test_standard_normal():
    # R = 2, beta = 1/2: N(0, 1), scale sqrt(2).
    shape, loc, scale = scipy_params(2.0, 0.5)
    assert scale == pytest.approx(math.sqrt(2), rel=2**-52)
    assert stats.gennorm(shape, loc, scale).cdf(1.959963984540054) == pytest.approx(0.975, rel=1e-12)


# The rates the special cases of the fit give: all samples 0, an infinite one, a NaN.
@pytest.mark.parametrize("beta, scale", [(np.inf, 0.0), (0.0, np.inf), (np.nan, np.nan)])
def test_special_rates(beta, scale):
    got = scipy_params(20.0, beta)
    assert got[:2] == (20.0, 0.0)
    assert got[2] == scale or (np.isnan(scale) and np.isnan(got[2]))
