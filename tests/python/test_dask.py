"""kolvar.dask on a cluster of two worker processes started here: the fit of a
chunked array against kolvar.fit of the same data in memory (bit for bit on cells,
within the stated bound on exact values), many fits against the serial loop, and
the results pickled, as they travel between the client and the workers."""

import pickle
import subprocess
import sys
import warnings

import dask
import dask.array as da
import dask.bag as db
import distributed
import numpy as np
import pytest

import kolvar
import kolvar.dask

from conftest import same_bits

FIELDS = ("R", "beta", "ci", "cov", "nll", "n", "status")


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, processes=True, threads_per_worker=1,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as c:
        yield c


def assert_same(got, expected, label):
    for name in FIELDS:
        a, b = getattr(got, name), getattr(expected, name)
        if name == "status":
            assert a == b, f"{label}: status {a!r}, expected {b!r}"
            continue
        a, b = np.asarray(a, np.float64).reshape(-1), np.asarray(b, np.float64).reshape(-1)
        assert all(map(same_bits, a, b)), (
            f"{label}: {name} = {[v.hex() for v in a]}, expected {[v.hex() for v in b]}")


def quiet(call, *args, **kwds):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return call(*args, **kwds)


def test_workers_import_the_package_under_test(client):
    files = client.run(lambda: __import__("kolvar").__file__)
    assert set(files.values()) == {kolvar.__file__}, files
    # import kolvar alone does not import Dask
    run = subprocess.run([sys.executable, "-c", "import sys, kolvar; "
                          "print(sorted(m for m in sys.modules if m.split('.')[0] in "
                          "('dask', 'distributed')))"], capture_output=True, text=True)
    assert run.returncode == 0 and run.stdout.strip() == "[]", (run.stdout, run.stderr)


def distinct(x, c, w):
    """The distinct (value, mark) pairs of x and c with their summed weights w."""
    pairs, which = np.unique(np.stack([x, c], axis=1), axis=0, return_inverse=True)
    return pairs[:, 0], np.bincount(which.reshape(-1), w, len(pairs)), pairs[:, 1]


# R, resolution, bound of the clipping (censored beyond it; None: no censoring),
# weights ("ones": none given, "whole": whole numbers 0 to 3 given)
CELL_CASES = [(1.0, 0.1, None, "ones"), (0.5, 0.01, 3.0, "ones"), (2.0, 0.25, 1.5, "whole"),
              (4.0, 0.5, None, "whole"), (1.3, 1.0, 2.0, "ones")]
CHUNKS = [20_000, 7_777, 1_000]


@pytest.mark.parametrize("R, delta, bound, weights", CELL_CASES)
def test_cell_fit_is_the_fit_in_memory(client, R, delta, bound, weights):
    rng = np.random.default_rng(int(100 * R + 10 * delta))
    x = np.round(kolvar.ggd(R, 1.0).rvs(size=20_000, random_state=rng) / delta) * delta
    c = np.zeros(x.size, bool)
    if bound is not None:
        c = np.abs(x) >= bound
        x = np.where(c, np.sign(x) * bound, x)
    w = np.ones(x.size) if weights == "ones" else rng.integers(0, 4, x.size).astype(np.float64)
    given = {} if weights == "ones" else {"weights": w}
    marks = {} if bound is None else {"censored": c}
    in_memory = quiet(kolvar.fit, x, resolution=delta, **given, **marks)
    v, n, m = distinct(x, c.astype(np.float64), w)
    assert_same(quiet(kolvar.fit, v, weights=n, censored=m, resolution=delta), in_memory,
                "in memory, distinct values with their counts")
    for chunks in CHUNKS:
        arrays = {k: da.from_array(a, chunks=chunks) for k, a in {**given, **marks}.items()}
        got = quiet(kolvar.dask.fit, da.from_array(x, chunks=chunks), resolution=delta, **arrays)
        assert_same(got, in_memory, f"chunks of {chunks}")
    # a matrix in blocks of both dimensions, weights and marks given as numpy arrays
    grid = da.from_array(x.reshape(100, 200), chunks=(30, 70))
    got = quiet(kolvar.dask.fit, grid, resolution=delta, **{k: a.reshape(100, 200)
                                                            for k, a in {**given, **marks}.items()})
    assert_same(got, in_memory, "blocks of 30 x 70")
    assert np.array_equal(got.cells[1], in_memory.cells[1])


