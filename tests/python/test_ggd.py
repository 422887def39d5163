"""kolvar.ggd, the exponential-power distribution as a scipy.stats distribution: the
committed mpmath tables through the Python object, logarithms where the values
underflow (mpmath at run time), scipy's own generic checks of a continuous
distribution, the draws, and the scipy functions that take a distribution."""

import math
import re
import warnings
from pathlib import Path

import numpy as np
import pytest
from mpmath import mp, mpf
from scipy import stats

with warnings.catch_warnings():  # scipy's test modules mark tests with marks of its own
    warnings.simplefilter("ignore")
    from scipy.stats.tests import common_tests as sc
    from scipy.stats.tests import test_continuous_basic as sb

import kolvar
from kolvar import _core

ggd = kolvar.ggd
ROOT = Path(__file__).resolve().parents[2]
BOUND = 1e-12  # relative, as the C++ and Octave tests bound the kernels


def rel_error(got, want):
    """Relative error, with values below 1e-300 measured against 1e-300 (subnormal or
    0 there), as tests/ggdcore/kernels_test.cpp measures it."""
    got, want = np.asarray(got, dtype=float), np.asarray(want, dtype=float)
    same = got == want
    return np.where(same, 0.0, np.abs(got - want) / np.maximum(np.abs(want), 1e-300))


def kernel_table():
    """Rows (x, R, beta, pdf, cdf, sf, region) and (p, R, beta, x, region) of
    tests/ggdcore/ggd_kernels_reference.inc (written by ggd_kernels_reference.py)."""
    text = (ROOT / "tests/ggdcore/ggd_kernels_reference.inc").read_text()

    def number(s):
        return float.fromhex(s) if "0x" in s else float(s)

    rows = {"kernel_rows": [], "quantile_rows": []}
    for name in rows:
        body = text[text.index(name):]
        body = body[:body.index("};")]
        for m in re.finditer(r"\{([^{}\"]*), \"([^\"]*)\"\}", body):
            rows[name].append([number(v) for v in m.group(1).split(", ")] + [m.group(2)])
    assert len(rows["kernel_rows"]) > 100 and len(rows["quantile_rows"]) > 100
    return rows["kernel_rows"], rows["quantile_rows"]


def matlab_table(file, name):
    """The rows of the table NAME that tests/distribution/ggd_reference.py writes into
    the test blocks of matlab/FILE."""
    lines = (ROOT / "matlab" / file).read_text().splitlines()
    begin = lines.index(f"%! % ggd_reference.py: {name} table begins")
    end = lines.index(f"%! % ggd_reference.py: {name} table ends")
    rows = [[float(v) for v in l[3:].rstrip(";").split()] for l in lines[begin:end]
            if re.match(r"%! [-0-9]", l)]
    assert len(rows) > 10
    return np.array(rows)


KERNEL_ROWS, QUANTILE_ROWS = kernel_table()


# ---- values against the mpmath tables ----

def test_density_and_tails_match_the_kernel_table():
    x, R, beta, pdf, cdf, sf = (np.array([r[k] for r in KERNEL_ROWS]) for k in range(6))
    for got, want, what in ((ggd.pdf(x, R, beta), pdf, "pdf"), (ggd.cdf(x, R, beta), cdf, "cdf"),
                            (ggd.sf(x, R, beta), sf, "sf")):
        worst = np.argmax(rel_error(got, want))
        assert rel_error(got, want)[worst] <= BOUND, (what, KERNEL_ROWS[worst], got[worst])
    # the logarithms, wherever the table's value is a normal double
    for got, want, what in ((ggd.logpdf(x, R, beta), pdf, "logpdf"),
                            (ggd.logcdf(x, R, beta), cdf, "logcdf"),
                            (ggd.logsf(x, R, beta), sf, "logsf")):
        k = want >= np.finfo(float).tiny
        err = np.abs(got[k] - np.log(want[k])) / np.maximum(1, np.abs(np.log(want[k])))
        assert err.max() <= BOUND, (what, np.array(KERNEL_ROWS, dtype=object)[k][np.argmax(err)])


