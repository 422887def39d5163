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


# The rates the special cases of the fit give: all samples 0, an infinite one.  (A
# NaN sample gives beta = NaN, which is refused below.)
@pytest.mark.parametrize("beta, scale", [(np.inf, 0.0), (0.0, np.inf)])
def test_special_rates(beta, scale):
    assert scipy_params(20.0, beta) == (20.0, 0.0, scale)


# label, R, beta, the floats they stand for
ACCEPTED = [
    ("ints", 2, 1, (2.0, 1.0)),
    ("numpy scalars", np.float32(0.5), np.int64(3), (0.5, 3.0)),
    ("0-d arrays", np.array(1.5), np.array(2.0, ">f8"), (1.5, 2.0)),
    ("big int", 3, 10**300, (3.0, 1e300)),
]


@pytest.mark.parametrize("label, R, beta, values", ACCEPTED, ids=[c[0] for c in ACCEPTED])
def test_accepted(label, R, beta, values):
    assert scipy_params(R, beta) == scipy_params(*values)


# label, R, beta, exception, message after "kolvar.scipy_params: "
REFUSED = [
    ("R None", None, 1.0, TypeError, "R must be a real number, not NoneType"),
    ("R complex", 1j, 1.0, TypeError, "R must be a real number, not complex"),
    ("R list", [2.0, 1.0], 1.0, TypeError, r"R must be a real number, not list of shape \(2,\)"),
    ("R 1-element array", np.array([2.0]), 1.0, TypeError, "R must be a real number"),
    ("R string", "2", 1.0, TypeError, "R must be a real number, not str"),
    ("R bool", True, 1.0, TypeError, "R must be a real number, not bool"),
    ("R numpy bool", np.bool_(True), 1.0, TypeError, "R must be a real number"),
    ("R masked", np.ma.masked, 1.0, TypeError, "R must be a real number"),
    ("R 10**400", 10**400, 1.0, ValueError, "R must be a real number, not an int beyond the float64 range"),
    ("R 0", 0, 1.0, ValueError, r"R must be positive and finite, not 0\.0"),
    ("R negative", -1.0, 1.0, ValueError, r"R must be positive and finite, not -1\.0"),
    ("R NaN", np.nan, 1.0, ValueError, "R must be positive and finite, not nan"),
    ("R inf", np.inf, 1.0, ValueError, "R must be positive and finite, not inf"),
    ("beta None", 2.0, None, TypeError, "beta must be a real number, not NoneType"),
    ("beta string", 2.0, "1", TypeError, "beta must be a real number"),
    ("beta complex", 2.0, 1 + 0j, TypeError, "beta must be a real number"),
    ("beta 10**400", 2.0, 10**400, ValueError, "beta must be a real number"),
    ("beta negative", 2.0, -0.5, ValueError, r"beta must be non-negative \(inf allowed\), not -0\.5"),
    ("beta NaN", 2.0, np.nan, ValueError, "beta must be non-negative .*, not nan"),
]


@pytest.mark.parametrize("label, R, beta, error, message", REFUSED, ids=[c[0] for c in REFUSED])
def test_refused(label, R, beta, error, message):
    with pytest.raises(error, match=r"^kolvar\.scipy_params: " + message):
        scipy_params(R, beta)
