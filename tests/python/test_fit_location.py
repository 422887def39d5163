"""The fits with a location and with a fixed parameter, and the comparisons of fits:
the location of shifted draws, the likelihood against scipy's gennorm.fit and a grid
over mu, the closed form of beta at a fixed R, the likelihood-ratio test's p-values
and the off-centre warning's rate on centred draws."""

import math
import warnings

import numpy as np
import pytest
from scipy import optimize, special, stats

import kolvar

TRUE_LOC = 3.0
SCALE = 1.5


def draws(R, n, seed, loc=TRUE_LOC):
    return stats.gennorm.rvs(R, loc=loc, scale=SCALE, size=n,
                             random_state=np.random.default_rng(seed))


def quiet_fit(*args, **kwargs):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return kolvar.fit(*args, **kwargs)


def nll_exact(x, mu, R, beta):
    """The negative log-likelihood of exact values in closed form."""
    n = x.size
    return -(n * math.log(R) + n / R * math.log(beta) - n * math.log(2)
             - n * special.gammaln(1 / R) - beta * np.sum(np.abs(x - mu) ** R))


@pytest.mark.parametrize("R, seed", [(0.6, 1), (1.0, 2), (2.0, 3), (5.0, 4)])
def test_location_of_shifted_draws(R, seed):
    x = draws(R, 3000, seed)
    res = kolvar.fit(x, loc="fit")
    sd = math.sqrt(res.loc_var)
    assert abs(res.loc - TRUE_LOC) < 4 * sd
    assert res.loc_ci[0] < res.loc < res.loc_ci[1]
    assert res.k == 3 and res.status == "interior"
    # the nll is that of the density at x - loc, and no higher than scipy's maximum
    assert res.nll == pytest.approx(nll_exact(x, res.loc, res.R, res.beta), rel=1e-12)
    shape, loc, scale = stats.gennorm.fit(x)
    assert res.nll <= -np.sum(stats.gennorm.logpdf(x, shape, loc, scale)) + 1e-9 * abs(res.nll)


@pytest.mark.parametrize("R, seed", [(0.6, 5), (1.0, 6)])
def test_corner_maximum_beats_a_grid_over_mu(R, seed):
    # For R <= 1 the likelihood has corners at the samples: the profile over a fine
    # grid of mu (each point the zero-centred fit of x - mu) is never higher.
    x = draws(R, 2000, seed)
    res = kolvar.fit(x, loc="fit")
    grid = np.linspace(TRUE_LOC - 0.05, TRUE_LOC + 0.05, 801)
    profile = [quiet_fit(x - mu).nll for mu in grid]
    assert res.nll <= min(profile) + 1e-9 * abs(res.nll)
    if res.R <= 1:
        assert res.loc in x  # the corners: a sample


def test_location_zero_and_given():
    x = draws(1.3, 1000, 7, loc=0.0)
    plain = kolvar.fit(x)
    for res in (kolvar.fit(x, loc=0.0), kolvar.fit(x, loc=0)):
        assert (res.R, res.beta, res.nll) == (plain.R, plain.beta, plain.nll)
    assert (plain.R, plain.beta) == kolvar.kolvar(x)
    assert plain.loc == 0 and plain.k == 2 and plain.loc_var == 0
    shifted = kolvar.fit(x + 2.5, loc=2.5)
    direct = kolvar.fit((x + 2.5) - 2.5)
    assert (shifted.R, shifted.beta, shifted.nll) == (direct.R, direct.beta, direct.nll)
    assert list(shifted.loc_ci) == [2.5, 2.5]
    assert kolvar.nll((shifted.R, shifted.beta), x + 2.5, loc=2.5)[0] == shifted.nll


def test_fixed_R_2_is_the_closed_form():
    x = np.random.default_rng(8).normal(0.0, 2.0, 1001)
    s = 0.0
    for v in x:  # in index order, as the formula reads
        s += v * v
    res = kolvar.fit(x, R=2)
    assert res.beta == x.size / (2 * s)
    assert res.R == 2 and list(res.ci[:, 0]) == [2, 2] and res.k == 1
    # the interval of beta from its information n / (R beta^2)
    assert res.cov[1, 1] == pytest.approx(2 * res.beta ** 2 / x.size, rel=1e-15)
    g = np.random.default_rng(9).uniform(0.5, 2.0, x.size)
    sw, sg = 0.0, 0.0
    for v, w in zip(x, g):
        sw += w * (v * v)
        sg += w
    assert kolvar.fit(x, g, R=2).beta == sg / (2 * sw)


def test_fixed_beta_and_fixed_R_with_cells():
    x = draws(1.5, 2000, 10, loc=0.0)
    beta = 0.3
    res = kolvar.fit(x, beta=beta)
    best = optimize.minimize_scalar(lambda r: nll_exact(x, 0.0, r, beta), bounds=(0.3, 6),
                                    method="bounded", options={"xatol": 1e-10})
    assert res.R == pytest.approx(best.x, rel=1e-7)
    assert res.beta == beta and res.k == 1
    q = np.round(x / 0.5) * 0.5
    cells = kolvar.fit(q, resolution=0.5, R=1.5)
    at = lambda b: kolvar.nll((1.5, b), q, resolution=0.5)[0]
    assert cells.nll == at(cells.beta)
    assert at(cells.beta * (1 + 1e-5)) > cells.nll and at(cells.beta * (1 - 1e-5)) > cells.nll


