"""kolvar.CellCounts: chunks added in any order, merges and pickled counts fit as
kolvar.fit fits all the data at once, bit for bit (whole-number weights, censoring,
zeros); the cells it keeps; its refusals, named as kolvar's other functions name them."""

import copy
import pickle

import numpy as np
import pytest

import kolvar

rng = np.random.default_rng(20270102)
integers = np.round(8 * rng.standard_normal(20000))
integers[:50] = -0.0
weights = rng.integers(0, 5, integers.size).astype(float)
marks = np.abs(integers) >= 20

# label, x, weights, censored, resolution
CASES = [
    ("integers and signed zeros", integers, None, None, 1.0),
    ("whole weights with zeros", integers / 4, weights, None, 0.25),
    ("clipped at 20 and censored", np.clip(integers, -20, 20), weights, marks, 1.0),
]


def bits(r):
    return (r.R, r.beta, r.nll, r.n, r.status, r.ci.tobytes(), r.cov.tobytes())


def chunks(x, w, c, cuts):
    for a, b in zip(cuts[:-1], cuts[1:]):
        yield x[a:b], None if w is None else w[a:b], None if c is None else c[a:b]


@pytest.mark.parametrize("label, x, w, c, delta", CASES, ids=[c[0] for c in CASES])
def test_chunks_merges_and_pickles_fit_as_the_whole(label, x, w, c, delta):
    whole = bits(kolvar.fit(x, w, censored=c, resolution=delta))
    cuts = [0, 1, 7000, 7000, 13001, x.size]  # one empty chunk
    parts = list(chunks(x, w, c, cuts))
    forward, backward, left, right = (kolvar.CellCounts(delta) for _ in range(4))
    for k, (xs, ws, cs) in enumerate(parts):
        forward.add(xs, ws, cs)
        backward.add(*parts[len(parts) - 1 - k])
        (left if k % 2 else right).add(xs, weights=ws, censored=cs)
    right.merge(left)
    for counts in (forward, backward, right, pickle.loads(pickle.dumps(forward)),
                   copy.deepcopy(forward)):
        assert bits(counts.fit()) == whole
    values, censored, counts = forward.cells
    assert counts.sum() == (x.size if w is None else w.sum())
    assert np.all(np.diff(values[~censored]) > 0) and np.all(values >= 0)
    with pytest.raises(ValueError):
        values[0] = 1  # read only


def test_cells_are_the_distinct_magnitudes_with_summed_weights():
    counts = kolvar.CellCounts(0.5)
    counts.add([1.5, -1.5, 0.0, 2.0, 2.0], [1, 2, 3, 0, 4], [0, 0, 0, 1, 1])
    counts.add([-0.0, 1.5])
    values, censored, summed = counts.cells
    assert values.tolist() == [0.0, 1.5, 2.0]
    assert censored.tolist() == [False, False, True]
    assert summed.tolist() == [4.0, 4.0, 4.0]
    assert counts.resolution == 0.5


def test_warnings_name_the_method():
    counts = kolvar.CellCounts(1)
    counts.add([1.0, 2.0, -1.0])  # too few to bend the likelihood below the cap
    with pytest.warns(kolvar.CapWarning, match=r"^kolvar\.CellCounts\.fit: ") as caught:
        assert counts.fit().status == "cap"
    assert caught[0].filename == __file__


def test_values_off_the_grid_warn_as_fit_warns():
    x = integers.copy()
    x[[10, 15000]] = [2.5, -3.25]
    with pytest.warns(kolvar.OffGridWarning) as expected:
        kolvar.fit(x, resolution=1.0)
    counts = kolvar.CellCounts(1.0)
    for part in (x[:12000], x[12000:]):
        counts.add(part)
    for c in (counts, pickle.loads(pickle.dumps(counts))):
        with pytest.warns(kolvar.OffGridWarning) as caught:
            c.fit()
        assert str(caught[0].message).replace("CellCounts.fit", "fit") == str(expected[0].message)
    # a state stored by 1.4.0 (no grid check: its first eight numbers) fits the same
    old = kolvar.CellCounts.__new__(kolvar.CellCounts)
    old.__setstate__(counts.__getstate__()[:8])
    assert bits(old.fit()) == bits(kolvar.fit(x, resolution=1.0))


def one_cell():
    counts = kolvar.CellCounts(1)
    counts.add([3.0])
    return counts


@pytest.mark.parametrize("call, kind, message", [
    (lambda: kolvar.CellCounts(None), TypeError,
     r"^kolvar\.CellCounts: resolution must be a positive finite number"),
    (lambda: kolvar.CellCounts(0), ValueError,
     r"^kolvar\.CellCounts: cell counts hold the cells of one resolution.*exact values"),
    (lambda: kolvar.CellCounts(1).merge(kolvar.CellCounts(2)), ValueError,
     r"^kolvar\.CellCounts\.merge: .*another resolution cannot be merged.*\(resolution = 2\.0\)"),
    (lambda: kolvar.CellCounts(1).merge([1, 2]), TypeError, r"must be a CellCounts"),
    (lambda: kolvar.CellCounts(1).add([1, np.nan]), ValueError,
     r"^kolvar\.CellCounts\.add: the observations to fit must be finite.*\(x\[1\] = nan\)"),
    (lambda: kolvar.CellCounts(1).add([1, 2], [1]), ValueError,
     r"^kolvar\.CellCounts\.add: the frequencies must have the shape of x"),
    (lambda: kolvar.CellCounts(1).fit(), ValueError, r"^kolvar\.CellCounts\.fit: x is empty"),
    (lambda: one_cell().fit(alpha=1), ValueError,
     r"^kolvar\.CellCounts\.fit: alpha must be a number between 0 and 1"),
])
def test_refusals(call, kind, message):
    with pytest.raises(kind, match=message):
        call()


def test_a_refused_chunk_adds_nothing():
    counts = kolvar.CellCounts(1)
    counts.add([3.0, -2.0])
    with pytest.raises(ValueError):
        counts.add([5.0, np.inf])
    assert counts.cells[0].tolist() == [2.0, 3.0]
    weightless = kolvar.CellCounts(1)
    weightless.add([1.0, 2.0], [0, 0])  # a chunk may weigh nothing, the whole may not
    with pytest.raises(ValueError, match="the weights sum to 0"):
        weightless.fit()
    weightless.add([1.0, 2.0, -1.0])
    with pytest.warns(kolvar.CapWarning):
        assert weightless.fit().n == 3