def test_fractional_weights_within_the_last_bits(client):
    # summed in another order than in memory: R and beta within 1e-13, as documented
    rng = np.random.default_rng(8)
    x = np.round(rng.laplace(size=30_000) / 0.1) * 0.1
    w = rng.random(x.size)
    in_memory = kolvar.fit(x, weights=w, resolution=0.1)
    got = kolvar.dask.fit(da.from_array(x, chunks=999), weights=da.from_array(w, chunks=999),
                          resolution=0.1)
    for name in ("R", "beta", "nll", "n"):
        a, b = getattr(got, name), getattr(in_memory, name)
        assert abs(a - b) <= 1e-13 * abs(b), (name, a, b)
    assert got.status == in_memory.status


# R, scale, samples; the fits of exact values gathered to 16 bits against the fit in
# memory: R within 1e-8, beta and the bounds within 1e-6 relative, the same status
EXACT_CASES = [(0.1, 1.0, 20_000), (0.5, 1e-5, 100_000), (1.0, 1e8, 50_000), (2.0, 1.0, 100_000),
               (5.0, 3.0, 20_000), (12.0, 1.0, 100_000), (19.0, 1.0, 2_000)]


@pytest.mark.parametrize("R, scale, size", EXACT_CASES)
def test_exact_values_agree_as_documented(client, R, scale, size):
    rng = np.random.default_rng(int(10 * R) + size)
    x = kolvar.ggd(R, 1.0).rvs(size=size, random_state=rng) * scale
    in_memory = quiet(kolvar.fit, x)
    got = quiet(kolvar.dask.fit, da.from_array(x, chunks=size // 7 + 1))
    assert got.status == in_memory.status
    assert abs(got.R - in_memory.R) <= 1e-8 * in_memory.R, (got.R, in_memory.R)
    assert abs(got.beta - in_memory.beta) <= 1e-6 * in_memory.beta, (got.beta, in_memory.beta)
    assert np.allclose(got.ci, in_memory.ci, rtol=1e-6, atol=0)
    assert abs(got.nll - in_memory.nll) <= 1e-6 * abs(in_memory.nll)
    assert got.n == in_memory.n == size


def test_exact_values_of_few_bits_stay_exact(client):
    # integers below 2^16 and exact zeros: the fit of their distinct values with their
    # counts, bit for bit, exact zeros and all (status zeros)
    rng = np.random.default_rng(4)
    x = np.round(rng.laplace(size=50_000) * 1000)
    for x, status in ((x[x != 0], "interior"),
                      (np.r_[np.zeros(5_000), rng.integers(1, 9, 50)].astype(np.float64), "zeros")):
        v, n = np.unique(x, return_counts=True)
        expected = quiet(kolvar.fit, v, weights=n.astype(np.float64))
        got = quiet(kolvar.dask.fit, da.from_array(x, chunks=4_096))
        assert_same(got, expected, "integers")
        assert got.status == status


def test_refusals_name_the_value(client):
    x = da.from_array(np.r_[np.arange(1.0, 100.0), np.nan], chunks=30)
    cases = [
        (lambda: kolvar.dask.fit(x, resolution=1.0), ValueError, "must be finite",
         "(x holds nan)"),
        # -1 and 2 on one value in two chunks: the negative weight is refused, not summed
        (lambda: kolvar.dask.fit(da.from_array(np.ones(4), chunks=2), weights=[-1, 1, 2, 1]),
         ValueError, "non-negative", "(weights holds -1.0)"),
        (lambda: kolvar.dask.fit(x, weights=np.ones(3)), ValueError, "shape of x",
         "weights of shape (3,), x of shape (100,)"),
        (lambda: kolvar.dask.fit(x, resolution=-1.0), ValueError, "resolution", "(resolution = -1.0)"),
        (lambda: kolvar.dask.fit(x, bits=0), ValueError, "bits", "not 0"),
        (lambda: kolvar.dask.fit(x.astype(complex)), TypeError, "real numbers", "complex128"),
        (lambda: kolvar.dask.fit(da.zeros(10, chunks=3), weights=np.zeros(10)), ValueError,
         "weights", "0"),
    ]
    for call, kind, words, detail in cases:
        with pytest.raises(kind) as info:
            call()
        text = str(info.value)
        assert text.startswith("kolvar.dask.fit: ") and words in text and detail in text, text


def test_warnings_name_kolvar_dask_fit(client):
    x = np.linspace(-1.0, 1.0, 2_001)  # evenly spread: no maximum below the cap
    with pytest.warns(kolvar.CapWarning, match=r"^kolvar\.dask\.fit: the likelihood has no "):
        r = kolvar.dask.fit(da.from_array(x, chunks=500), resolution=0.001)
    assert r.status == "cap"


def many_sets(count):
    rng = np.random.default_rng(11)
    shapes = rng.choice([0.5, 1.0, 2.0, 8.0], count)
    return [kolvar.ggd(R, 1.0).rvs(size=int(rng.integers(3, 300)), random_state=rng)
            for R in shapes]


def test_thousand_fits_are_the_serial_loop(client):
    sets = many_sets(1000)
    serial = [quiet(kolvar.fit, x) for x in sets]
    bag = db.from_sequence(sets, npartitions=13)
    futures = client.scatter(sets)
    delayed = [dask.delayed(np.asarray)(x) for x in sets]
    for label, collection in (("bag", bag), ("futures", futures), ("delayed", delayed)):
        res = quiet(kolvar.dask.fit_many, collection)
        assert res.shape == (1000,)
        for i, (got, expected) in enumerate(zip(res.results, serial)):
            assert_same(got, expected, f"{label}, data set {i}")
    # the warnings of kolvar.fit_many, once a kind, naming the first set of the whole
    with warnings.catch_warnings(record=True) as ours:
        warnings.simplefilter("always")
        kolvar.dask.fit_many(bag)
    with warnings.catch_warnings(record=True) as theirs:
        warnings.simplefilter("always")
        kolvar.fit_many(sets)
    assert [str(w.message) for w in ours] == [
        str(w.message).replace("kolvar.fit_many:", "kolvar.dask.fit_many:") for w in theirs]


def test_many_fits_with_weights_cells_and_refusals(client):
    rng = np.random.default_rng(12)
    sets = [np.round(rng.laplace(size=400), 1) for _ in range(40)]
    ws = [rng.integers(1, 4, x.size).astype(np.float64) for x in sets]
    cs = [np.abs(x) > 2 for x in sets]
    res = kolvar.dask.fit_many(sets, ws, censored=cs, resolution=0.1, per_task=3)
    for i in range(40):
        assert_same(res[i], kolvar.fit(sets[i], ws[i], censored=cs[i], resolution=0.1), f"set {i}")
    # refused sets named by their place in the whole collection, past the first partition
    bad = sets[:30] + [np.array([1.0, np.inf])] + sets[:5]
    with pytest.raises(ValueError, match=r"^kolvar\.dask\.fit_many: data set 30: .*x\[1\] = inf"):
        kolvar.dask.fit_many(db.from_sequence(bad, npartitions=4))
    with pytest.raises(TypeError, match=r"^kolvar\.dask\.fit_many: data set 31: x must be"):
        kolvar.dask.fit_many(sets[:31] + [np.array(["a"])], per_task=4)
    res = kolvar.dask.fit_many(db.from_sequence(bad, npartitions=4), errors="nan", resolution=0.1)
    assert res.status[30] == "refused" and np.isnan(res.R[30]) and res.status[29] == "interior"


def assert_same_object(got, expected, label):
    assert type(got) is type(expected)
    assert_same(got, expected, label)
    for name in ("ci", "cov"):
        assert not getattr(got, name).flags.writeable, f"{label}: {name} writeable"


def test_results_and_distributions_pickle(client):
    rng = np.random.default_rng(13)
    x = rng.laplace(size=500)
    r = kolvar.fit(np.round(x, 1), resolution=0.1)
    r.dist, r.cells  # cached: pickled with the result
    batch = quiet(kolvar.fit_many, many_sets(5))
    for protocol in (2, pickle.HIGHEST_PROTOCOL):
        s = pickle.loads(pickle.dumps(r, protocol))
        assert_same_object(s, r, "FitResult")
        assert s.dist.args == r.dist.args and s.dist.pdf(0.3) == r.dist.pdf(0.3)
        assert all(np.array_equal(a, b) for a, b in zip(s.cells, r.cells))
        b = pickle.loads(pickle.dumps(batch, protocol))
        assert type(b) is type(batch) and b.shape == batch.shape and b.alpha == batch.alpha
        for got, expected in zip(b.results, batch.results):
            assert_same_object(got, expected, "BatchFitResult")
        assert all(not getattr(b, k).flags.writeable for k in ("R", "beta", "ci", "status"))
        g = pickle.loads(pickle.dumps(kolvar.ggd, protocol))
        assert type(g) is type(kolvar.ggd) and (g.name, g.shapes) == ("ggd", "R, beta")
        assert g.cdf(0.7, 1.5, 2.0) == kolvar.ggd.cdf(0.7, 1.5, 2.0)
        frozen = kolvar.ggd(1.5, 2.0)
        f = pickle.loads(pickle.dumps(frozen, protocol))
        assert type(f) is type(frozen) and (f.args, f.kwds) == (frozen.args, frozen.kwds)
        assert f.ppf(0.9) == frozen.ppf(0.9) and f.prob(0.1, 0.2) == frozen.prob(0.1, 0.2)
    # made on a worker, unpickled here
    assert_same_object(client.submit(kolvar.fit, x).result(), kolvar.fit(x), "from a worker")