def test_quantiles_match_the_kernel_table():
    p, R, beta, x = (np.array([r[k] for r in QUANTILE_ROWS]) for k in range(4))
    # For R below 1e-6 one ulp of p moves the quantile by up to a part in 1e9
    # (dx = dp / pdf): there the bound is BOUND plus what one ulp of p moves.
    spread = np.array([r[4].startswith("spread") for r in QUANTILE_ROWS])
    with np.errstate(divide="ignore", over="ignore"):
        moved = np.spacing(p) / ggd.pdf(x, R, beta) / np.abs(x)
    allowed = BOUND + np.where(spread, moved, 0)
    for got, want, what in ((ggd.ppf(p, R, beta), x, "ppf"), (ggd.isf(p, R, beta), -x, "isf")):
        worst = np.argmax(rel_error(got, want) / allowed)
        assert rel_error(got, want)[worst] <= allowed[worst], (what, QUANTILE_ROWS[worst],
                                                               got[worst])


@pytest.mark.parametrize("file, name, method", [
    ("ggdpdf.m", "pdf", "pdf"), ("ggdcdf.m", "cdf", "cdf"), ("ggdinv.m", "inv", "ppf"),
    ("ggdstat.m", "var", "var")])
def test_the_octave_tables(file, name, method):
    t = matlab_table(file, name)
    if method == "var":
        # 1e-12, and below R = 0.05 in proportion to the condition of v, about 2/R
        got = ggd.var(t[:, 0], t[:, 1])
        assert np.all(rel_error(got, t[:, 2]) <= BOUND * np.maximum(1, 0.05 / t[:, 0]))
        return
    got = getattr(ggd, method)(t[:, 0], t[:, 1], t[:, 2])
    assert rel_error(got, t[:, 3]).max() <= BOUND
    if method == "cdf":
        assert rel_error(ggd.sf(t[:, 0], t[:, 1], t[:, 2]), t[:, 4]).max() <= BOUND


def test_where_scipy_gennorm_is_wrong():
    # a flat-topped density near its centre (mpmath values, tests/distribution/ggd_reference.py)
    assert stats.gennorm.cdf(-1e-4, 100) == 0.5 and stats.gennorm.ppf(0.4999, 100) == 0
    assert rel_error(ggd.cdf(-1e-4, 100, 1), 0.49994971467357498) <= 1e-15
    assert rel_error(ggd.ppf(0.4999, 100, 1), -1.9886517023827931e-4) <= BOUND


# ln P(X > x) far beyond the doubles' tail, from mpmath at 60 digits: with a = 1/R and
# z = beta x^R, ln(Q(a, z)/2).
mp.dps = 60
FAR = [(R, beta, z) for R, beta in ((0.3, 1.0), (1.0, 2.0), (1.3, 0.5), (2.0, 0.5), (8.0, 1e10))
       for z in (800.0, 1e4, 1e7)]


@pytest.mark.parametrize("R, beta, z", FAR)
def test_log_tails_where_the_tails_underflow(R, beta, z):
    x = float((mpf(z) / beta) ** (1 / mpf(R)))
    zx = mpf(beta) * mpf(x) ** R  # of the double x
    want = float(mp.log(mp.gammainc(1 / mpf(R), zx, mp.inf, regularized=True) / 2))
    assert ggd.sf(x, R, beta) == 0 and ggd.cdf(-x, R, beta) == 0
    for got in (ggd.logsf(x, R, beta), ggd.logcdf(-x, R, beta)):
        assert abs(got - want) <= BOUND * abs(want), (got, want)
    # the density: ln(R beta^(1/R) / (2 Gamma(1/R))) - z
    lp = float(mp.log(R * mpf(beta) ** (1 / mpf(R)) / (2 * mp.gamma(1 / mpf(R)))) - zx)
    assert abs(ggd.logpdf(x, R, beta) - lp) <= BOUND * abs(lp)


