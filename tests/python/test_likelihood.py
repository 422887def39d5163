"""kolvar.fit and kolvar.nll: the fit of exact, rounded and censored data recovers
the parameters the data were drawn with; exact data give kolvar's and wkolvar's
numbers bit for bit; the likelihood is that of each kind of observation, checked
against the closed form and scipy's distribution functions; the warnings and the
refusal of data with nothing to fit."""

import math
import statistics
import warnings

import numpy as np
import pytest
from conftest import assert_same_fit
from scipy import special, stats

import kolvar
from kolvar import CapWarning, ZerosWarning, fit, nll

Z95 = statistics.NormalDist().inv_cdf(0.975)


def draws(R, beta, n, seed):
    """n draws of the exponential-power density: |X|**R ~ Gamma(1/R, 1/beta), with a
    random sign."""
    rng = np.random.default_rng(seed)
    magnitude = (rng.gamma(1 / R, 1 / beta, n)) ** (1 / R)
    return np.where(rng.random(n) < 0.5, -magnitude, magnitude)


def assert_recovers(res, R, beta, label):
    se = np.sqrt(np.diag(res.cov))
    assert res.status == "interior", f"{label}: {res!r}"
    assert abs(res.R - R) < 4 * se[0] and abs(res.beta - beta) < 4 * se[1], (
        f"{label}: {res!r}, standard errors {se}, truth R = {R}, beta = {beta}")


def test_rounded_data_with_their_resolution():
    # 2e4 draws, R = 0.7, beta = 1, rounded to steps of 0.5: about 16 % exact zeros.
    x = draws(0.7, 1.0, 20_000, 1)
    q = np.round(x / 0.5) * 0.5
    with pytest.warns(ZerosWarning):
        plain = fit(q)
    assert plain.status == "zeros" and plain.R < 0.05
    assert_recovers(fit(q, resolution=0.5), 0.7, 1.0, "resolution 0.5")


def test_clipped_data_marked_censored():
    # R = 0.8 clipped at the 99th percentile of |x|: the clipped values are censored.
    x = draws(0.8, 1.0, 20_000, 2)
    bound = np.quantile(np.abs(x), 0.99)
    clipped = np.abs(x) >= bound
    xc = np.where(clipped, np.sign(x) * bound, x)
    res = fit(xc, censored=clipped)
    assert_recovers(res, 0.8, 1.0, "censored")
    # The 1 % censored lose little: the fit stays close to that of the data before
    # clipping, while taken as exact values the clipped data look lighter-tailed.
    se = math.sqrt(res.cov[0, 0])
    full, naive = fit(x), fit(xc)
    assert abs(res.R - full.R) < se / 2 and naive.R - full.R > 2 * se, (res, full, naive)


def test_rounded_and_clipped():
    x = draws(1.5, 0.5, 20_000, 3)
    bound = 2.5
    q = np.clip(np.round(x / 0.25) * 0.25, -bound, bound)
    assert_recovers(fit(q, censored=np.abs(q) >= bound, resolution=0.25), 1.5, 0.5,
                    "rounded and clipped")


def test_exact_values_are_kolvars_fit(examples, cli_fit):
    rng = np.random.default_rng(4)
    x = rng.laplace(0.0, 1.0, 3000)
    w = rng.uniform(0.5, 2.0, 3000)
    w[::7] = 0.0
    for label, res, expected in [
        ("plain", fit(x), kolvar.kolvar(x)),
        ("nothing censored", fit(x, censored=np.zeros(x.size, bool)), kolvar.kolvar(x)),
        ("0/1 marks, all 0", fit(x, censored=[0] * x.size), kolvar.kolvar(x)),
        ("weights", fit(x, w), kolvar.wkolvar(x[w > 0], w[w > 0])),
        ("normal example", fit(np.loadtxt(examples / "normal.txt")),
         cli_fit(examples / "normal.txt")),
    ]:
        assert_same_fit((res.R, res.beta), expected, label)
    assert fit(x).n == 3000.0 and fit(x, w).n == pytest.approx(w.sum(), rel=1e-12)


