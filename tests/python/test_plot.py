"""FitResult.plot and FitResult.cells: the panels drawn for exact, quantized and
censored data (checked against scipy.stats.gennorm and numpy's own histogram and
counts), the PNG written headless, the ax and fig arguments, and that import
kolvar does not need matplotlib."""

import os
import subprocess
import sys
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
import pytest  # noqa: E402
from matplotlib.lines import Line2D  # noqa: E402
from matplotlib.patches import StepPatch  # noqa: E402
from scipy import stats  # noqa: E402

import kolvar  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
STEP = 0.5


@pytest.fixture(autouse=True)
def close_figures():
    yield
    plt.close("all")


@pytest.fixture(scope="module")
def laplace():
    return np.random.default_rng(23).laplace(0.0, 1.0, 1500)


def gennorm(res):
    return stats.gennorm(res.R, scale=res.beta ** (-1 / res.R))


def lines(ax, marker):
    return [line for line in ax.get_lines() if line.get_marker() == marker]


def written_png(fig, path):
    fig.savefig(path, dpi=60)
    assert path.read_bytes()[:8] == PNG_SIGNATURE
    height, width = matplotlib.image.imread(path).shape[:2]
    assert (width, height) == (660, 270)  # 11 x 4.5 inches at 60 dpi


def check_layout(fig, res, left_label):
    hist, qq = fig.axes
    assert (hist.get_yscale(), qq.get_yscale()) == ("log", "linear")
    assert (hist.get_xlabel() != "" and hist.get_ylabel() == left_label
            and "quantile" in qq.get_xlabel() and qq.get_ylabel() != "")
    legend = "\n".join(t.get_text() for t in hist.get_legend().get_texts())
    # the estimates and both bounds of each interval, in the legend
    for value in (res.R, res.beta, *res.ci.ravel()):
        assert f"{value:.4g}" in legend
    assert "95 %" in legend and res.status in fig._suptitle.get_text()


def check_qq(ax, res, positions, values):
    """The Q-Q panel's points: the values against gennorm's quantiles at the
    positions; the reference line y = x."""
    (points,) = lines(ax, ".")
    np.testing.assert_array_equal(points.get_ydata(), values)
    np.testing.assert_allclose(points.get_xdata(), gennorm(res).ppf(positions), rtol=1e-9)
    (ref,) = lines(ax, "None")
    np.testing.assert_array_equal(ref.get_xdata(), ref.get_ydata())


def test_exact_data(laplace, tmp_path):
    res = kolvar.fit(laplace)
    fig = res.plot()
    assert len(fig.axes) == 2 and res.cells is None
    check_layout(fig, res, "density")
    written_png(fig, tmp_path / "exact.png")
    hist, qq = fig.axes

    # the histogram: numpy's density histogram on the drawn edges, empty bins lifted
    # to the foot of the axis, which is the bottom of the view
    (stairs,) = [p for p in hist.patches if isinstance(p, StepPatch)]
    heights, edges = stairs.get_data()[:2]
    expected, _ = np.histogram(laplace, edges, density=True)
    foot = hist.get_ylim()[0]
    np.testing.assert_allclose(heights, np.maximum(expected, foot), rtol=1e-12)
    assert foot == pytest.approx(expected[expected > 0].min() / 2)
    assert (edges[0], edges[-1]) == (laplace.min(), laplace.max())
    # the fitted density over the range, 0 included
    (curve,) = lines(hist, "None")
    t = curve.get_xdata()
    assert t[0] == edges[0] and t[-1] == edges[-1] and 0.0 in t
    np.testing.assert_allclose(curve.get_ydata(), gennorm(res).pdf(t), rtol=1e-12)

    n = laplace.size
    check_qq(qq, res, (np.arange(1, n + 1) - 0.5) / n, np.sort(laplace))


def test_quantized_data(laplace, tmp_path):
    q = np.round(laplace / STEP) * STEP
    res = kolvar.fit(q, resolution=STEP)
    fig = res.plot()
    check_layout(fig, res, "probability of the cell")
    written_png(fig, tmp_path / "quantized.png")
    cells, qq = fig.axes

    centres, counts = np.unique(q, return_counts=True)
    mass = gennorm(res).cdf(centres + STEP / 2) - gennorm(res).cdf(centres - STEP / 2)
    x, c, p = res.cells
    np.testing.assert_array_equal(x, centres)
    np.testing.assert_array_equal(c, counts)
    np.testing.assert_allclose(p, mass, rtol=1e-10)
    (observed,) = lines(cells, "o")
    (fitted,) = lines(cells, "None")
    np.testing.assert_array_equal(observed.get_xdata(), centres)
    np.testing.assert_allclose(observed.get_ydata(), counts / q.size, rtol=1e-15)
    np.testing.assert_allclose(fitted.get_ydata(), mass, rtol=1e-10)

    # one point a cell, at the middle of its share
    check_qq(qq, res, (np.cumsum(counts) - counts / 2) / q.size, centres)