def mp_interval(a, b, R, beta):
    """F(b) - F(a) at 60 digits from the masses of each side of 0: P(1/R, beta |x|^R)
    across 0, the difference of the Q's on one side."""
    R, beta = mpf(R), mpf(beta)
    mass = lambda x, upper: mp.gammainc(1 / R, *((beta * abs(mpf(x)) ** R, mp.inf) if upper
                                                 else (0, beta * abs(mpf(x)) ** R)),
                                        regularized=True)
    if a > b:
        return -mp_interval(b, a, R, beta)
    if a < 0 < b:
        return (mass(a, False) + mass(b, False)) / 2
    lo, hi = (a, b) if a >= 0 else (-b, -a)
    return (mass(lo, True) - mass(hi, True)) / 2


@pytest.mark.parametrize("a, b, R, beta", [
    (30.0, 31.0, 2.0, 0.5),         # far upper tail: F(b) and F(a) both round to 1
    (-31.0, -30.0, 2.0, 0.5),       # the same in the lower tail
    (-1e-8, 1e-8, 100.0, 1.0),      # across the centre of a flat top
    (1e-9, 2e-9, 0.3, 2.0),         # one side, near the centre of a cusp
    (2.0, 1.0, 1.3, 0.7),           # a > b: the negative
    (-np.inf, 0.5, 8.0, 3.0), (-2.0, np.inf, 0.5, 1.0)])
def test_prob_without_cancellation(a, b, R, beta):
    want = float(mp_interval(a, b, R, beta))
    assert rel_error(ggd.prob(a, b, R, beta), want) <= BOUND
    assert rel_error(ggd(R, beta).prob(a, b), want) <= BOUND
    # with a scale: X = 2 Y (exact), through scipy's parsing of loc and scale
    assert rel_error(ggd.prob(2 * a, 2 * b, R, beta, scale=2.0), want) <= BOUND
    assert ggd.prob(1 + a, 1 + b, R, beta, loc=1.0) == pytest.approx(want, rel=1e-6)


# ---- scipy's generic checks of a continuous distribution ----

PARAMS = [(0.5, 1.0), (1.0, 2.0), (1.5, 0.7), (2.0, 0.5), (8.0, 3.0), (100.0, 1.0)]
IDS = [f"R={R} beta={b}" for R, b in PARAMS]


@pytest.mark.parametrize("arg", PARAMS, ids=IDS)
def test_scipy_generic_checks(arg):
    msg = f"ggd{arg}"
    sb.check_cdf_ppf(ggd, arg, msg)
    sb.check_sf_isf(ggd, arg, msg)
    if arg[0] > 1:
        sb.check_pdf(ggd, arg, msg)  # at the median, where R <= 1 makes a cusp
    sb.check_pdf_logpdf(ggd, arg, msg)
    sb.check_pdf_logpdf_at_endpoints(ggd, arg, msg)
    sb.check_cdf_logcdf(ggd, arg, msg)
    sb.check_sf_logsf(ggd, arg, msg)
    sb.check_ppf_broadcast(ggd, arg, msg)
    sb.check_ppf_private(ggd, arg, msg)
    sb.check_retrieving_support(ggd, arg)
    m, v = ggd.stats(*arg)
    sb.check_loc_scale(ggd, arg, m, v, msg)
    sc.check_edge_support(ggd, arg)
    sc.check_named_args(ggd, 0.5, arg, (0, 1), [ggd.pdf, ggd.logpdf, ggd.cdf, ggd.logcdf,
                                                ggd.logsf])
    sc.check_random_state_property(ggd, arg)
    sc.check_pickling(ggd, arg)
    sc.check_freezing(ggd, arg)
    sc.check_meth_dtype(ggd, arg, [ggd.pdf, ggd.logpdf, ggd.cdf, ggd.logcdf, ggd.logsf])
    sc.check_ppf_dtype(ggd, arg)
    with np.errstate(invalid="ignore"):  # its scale -3 is invalid on purpose
        sc.check_entropy_vect_scale(ggd, arg)