def test_fit_equals_the_command_line_fitter(cli_run):
    # Cells, censored values, weights: the fitter's R, beta and bounds bit for bit.
    rng = np.random.default_rng(10)
    x = draws(0.9, 1.2, 3000, 10)
    q = np.round(x / 0.25) * 0.25
    w = rng.integers(0, 3, 3000).astype(np.float64)
    c = np.abs(q) >= 4.0
    qc = np.where(c, np.sign(q) * 4.0, q)
    for label, xs, ws, cs, delta, alpha in [
        ("cells", q, None, None, 0.25, 0.05),
        ("censored, alpha 0.1", qc, None, c, None, 0.1),
        ("cells, censored, weights", qc, w, c, 0.25, 0.01),
    ]:
        res = fit(xs, ws, censored=cs, resolution=delta, alpha=alpha)
        printed = cli_run(xs, ws, resolution=delta, censored=None if cs is None else cs.astype(float),
                          alpha=alpha)
        ours = [res.R, res.beta, *res.ci[:, 0], *res.ci[:, 1]]
        theirs = [printed[k] for k in ("R", "beta", "R_lower", "R_upper", "beta_lower", "beta_upper")]
        assert [v.hex() for v in ours] == [v.hex() for v in theirs], label


def test_result():
    x = draws(1.2, 2.0, 5000, 5)
    res = fit(x)
    assert (type(res.R), type(res.beta), type(res.nll), type(res.n)) == (float,) * 4
    assert res.scale == kolvar.scipy_params(res.R, res.beta)[2]
    # Intervals normal on log R and log beta, from the covariance; rows lower, upper.
    se = np.sqrt(np.diag(res.cov))
    params = np.array([res.R, res.beta])
    expected = np.array([params * np.exp(-Z95 * se / params), params * np.exp(Z95 * se / params)])
    np.testing.assert_allclose(res.ci, expected, rtol=1e-12)
    assert res.cov.shape == (2, 2) and res.cov[0, 1] == pytest.approx(res.cov[1, 0], rel=1e-12)
    wide = fit(x, alpha=0.01)
    assert np.all(wide.ci[0] < res.ci[0]) and np.all(wide.ci[1] > res.ci[1])
    # The result cannot be changed.
    with pytest.raises(AttributeError, match="read-only"):
        res.R = 1.0
    with pytest.raises(ValueError):
        res.ci[0, 0] = 0.0
    text = repr(res)
    assert text.startswith("FitResult(status='interior', n=5000,") and "95 % interval" in text
    # The frozen scipy distribution of the fit.
    assert res.dist.pdf(0.3) == pytest.approx(
        res.R * res.beta ** (1 / res.R) / (2 * math.gamma(1 / res.R))
        * math.exp(-res.beta * 0.3 ** res.R), rel=1e-12)
    assert res.dist is res.dist


def test_nll_closed_form_and_fit():
    x = draws(0.9, 1.5, 400, 6)
    w = np.random.default_rng(6).uniform(0, 3, 400)
    for R, beta in [(0.9, 1.5), (2.0, 0.5), (0.3, 7.0)]:
        N = w.sum()
        expected = -(N * math.log(R) + N / R * math.log(beta) - N * math.log(2)
                     - N * math.lgamma(1 / R) - beta * np.sum(w * np.abs(x) ** R))
        value, cov = nll((R, beta), x, w)
        assert value == pytest.approx(expected, rel=1e-12) and cov.shape == (2, 2)
    res = fit(x, w)
    value, cov = nll([res.R, res.beta], x, w)
    assert value == pytest.approx(res.nll, rel=1e-14)
    np.testing.assert_allclose(cov, res.cov, rtol=1e-10)


