#!/usr/bin/env python3
"""Writes the call scripts kolvar_datasets.calls, wkolvar_datasets.calls and
ggdcore_datasets.calls beside this file: the data sets on which the Linux and the
Windows builds are compared (docs/windows.md states the agreement measured on them).

180 samples of the exponential-power density, |x| = s (G / beta)^(1/R) with
G ~ Gamma(1/R) and a random sign: 15 exponents R from 0.2 to 10, sizes 8, 25, 80 and
250, three samples each; scale 2^k with k random in -10..10.  Every value is rounded
to 24 significant bits and written in hexadecimal, so that both hosts read the same
doubles whatever their strtod.  wkolvar takes the same samples with random weights
(whole numbers 1 to 4, quarters 1/4 to 4 for every third sample); ggdcore the density,
both tails and the quantile at fixed points for each R and two rates, the negative
log-likelihood of each sample of 80 at its (R, beta), and the fit with its intervals
(op 6) of each sample of 25.

Python's random.Random (Mersenne Twister) with fixed seeds: the files are committed,
so the data sets do not depend on the Python that runs this again.

Run: /usr/bin/python3 datasets.py
"""
import math
import os
import random

EXPONENTS = [0.2, 0.3, 0.5, 0.7, 0.85, 1, 1.2, 1.5, 1.8, 2, 2.5, 3, 4, 6, 10]
SIZES = [8, 25, 80, 250]
REPEATS = 3
HERE = os.path.dirname(os.path.abspath(__file__))


def short(v):
    """v rounded to 24 significant bits, as the shortest hexadecimal text."""
    if v == 0:
        return "0"
    m, e = math.frexp(v)
    v = math.ldexp(round(m * 2**24), e - 24)
    mantissa, exponent = v.hex().split("p")
    return mantissa.rstrip("0").rstrip(".") + "p" + exponent


def draw(rng, R, n, k):
    scale = 2.0**k
    return [short(rng.choice((-1, 1)) * scale * rng.gammavariate(1 / R, 1) ** (1 / R))
            for _ in range(n)]


def array(values, rows=1):
    return f"double[{rows}x{len(values) // rows}]({' '.join(values)})"


def datasets():
    """(label, R, beta, x) of every sample, x as text."""
    rng = random.Random(20270101)
    sets = []
    for R in EXPONENTS:
        for n in SIZES:
            for r in range(REPEATS):
                k = rng.randint(-10, 10)
                # beta of the scaled sample: (2^k)^-R
                sets.append((f"R{R}_n{n}_{r}", R, 2.0 ** (-k * R), draw(rng, R, n, k)))
    return sets


def weights(rng, n, quarters):
    if quarters:
        return [repr(rng.randint(1, 16) / 4) for _ in range(n)]
    return [str(rng.randint(1, 4)) for _ in range(n)]


HEAD = "# Written by datasets.py: do not edit.  "


def main():
    sets = datasets()
    with open(os.path.join(HERE, "kolvar_datasets.calls"), "w") as f:
        f.write(HEAD + "kolvar on 180 samples of the exponential-power density.\n\n")
        f.write("driver kolvar\n")
        for label, R, beta, x in sets:
            f.write(f"call label={label} nlhs=2 x={array(x)} expect=driver\n")
    rng = random.Random(20270102)
    with open(os.path.join(HERE, "wkolvar_datasets.calls"), "w") as f:
        f.write(HEAD + "wkolvar on the samples of kolvar_datasets.calls, with positive\n"
                "# weights.\n\ndriver wkolvar\n")
        for i, (label, R, beta, x) in enumerate(sets):
            g = weights(rng, len(x), i % 3 == 2)
            f.write(f"call label={label} nlhs=2 x={array(x)} g={array(g)} expect=driver\n")
    with open(os.path.join(HERE, "ggdcore_datasets.calls"), "w") as f:
        f.write(HEAD + "ggdcore's density, tails and quantile at fixed points for each\n"
                "# R and two rates; the negative log-likelihood and the fit of the samples of\n"
                "# kolvar_datasets.calls.\n\n")
        points = ["0", "0.001", "-0.1", "0.3", "-0.7", "1", "-1.5", "2.5", "-4", "7", "-15", "40"]
        probabilities = ["1e-12", "0.001", "0.05", "0.25", "0.5", "0.6", "0.9", "0.999", "1e-300"]
        scalar = "double[1x1]"
        for R in EXPONENTS:
            for rate in ("1", "0.3"):
                common = f"shape={scalar}({R!r}) rate={scalar}({rate}) show=all expect=ok"
                for op, name in ((1, "pdf"), (2, "cdf"), (3, "sf")):
                    f.write(f"call label={name}_R{R}_b{rate} op={scalar}({op}) "
                            f"x={array(points)} {common}\n")
                f.write(f"call label=inv_R{R}_b{rate} op={scalar}(4) "
                        f"p={array(probabilities)} {common}\n")
        empty = "censoring=double[0x0] freq=double[0x0] delta=double[0x0]"
        for label, R, beta, x in sets:
            if len(x) == 80:
                f.write(f"call label=like_{label} op={scalar}(5) "
                        f"params=double[1x2]({R!r} {beta!r}) x={array(x)} {empty} "
                        "nlhs=2 show=all expect=ok\n")
        for label, R, beta, x in sets:
            if len(x) == 25:
                f.write(f"call label=fit_{label} op={scalar}(6) x={array(x)} {empty} "
                        f"alpha={scalar}(0.05) nlhs=5 show=all expect=ok\n")


if __name__ == "__main__":
    main()