@pytest.mark.parametrize("arg", PARAMS, ids=IDS)
def test_density_is_the_derivative_of_the_cdf(arg):
    # central differences of F off the centre, step h of 1e-5 of the
    # interquartile range: error O(h^2 p'' / p) and the rounding of F, 1e-16 / h
    x = ggd.ppf(np.array([0.01, 0.2, 0.35, 0.6, 0.8, 0.99]), *arg)
    h = 1e-5 * (ggd.ppf(0.75, *arg) - ggd.ppf(0.25, *arg))
    slope = (ggd.cdf(x + h, *arg) - ggd.cdf(x - h, *arg)) / (2 * h)
    assert ggd.pdf(x, *arg) == pytest.approx(slope, rel=1e-4)
    # the same through the upper tail
    slope = (ggd.sf(x - h, *arg) - ggd.sf(x + h, *arg)) / (2 * h)
    assert ggd.pdf(x, *arg) == pytest.approx(slope, rel=1e-4)


@pytest.mark.parametrize("arg", PARAMS, ids=IDS)
def test_moments_and_entropy_against_integration(arg):
    msg = f"ggd{arg}"
    m, v, s, k = ggd.stats(*arg, moments="mvsk")
    assert (m, s) == (0.0, 0.0)
    sc.check_normalization(ggd, arg, msg)
    sc.check_moment(ggd, arg, m, v, msg)
    sc.check_mean_expect(ggd, arg, m, msg)
    sc.check_var_expect(ggd, arg, m, v, msg)
    sc.check_skew_expect(ggd, arg, m, v, s, msg)
    sc.check_kurt_expect(ggd, arg, m, v, k, msg)
    # the entropy against scipy's integration of -p ln p
    sc.check_private_entropy(ggd, arg, stats.rv_continuous)
    # even moments beyond the fourth against the integral of x^6 p
    m6 = ggd.expect(lambda x: x ** 6, arg)
    assert ggd.moment(6, *arg) == pytest.approx(m6, rel=1e-7)


def test_closed_forms_of_the_moments():
    # the normal (R = 2, beta = 1/2) and the Laplace (R = 1): kurtosis 0 and 3,
    # entropies ln(2 pi e)/2 and 1 + ln(2/beta)
    assert ggd.stats(2.0, 0.5, moments="vk") == (pytest.approx(1.0, rel=1e-15), 0.0)
    assert ggd.stats(1.0, 2.0, moments="vk") == (pytest.approx(0.5, rel=1e-15),
                                                 pytest.approx(3.0, rel=1e-14))
    assert ggd.entropy(2.0, 0.5) == pytest.approx(0.5 * math.log(2 * math.pi * math.e), rel=1e-15)
    assert ggd.entropy(1.0, 2.0) == pytest.approx(1 + math.log(1.0), abs=1e-15)
    # R -> Inf: the uniform law on [-1, 1], excess kurtosis -6/5
    assert ggd.stats(1e12, 1.0, moments="k") == pytest.approx(-1.2, rel=1e-10)


# ---- the object: frozen and unfrozen, broadcasting, scalars ----

def test_frozen_and_unfrozen_give_the_same_bits():
    x = np.linspace(-4, 4, 41)
    p = np.linspace(0, 1, 21)
    d = ggd(1.3, 0.8)
    for method, at in (("pdf", x), ("logpdf", x), ("cdf", x), ("logcdf", x), ("sf", x),
                       ("logsf", x), ("ppf", p), ("isf", p)):
        got, want = getattr(d, method)(at), getattr(ggd, method)(at, 1.3, 0.8)
        assert np.array_equal(got, want, equal_nan=True), method
        # keywords, and loc and scale at their identity, take the same kernels
        for kwds in ({"R": 1.3, "beta": 0.8}, {"R": 1.3, "beta": 0.8, "loc": 0, "scale": 1}):
            assert np.array_equal(getattr(ggd, method)(at, **kwds), want, equal_nan=True)
    for method in ("mean", "var", "std", "median", "entropy"):
        assert getattr(d, method)() == getattr(ggd, method)(1.3, 0.8), method
    assert d.interval(0.9) == ggd.interval(0.9, 1.3, 0.8)
    assert d.support() == (-np.inf, np.inf)
    assert d.moment(4) == ggd.moment(4, 1.3, 0.8)
    assert np.array_equal(d.rvs(size=50, random_state=4), ggd.rvs(1.3, 0.8, size=50,
                                                                  random_state=4))