def test_weights_and_censored(laplace):
    # weights as frequencies draw what the repeated samples draw; censored values keep
    # their share and their place in the order, undrawn
    bound = 3.0
    q = np.clip(np.round(laplace / STEP) * STEP, -bound, bound)
    values, counts = np.unique(q, return_counts=True)
    marks = np.abs(values) >= bound
    res = kolvar.fit(values, counts, censored=marks, resolution=STEP)
    same = kolvar.fit(q, censored=np.abs(q) >= bound, resolution=STEP)
    drawn = [[line.get_xydata() for line in ax.get_lines()]
             for ax in res.plot().axes + same.plot().axes]
    for a, b in zip(drawn[:2], drawn[2:]):
        for u, v in zip(a, b):
            np.testing.assert_allclose(u, v, rtol=1e-12)

    x, c, p = res.cells
    np.testing.assert_array_equal(x, values[~marks])
    np.testing.assert_array_equal(c, counts[~marks])
    fig = res.plot()
    assert f"{counts[marks].sum()} censored" in fig.axes[0].get_title()
    (points,) = lines(fig.axes[1], ".")
    np.testing.assert_array_equal(points.get_ydata(), values[~marks])
    position = (np.cumsum(counts) - counts / 2) / counts.sum()
    np.testing.assert_allclose(points.get_xdata(), gennorm(res).ppf(position[~marks]),
                               rtol=1e-9)

    exact = kolvar.fit(laplace, np.full(laplace.size, 2.0), censored=np.abs(laplace) > bound)
    legend = exact.plot().axes[0].get_legend().get_texts()[0].get_text()
    assert f"{2 * np.count_nonzero(np.abs(laplace) > bound)} censored" in legend


def test_axes_and_figure_arguments(laplace):
    res = kolvar.fit(laplace)
    grid, axes = plt.subplots(2, 2)
    assert res.plot(ax=axes[1]) is grid
    assert [ax.get_yscale() for ax in axes.ravel()] == ["linear", "linear", "log", "linear"]
    assert axes[1, 1].get_lines() and not axes[0, 0].get_lines()

    fig = plt.figure()
    assert res.plot(fig=fig) is fig and len(fig.axes) == 2
    with pytest.raises(TypeError, match="ax or fig, not both"):
        res.plot(ax=axes[0], fig=fig)
    with pytest.raises(ValueError, match="two Axes, not 3"):
        res.plot(ax=[*axes[0], axes[1, 0]])
    # bins as numpy.histogram takes them
    (stairs,) = [p for p in res.plot(bins=7).axes[0].patches if isinstance(p, StepPatch)]
    assert stairs.get_data()[1].size == 8


def test_heavy_tails_bins():
    # numpy's rule would give millions of bins across the range of R = 0.3 samples
    x = kolvar.ggd.rvs(0.3, 1.0, size=20_000, random_state=5)
    fig = kolvar.fit(x).plot()
    (stairs,) = [p for p in fig.axes[0].patches if isinstance(p, StepPatch)]
    assert stairs.get_data()[1].size == 101
    assert all(isinstance(line, Line2D) for line in fig.axes[1].get_lines())


def test_figure_script(tmp_path):
    # the script that draws docs/fit-plot.png
    out = tmp_path / "fit-plot.png"
    subprocess.run([sys.executable, str(ROOT / "scripts" / "fit_plot.py"), str(out)], check=True)
    assert out.read_bytes()[:8] == PNG_SIGNATURE


def test_import_without_matplotlib():
    code = ("import sys; sys.modules['matplotlib'] = None; import kolvar; "
            "res = kolvar.fit([1.0, -2.0, 0.5, 3.0]); res.dist.cdf(1.0)\n"
            "try:\n    res.plot()\nexcept ImportError as e:\n    print(e)")
    env = dict(os.environ, PYTHONWARNINGS="ignore")
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                         check=True, env=env).stdout
    assert "needs matplotlib" in out