def test_location_of_cells_and_censored():
    x = draws(1.0, 3000, 11)
    q = np.round(x / 0.25) * 0.25
    res = kolvar.fit(q, resolution=0.25, loc="fit")
    assert abs(res.loc - TRUE_LOC) < 4 * math.sqrt(res.loc_var)
    clipped = np.clip(x, None, TRUE_LOC + 2.0)
    marks = clipped == TRUE_LOC + 2.0
    c = kolvar.fit(clipped, censored=marks, loc="fit")
    assert abs(c.loc - TRUE_LOC) < 4 * math.sqrt(c.loc_var)
    assert c.R == pytest.approx(1.0, abs=0.15)


def test_lr_test_p_values():
    for seed in range(3):
        normal = np.random.default_rng(100 + seed).normal(size=2000)
        res = kolvar.fit(normal)
        statistic, p = res.lr_test(R=2)
        assert statistic == pytest.approx(2 * (kolvar.fit(normal, R=2).nll - res.nll), abs=1e-9)
        assert p == pytest.approx(stats.chi2.sf(statistic, 1), rel=1e-12)
        assert p > 1e-3
    laplace = np.random.default_rng(7).laplace(size=2000)
    assert kolvar.fit(laplace).lr_test(R=2)[1] < 1e-10
    assert kolvar.fit(laplace).lr_test(R=1)[1] > 1e-3
    with pytest.raises(ValueError, match="kolvar.FitResult.lr_test: the test of R needs R free"):
        kolvar.fit(laplace, R=1).lr_test(R=2)


def test_information_criteria_count_the_free_parameters():
    x = draws(1.2, 500, 12)
    for options, k in (({}, 2), ({"loc": "fit"}, 3), ({"R": 1.2}, 1), ({"loc": "fit", "beta": 1.0}, 2)):
        res = quiet_fit(x, **options)
        assert res.k == k
        assert res.aic == 2 * k + 2 * res.nll
        assert res.bic == pytest.approx(k * math.log(x.size) + 2 * res.nll, rel=1e-15)
        assert res.loglik == -res.nll


def test_off_centre_warning():
    x = draws(1.0, 2000, 13, loc=300.0)
    with pytest.warns(kolvar.OffCentreWarning, match=r"loc='fit'"):
        kolvar.fit(x)
    with warnings.catch_warnings():
        warnings.simplefilter("error", kolvar.OffCentreWarning)
        kolvar.fit(x, loc="fit")
        kolvar.fit(x, loc=300.0)


def test_off_centre_warning_rate_on_centred_draws():
    # at the level 0.001: 1200 centred samples give about one warning at most
    rng = np.random.default_rng(14)
    count = 0
    for R in (0.6, 1.0, 2.0, 5.0):
        for _ in range(300):
            x = stats.gennorm.rvs(R, size=200, random_state=rng)
            with warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("always")
                kolvar.fit(x)
            count += any(issubclass(w.category, kolvar.OffCentreWarning) for w in caught)
    assert count <= 4


@pytest.mark.parametrize("options, match", [
    ({"loc": "mean"}, r"kolvar.fit: loc must be a number or 'fit', not 'mean'"),
    ({"loc": math.nan}, r"kolvar.fit: the location must be a finite number, or fitted \(loc = nan\)"),
    ({"R": -1.0}, r"kolvar.fit: a fixed R must be a positive finite number \(R = -1.0\)"),
    ({"beta": math.inf}, r"kolvar.fit: a fixed beta must be a positive finite number"),
])
def test_refused_options(options, match):
    with pytest.raises(ValueError, match=match):
        kolvar.fit([1.0, 2.0, -3.0], **options)


def test_location_of_many_censored_values():
    # beyond 2^15 observations the search runs on a subsample and is refined on all:
    # the profile of all of them is no lower a step of 1e-3 standard errors away
    x = draws(1.0, 40_000, 15)
    clipped = np.clip(x, None, TRUE_LOC + 2.0)
    marks = clipped == TRUE_LOC + 2.0
    res = kolvar.fit(clipped, censored=marks, loc="fit")
    sd = math.sqrt(res.loc_var)
    assert abs(res.loc - TRUE_LOC) < 4 * sd
    for step in (-1e-3 * sd, 1e-3 * sd):
        near = quiet_fit(clipped - (res.loc + step), censored=marks)
        assert near.nll >= res.nll - 1e-9 * abs(res.nll)
    assert "loc" in repr(res)


def test_grid_check_about_the_given_location():
    # odd integers are off the grid of step 2 about 0, on it about 1; a fixed R keeps
    # the check, a fitted location has no grid to check against
    x = np.array([1.0, 3, -5, 7, 9, -11, 3, 1, -1, 5] * 20)

    def warned(**kw):
        with warnings.catch_warnings(record=True) as w:
            warnings.simplefilter("always")
            kolvar.fit(x, resolution=2, **kw)
        return [type(m.message) for m in w]

    assert kolvar.OffGridWarning in warned()
    assert kolvar.OffGridWarning in warned(R=2.0)
    assert kolvar.OffGridWarning not in warned(loc=1.0)
    assert kolvar.OffGridWarning not in warned(loc="fit")
