"""Many fits in one call: fit(x, axis=...) and fit_many give, for every data set,
the numbers of fit on that data set alone, bit for bit, whatever the thread count
and the kinds of observation; a refusal names its data set and element."""

import warnings

import numpy as np
import pytest

import kolvar

THREADS = (1, 2, 3, 8)


def bits(a):
    return np.ascontiguousarray(a, dtype=np.float64).view(np.uint64)


def assert_same(batch, index, single):
    """The batch's entry at index holds single's numbers, bit for bit."""
    for name in ("R", "beta", "nll", "n", "scale"):
        assert bits(getattr(batch, name)[index]) == bits(getattr(single, name)), name
    for name in ("ci", "cov"):
        assert np.array_equal(bits(getattr(batch, name)[index]), bits(getattr(single, name))), name
    assert batch.status[index] == single.status


def single(x, **kw):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return kolvar.fit(x, **kw)


@pytest.fixture(scope="module")
def images():
    rng = np.random.default_rng(3)
    return rng.laplace(size=(3, 40, 5)) * rng.gamma(2.0, size=(1, 1, 5))


@pytest.mark.filterwarnings("ignore::kolvar.CapWarning")
@pytest.mark.parametrize("threads", THREADS)
@pytest.mark.parametrize("axis", [0, -1, 1, (0, 1), (2, 0)])
def test_each_slice_is_its_single_fit(images, axis, threads):
    res = kolvar.fit(images, axis=axis, threads=threads)
    axes = tuple(a % 3 for a in (axis if isinstance(axis, tuple) else (axis,)))
    other = [d for d in range(3) if d not in axes]
    assert res.shape == tuple(images.shape[d] for d in other)
    moved = np.moveaxis(images, axes, range(3 - len(axes), 3))
    for index in np.ndindex(res.shape):
        assert_same(res, index, single(moved[index]))
    assert len(res.results) == len(res)
    assert res.results[0].R == res.R.reshape(-1)[0]


def test_axis_zero_fits_columns_and_none_pools():
    x = np.random.default_rng(4).normal(size=(300, 4))
    res = kolvar.fit(x, axis=0)
    assert res.shape == (4,)
    for j in range(4):
        assert_same(res, j, single(x[:, j]))
    pooled = kolvar.fit(x)
    assert isinstance(pooled, kolvar.FitResult) and pooled.n == x.size


@pytest.mark.parametrize("threads", THREADS)
def test_mixed_kinds_of_observation(threads):
    rng = np.random.default_rng(5)
    x = rng.laplace(size=(6, 200))
    w = rng.integers(0, 4, size=x.shape).astype(float)
    clipped = np.clip(x, -1.5, 1.5)
    marks = np.abs(x) >= 1.5
    q = np.round(x * 4) / 4
    cases = [
        (dict(x=x), {}),
        (dict(x=x, weights=w), {}),
        (dict(x=clipped, censored=marks), {}),
        (dict(x=q, resolution=0.25), {}),
        (dict(x=q, weights=w, resolution=0.25, alpha=0.01), {}),
    ]
    for kw, _ in cases:
        data = kw.pop("x")
        res = kolvar.fit(data, axis=1, threads=threads, **kw)
        sliced = {k: v for k, v in kw.items() if k in ("weights", "censored")}
        for i in range(data.shape[0]):
            one = {k: (v[i] if k in sliced else v) for k, v in kw.items()}
            assert_same(res, i, single(data[i], **one))
        many = kolvar.fit_many(list(data), **{k: (list(v) if k in sliced else v) for k, v in kw.items()},
                               threads=threads)
        for i in range(data.shape[0]):
            assert_same(many, i, single(data[i], **{k: (v[i] if k in sliced else v) for k, v in kw.items()}))


@pytest.mark.filterwarnings("ignore::kolvar.CapWarning")
def test_fit_many_takes_arrays_of_any_shape_and_length():
    rng = np.random.default_rng(6)
    sets = [rng.normal(size=n) for n in (1, 2, 50, 1000)] + [rng.laplace(size=(20, 3))]
    res = kolvar.fit_many(sets, threads=3)
    assert res.shape == (len(sets),)
    for i, s in enumerate(sets):
        assert_same(res, i, single(s))
    assert kolvar.fit_many([]).shape == (0,)