def test_broadcasting_and_scalars():
    R = np.array([[0.5], [1.0], [2.0]])
    beta = np.array([1.0, 2.0])
    x = np.linspace(-1, 1, 4).reshape(4, 1, 1)
    got = ggd.cdf(x, R, beta)
    assert got.shape == (4, 3, 2)
    for i, j, k in np.ndindex(got.shape):
        assert got[i, j, k] == ggd.cdf(x[i, 0, 0], R[j, 0], beta[k])
    assert type(ggd.pdf(0.5, 2.0, 1.0)) is float and type(ggd(2.0, 1.0).ppf(0.3)) is float
    assert ggd.pdf([], 1.0, 1.0).shape == (0,)
    assert ggd.var([1.0, 2.0], 1.0).shape == (2,)


def test_loc_and_scale_take_scipys_path():
    # X = loc + scale * Y
    assert ggd.cdf(3.0, 1.5, 2.0, loc=1.0, scale=2.0) == pytest.approx(ggd.cdf(1.0, 1.5, 2.0),
                                                                       rel=1e-15)
    assert ggd.pdf(3.0, 1.5, 2.0, 1.0, 2.0) == pytest.approx(ggd.pdf(1.0, 1.5, 2.0) / 2, rel=1e-15)
    # with scale s, the rate beta s^-R: the same law
    assert ggd.sf(0.7, 1.5, 2.0, scale=3.0) == pytest.approx(ggd.sf(0.7, 1.5, 2.0 * 3.0 ** -1.5),
                                                             rel=1e-14)


def test_fit_with_loc_and_scale_fixed_is_kolvars():
    x = ggd.rvs(0.8, 1.5, size=2000, random_state=7)
    res = kolvar.fit(x)
    assert ggd.fit(x, floc=0, fscale=1) == (res.R, res.beta, 0.0, 1.0)
    # scipy's generic fit otherwise, near the same maximum
    R, beta, loc, scale = ggd.fit(x, fbeta=res.beta, floc=0, fscale=1)
    assert (loc, scale) == (0, 1) and R == pytest.approx(res.R, rel=1e-3)


def test_invalid_parameters_give_nan_and_refused_draws():
    for R, beta in ((0.0, 1.0), (-1.0, 1.0), (np.inf, 1.0), (1.0, 0.0), (np.nan, 1.0)):
        assert math.isnan(ggd.pdf(0.5, R, beta)) and math.isnan(ggd.ppf(0.5, R, beta))
        assert math.isnan(ggd.var(R, beta)) and math.isnan(ggd(R, beta).logsf(2.0))
        with pytest.raises(ValueError):
            ggd.rvs(R, beta, size=3, random_state=1)
    assert math.isnan(ggd.ppf(1.5, 1.0, 1.0)) and math.isnan(ggd.cdf(np.nan, 1.0, 1.0))
    assert (ggd.ppf(0, 2, 1), ggd.ppf(1, 2, 1), ggd.isf(0, 2, 1)) == (-np.inf, np.inf, np.inf)


# ---- draws ----

@pytest.mark.parametrize("arg", PARAMS + [(0.05, 1e-10), (1000.0, 1e300)],
                         ids=IDS + ["R=0.05 beta=1e-10", "R=1000 beta=1e300"])
def test_draws_follow_the_law(arg):
    x = ggd.rvs(*arg, size=20000, random_state=np.random.default_rng(11))
    assert stats.kstest(x, ggd(*arg).cdf).pvalue > 1e-3


def test_a_seed_reproduces_the_draws():
    a = ggd(0.7, 2.0).rvs(size=1000, random_state=5)
    b = ggd.rvs(0.7, 2.0, size=1000, random_state=np.random.default_rng(5))
    assert np.array_equal(a, b)
    assert not np.array_equal(a, ggd.rvs(0.7, 2.0, size=1000, random_state=6))
    # numpy's RandomState and the distribution's own random_state serve as well
    c = ggd.rvs(0.7, 2.0, size=1000, random_state=np.random.RandomState(5))
    assert stats.kstest(c, ggd(0.7, 2.0).cdf).pvalue > 1e-3
    d = ggd(0.7, 2.0)
    d.random_state = 8
    first = d.rvs(size=10)
    d.random_state = 8
    assert np.array_equal(first, d.rvs(size=10))


