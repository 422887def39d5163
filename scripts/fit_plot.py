"""Draws docs/fit-plot.png: FitResult.plot of the Laplace samples of
examples/laplace.txt, exact (top row) and rounded to steps of 0.5 and fitted with
that resolution (bottom row).  Run from the top folder of the checkout with the
package installed (the venv of python/README.md):

    venv/bin/python scripts/fit_plot.py [OUT.png]
"""

import sys
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import kolvar  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
STEP = 0.5


def main(out):
    x = np.loadtxt(ROOT / "examples" / "laplace.txt")
    fig, axes = plt.subplots(2, 2, figsize=(11, 9), layout="constrained")
    kolvar.fit(x).plot(ax=axes[0])
    kolvar.fit(np.round(x / STEP) * STEP, resolution=STEP).plot(ax=axes[1])
    fig.suptitle(f"kolvar.fit of examples/laplace.txt ({x.size} samples): exact (top), "
                 f"rounded to {STEP:g} and fitted with resolution={STEP:g} (bottom)")
    fig.savefig(out, dpi=100)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else ROOT / "docs" / "fit-plot.png"))