def test_nll_of_cells_and_censored_values():
    # Each kind of observation against scipy's gennorm: the probability of a cell,
    # of the tail beyond a censored value, of the tail beyond the inner edge of a
    # censored cell.
    R, beta, delta = 1.3, 0.8, 0.5
    dist = stats.gennorm(R, scale=beta ** (-1 / R))
    x = np.array([0.0, 0.5, -1.5, 3.0])
    cells = -np.sum(np.log(dist.cdf(x + delta / 2) - dist.cdf(x - delta / 2)))
    assert nll((R, beta), x, resolution=delta)[0] == pytest.approx(cells, rel=1e-12)
    c = np.array([False, False, True, True])
    tail = lambda v: 0.5 * special.gammaincc(1 / R, beta * np.abs(v) ** R)  # noqa: E731
    exact = -np.sum(dist.logpdf(x[~c])) - np.sum(np.log(tail(x[c])))
    assert nll((R, beta), x, censored=c)[0] == pytest.approx(exact, rel=1e-12)
    cells_tails = (-np.sum(np.log(dist.cdf(x[~c] + delta / 2) - dist.cdf(x[~c] - delta / 2)))
                   - np.sum(np.log(tail(np.abs(x[c]) - delta / 2))))
    assert nll((R, beta), x, censored=c, resolution=delta)[0] == pytest.approx(cells_tails, rel=1e-12)


@pytest.mark.parametrize("params", [(0.0, 1.0), (-1.0, 1.0), (1.0, 0.0), (np.nan, 1.0),
                                    (np.inf, 1.0), (1.0, np.inf)])
def test_nll_outside_the_parameter_space_is_nan(params):
    value, cov = nll(params, [0.5, -1.0])
    assert math.isnan(value) and np.isnan(cov).all()


def test_warnings():
    with pytest.warns(CapWarning, match=r"^kolvar\.fit: .*cap R = 20.*resolution") as record:
        res = fit(np.random.default_rng(7).uniform(-1, 1, 500))
    assert res.status == "cap" and res.R == 20.0
    assert record[0].filename == __file__  # reported at the caller's line
    zeros = np.concatenate([np.zeros(300), draws(1.0, 1.0, 700, 7)])
    with pytest.warns(ZerosWarning, match=r"^kolvar\.fit: 300 exact zeros .*resolution") as record:
        assert fit(zeros).status == "zeros"
    assert record[0].filename == __file__
    assert issubclass(CapWarning, UserWarning) and issubclass(ZerosWarning, UserWarning)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        fit(draws(1.0, 1.0, 700, 7))  # an interior maximum warns of nothing


def test_the_fit_is_the_highest_likelihood():
    # Censored zeros tell nothing: one exact value, at the cap (2.2524 at R = 20).
    with pytest.warns(CapWarning):
        res = fit([0, 0, 1.0], censored=[1, 1, 0])
    assert res.status == "cap" and res.nll < 2.2524
    # A censored sample beyond an exact one: the maximum near R = 0.563.
    res = fit([0.5, 2.0], censored=[0, 1])
    assert res.status == "interior" and res.nll < 3.26500 and abs(res.R - 0.563) < 0.01
    # Integers with a resolution far finer than their grid of step 1.
    q = np.round(np.random.default_rng(3).normal(size=200))
    with pytest.warns(kolvar.FineGridWarning, match=r"grid of step 1,"):
        assert fit(q, resolution=1e-6).status == "fine_grid"
    # Exact values whose plain root is not the highest likelihood.
    x = [0.025076405383158668, 0.0064177720884973132, -0.0030040996496958463,
         -0.044842869798514928, 0.019067015348779075]
    with pytest.warns(kolvar.HigherElsewhereWarning):
        res = fit(x)
    assert res.status == "higher_elsewhere" and res.R == kolvar.kolvar(x)[0]


@pytest.mark.parametrize("label, args, kwargs", [
    ("every sample 0", (np.zeros(10),), {}),
    ("every weight 0 but a zero's", ([1.0, -2.0, 0.0], [0, 0, 2]), {}),
    ("every nonzero sample of weight 0", ([0.0, -2.0, 3.0], [1, 0, 0]), {}),
    ("every sample in the cell of 0", ([0.1, -0.2, 0.0],), {"resolution": 1.0}),
    ("every sample censored", ([0.1, -0.2, 3.0],), {"censored": [True] * 3}),
    ("the one exact sample of weight 0", ([0.1, -0.2, 3.0], [0, 1, 1]),
     {"censored": [False, True, True]}),
])
def test_nothing_to_fit(label, args, kwargs):
    with pytest.raises(ValueError, match=r"^kolvar\.fit: nothing to fit"):
        fit(*args, **kwargs)