def test_refusals_name_the_data_set_and_element():
    x = np.ones((4, 3))
    x[2, 1] = np.nan
    with pytest.raises(ValueError, match=r"kolvar\.fit: data set 1: .*finite.*\(x\[2, 1\] = nan\)"):
        kolvar.fit(x, axis=0)
    with pytest.raises(ValueError, match=r"data set 2: .*finite.*\(x\[2, 1\] = nan\)"):
        kolvar.fit(x, axis=1)
    with pytest.raises(ValueError, match=r"kolvar\.fit_many: data set 1: .*finite.*\(x\[2, 1\] = nan\)"):
        kolvar.fit_many([np.ones(3), x])
    with pytest.raises(ValueError, match=r"data set 0: nothing to fit"):
        kolvar.fit_many([np.zeros(5), np.ones(5)])
    for errors in ("raise", "nan"):  # a refusal of the call, not of a data set
        with pytest.raises(ValueError, match=r"kolvar\.fit: alpha must be .*\(alpha = 2\.0\)"):
            kolvar.fit(np.ones((2, 2)) + [[0, 1], [2, 3]], axis=0, alpha=2.0, errors=errors)
    with pytest.raises(ValueError, match=r"weights of shape \(3,\), x of shape \(4, 3\)"):
        kolvar.fit(x, weights=np.ones(3), axis=0)
    with pytest.raises(TypeError, match=r"fit_many: data set 1: x must be an array of real"):
        kolvar.fit_many([np.ones(3), ["a", "b"]])
    with pytest.raises(ValueError, match=r"2 weights for 3 data sets"):
        kolvar.fit_many([x, x, x], weights=[None, None])
    for bad, kind in ((0, ValueError), (1.5, TypeError), (True, TypeError)):
        with pytest.raises(kind, match="threads"):
            kolvar.fit(x, axis=0, threads=bad)
    with pytest.raises(np.AxisError):
        kolvar.fit(x, axis=2)
    with pytest.raises(ValueError, match="repeats"):
        kolvar.fit(x, axis=(0, -2))


def test_errors_nan_marks_refused_sets_and_warnings_are_counted():
    rng = np.random.default_rng(7)
    frames = rng.laplace(size=(5, 100))
    frames[1] = 0           # a silent frame: nothing to fit
    frames[3, :60] = 0      # exact zeros drive R towards 0
    frames[4, :70] = 0
    with pytest.warns(kolvar.ZerosWarning, match=r"data set 3 \(and 1 more data sets\)") as seen:
        res = kolvar.fit(frames, axis=1, errors="nan")
    assert seen[0].filename == __file__  # the caller's line
    assert list(res.status) == ["interior", "refused", "interior", "zeros", "zeros"]
    assert np.isnan(res.R[1]) and res.results[1] is None
    assert_same(res, 0, single(frames[0]))
    assert_same(res, 3, single(frames[3]))


@pytest.mark.parametrize("threads", THREADS)
def test_plain_fits_along_an_axis_are_the_drivers(threads):
    rng = np.random.default_rng(8)
    x = rng.laplace(size=(7, 120, 3))
    g = rng.uniform(0.5, 2.0, size=x.shape)
    for axis in (1, (0, 1), -1):
        R, beta = kolvar.kolvar(x, 1e-10, axis=axis, threads=threads)
        Rw, beta_w = kolvar.wkolvar(x, g, axis=axis, threads=threads)
        axes = tuple(a % 3 for a in (axis if isinstance(axis, tuple) else (axis,)))
        moved = np.moveaxis(x, axes, range(3 - len(axes), 3))
        weights = np.moveaxis(g, axes, range(3 - len(axes), 3))
        assert R.shape == moved.shape[:3 - len(axes)]
        for index in np.ndindex(R.shape):
            one = kolvar.kolvar(moved[index].reshape(-1), 1e-10)
            assert (bits(R[index]), bits(beta[index])) == (bits(one[0]), bits(one[1]))
            one = kolvar.wkolvar(moved[index].reshape(-1), weights[index].reshape(-1))
            assert (bits(Rw[index]), bits(beta_w[index])) == (bits(one[0]), bits(one[1]))


def test_plain_refusals_along_an_axis():
    x = np.ones((3, 4))
    g = np.ones((3, 4))
    g[:, 2] = [1, -1, 0]  # column 2 sums to 0
    with pytest.raises(ValueError, match=r"wkolvar: data set 2: the weights sum to 0"):
        kolvar.wkolvar(x, g, axis=0)
    g[1, 3] = np.inf
    with pytest.raises(ValueError, match=r"data set 1: weights must be finite \(g\[1, 3\] = inf\)"):
        kolvar.wkolvar(x, g, axis=1)
    with pytest.raises(ValueError, match=r"g of shape \(4,\), x of shape \(3, 4\)"):
        kolvar.wkolvar(x, np.ones(4), axis=0)
    with pytest.raises(ValueError, match=r"kolvar needs a real vector as input \(slices"):
        kolvar.kolvar(np.ones((0, 3)), axis=0)
    with pytest.raises(TypeError, match="kolvar needs a real vector"):
        kolvar.kolvar(np.array([["a"]]), axis=0)