def test_numpys_fills_give_the_generators_numbers():
    # the core calls numpy's C fills itself: the draws and the generator's state after
    # them are those of the same draw through the Generator's methods, over two spans
    R = np.array([0.4, 1.0, 2.5]).repeat(400000)
    direct_rng, called_rng = np.random.default_rng(3), np.random.default_rng(3)
    direct, _ = _core.ggd_draw_bits(R, np.ones(1), R.size, direct_rng.bit_generator)
    called, _ = _core.ggd_draw(R, np.ones(1), R.size,
                               lambda out: called_rng.standard_normal(out=out),
                               lambda out: called_rng.random(out=out))
    assert direct.tobytes() == called.tobytes()
    assert direct_rng.random() == called_rng.random()


def test_draws_take_shapes_and_arrays_of_parameters():
    rng = np.random.default_rng(2)
    assert type(ggd.rvs(1.0, 1.0, random_state=rng)) in (float, np.float64)
    assert ggd.rvs(1.0, 1.0, size=(3, 4), random_state=rng).shape == (3, 4)
    assert ggd.rvs(1.0, 1.0, size=0, random_state=rng).shape == (0,)
    # beyond one block of the core, with an exponent per column
    R = np.array([0.5, 1.0, 3.0])
    x = ggd.rvs(R, 1.0, size=(30000, 3), random_state=rng)
    for j in range(3):
        assert stats.kstest(x[:, j], ggd(R[j], 1.0).cdf).pvalue > 1e-3


class FailingGenerator(np.random.RandomState):
    def random_sample(self, size=None):
        raise OSError("no entropy today")


def test_a_generators_error_reaches_the_caller():
    with pytest.raises(OSError, match="no entropy today"):
        ggd.rvs(2.0, 1.0, size=70000, random_state=FailingGenerator(1))
    # and the next draw is whole
    assert np.all(np.isfinite(ggd.rvs(2.0, 1.0, size=70000, random_state=1)))


# ---- scipy's functions that take a distribution ----

def test_kstest_probplot_and_goodness_of_fit_take_it():
    d = ggd(1.5, 2.0)
    x = d.rvs(size=500, random_state=3)
    assert stats.kstest(x, d.cdf).pvalue > 1e-3
    assert stats.kstest(x, ggd.cdf, args=(1.5, 2.0)).pvalue > 1e-3
    (osm, osr), (slope, intercept, r) = stats.probplot(x, dist=d)
    assert r > 0.99 and slope == pytest.approx(1, abs=0.1)
    known = {"R": 1.5, "beta": 2.0, "loc": 0.0, "scale": 1.0}
    res = stats.goodness_of_fit(ggd, x, known_params=known, statistic="ad",
                                n_mc_samples=99, random_state=4)
    assert res.pvalue > 1e-3 and np.isfinite(res.statistic)
    # a law that is not the data's is rejected
    wrong = dict(known, R=0.5)
    res = stats.goodness_of_fit(ggd, x, known_params=wrong, statistic="ks", n_mc_samples=99,
                                random_state=4)
    assert res.pvalue <= 0.02
    # R and beta fitted by the core for each sample (ggd.fit with floc=0, fscale=1)
    res = stats.goodness_of_fit(ggd, x, known_params={"loc": 0.0, "scale": 1.0},
                                statistic="ad", n_mc_samples=99, random_state=5)
    assert res.pvalue > 1e-3
    assert res.fit_result.params.R == kolvar.fit(x).R
    # one parameter fitted by scipy's generic fit
    res = stats.goodness_of_fit(ggd, x[:200], known_params={"R": 1.5, "loc": 0.0, "scale": 1.0},
                                statistic="cvm", n_mc_samples=19, random_state=4)
    assert res.fit_result.params.beta == pytest.approx(2.0, rel=0.3)
