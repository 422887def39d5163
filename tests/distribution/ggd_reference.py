#!/usr/bin/python3
"""Writes the reference tables of the exponential-power distribution functions.

The density p(x) = R*beta^(1/R)/(2*Gamma(1/R))*exp(-beta*|x|^R) has
P(|X| <= t) = P(1/R, beta*t^R), the regularized lower incomplete gamma
function.  Every input in the tables is a double, and every reference value is
computed with mpmath at 256 bits from that exact double and rounded once to
the nearest double.  Inputs that stand for a decimal (R = 0.3, beta = 0.2,
p = 1e-300) are the doubles nearest to it; points in a tail are the doubles
nearest to the quantile of a stated probability.

The tables sit in the test blocks of matlab/ggdpdf.m, ggdcdf.m, ggdinv.m and
ggdstat.m between the lines
    %! % ggd_reference.py: NAME table begins
    %! % ggd_reference.py: NAME table ends
This script rewrites those lines in place (run it from anywhere):

    /usr/bin/python3 tests/distribution/ggd_reference.py

(needs Debian's python3-mpmath).
"""

import os
import sys

from mpmath import mp, mpf

mp.prec = 256
HERE = os.path.dirname(os.path.abspath(__file__))
MATLAB = os.path.join(HERE, "..", "..", "matlab")

# (R, beta) pairs spanning R = 0.05 ... 1000 and rates 1e-300 ... 1e300, each
# pair with its scale beta^(-1/R) within the doubles.
PARAMS = [(0.05, 1e-10), (0.05, 10.0), (0.3, 0.2), (0.3, 7.0), (0.5, 1.0),
          (0.75, 3.0), (1.0, 7.0), (1.0, 1e-300), (1.0, 1e300), (2.0, 0.2),
          (2.0, 1.0), (2.0, 1e-300), (2.0, 1e300), (4.0, 0.5), (8.0, 1e300),
          (10.0, 1.0), (10.0, 7.0), (100.0, 1.0), (1000.0, 1e-300), (1000.0, 1.0),
          (1000.0, 1e300)]


def lower(a, z):
    return mp.gammainc(a, 0, z, regularized=True)


def upper(a, z):
    return mp.gammainc(a, z, mp.inf, regularized=True)


def pdf(x, R, beta):
    x, R, beta = mpf(x), mpf(R), mpf(beta)
    return R * beta ** (1 / R) / (2 * mp.gamma(1 / R)) * mp.exp(-beta * abs(x) ** R)


def cdf(x, R, beta):
    """F(x) and 1 - F(x), each from the tail that is small."""
    x, R, beta = mpf(x), mpf(R), mpf(beta)
    z = beta * abs(x) ** R
    half_tail = upper(1 / R, z) / 2
    if x < 0:
        return half_tail, 1 - half_tail
    return 1 - half_tail, half_tail


def quantile(p, R, beta):
    """x with F(x) = p, solved for z = beta*|x|^R in logarithms of the tail."""
    p, R, beta = mpf(p), mpf(R), mpf(beta)
    a = 1 / R
    q = min(p, 1 - p)
    if q == mpf(1) / 2:
        return mpf(0)
    # the tail below 2q = 0.1, the central mass 1 - 2q above (exact at 256 bits),
    # so that f is close to linear in u near the root
    if q < mpf(1) / 20:
        f = lambda u: mp.log(upper(a, mp.exp(u))) - mp.log(2 * q)
        # Q(a, z) ~ exp(-z) for large z
        u0 = mp.log(max(-mp.log(2 * q), mpf(1e-3)))
    else:
        f = lambda u: mp.log(lower(a, mp.exp(u))) - mp.log(1 - 2 * q)
        # P(a, z) ~ z^a / Gamma(a + 1) for small z
        u0 = (mp.log(1 - 2 * q) + mp.loggamma(a + 1)) / a
    # f is monotone in u = log(z): a bracket around u0 widened by doubling, then
    # the Illinois method inside it
    width = mpf(1)
    lo, hi = u0 - width, u0 + width
    while f(lo) * f(hi) > 0:
        width *= 2
        lo, hi = u0 - width, u0 + width
    u = mp.findroot(f, (lo, hi), solver="illinois", tol=mpf(2) ** -240, maxsteps=2000)
    assert abs(f(u)) < mpf(2) ** -200, (p, R, beta)
    x = (mp.exp(u) / beta) ** (1 / R)
    return -x if p < mpf(1) / 2 else x


def variance(R, beta):
    R, beta = mpf(R), mpf(beta)
    return mp.gamma(3 / R) / mp.gamma(1 / R) * beta ** (-2 / R)


def d(v):
    """The double nearest to v, which must be finite and normal."""
    f = float(v)
    assert f != 0 or v == 0
    return f


def fmt(row):
    return "%! " + " ".join(repr(float(v)) for v in row) + ";"


def pdf_rows():
    rows = []
    for R, beta in PARAMS:
        s = beta ** (-1 / R)
        # the centre, a quarter scale, 1.5 scales (1 + 1/R for large R, where
        # the density falls to 0 just beyond one scale), and the point where
        # the density is near 1e-300
        far = d(((mp.log(pdf(0, R, beta)) + 690) / beta) ** (1 / mpf(R)))
        for x in (0.0, s / 4, -min(1.5, 1 + 1 / R) * s, far):
            rows.append((x, R, beta, d(pdf(x, R, beta))))
    return rows


def cdf_rows():
    rows = []
    for i, (R, beta) in enumerate(PARAMS):
        for j, p in enumerate((1e-300, 1e-150, 1e-30, 1e-6, 0.01, 0.3, 0.49)):
            x = d(quantile(p, R, beta))
            if (i + j) % 2:
                x = -x  # alternately the lower and the upper tail
            F, U = cdf(x, R, beta)
            rows.append((x, R, beta, d(F), d(U)))
    # close to the centre of a flat-topped density
    F, U = cdf(-1e-4, 100.0, 1.0)
    rows.append((-1e-4, 100.0, 1.0, d(F), d(U)))
    return rows


def inv_rows():
    rows = []
    for R, beta in PARAMS:
        for p in (1e-300, 1e-100, 1e-20, 1e-6, 0.2, 0.5 - 2.0 ** -30, 0.75, 1 - 1e-6,
                  1 - 1e-12):
            rows.append((p, R, beta, d(quantile(p, R, beta))))
    # close to the centre of a flat-topped density
    rows.append((0.4999, 100.0, 1.0, d(quantile(0.4999, 100.0, 1.0))))
    return rows


def var_rows():
    # the pairs whose variance is within the doubles, small R, where
    # gamma(3/R)/gamma(1/R) and beta^(-2/R) lie far beyond them, and large R,
    # where the two gammas are near R and R/3
    rows = []
    for R, beta in PARAMS + [(0.005, 380.0), (0.001, 1900.0), (1e-5, 191000.0),
                             (0.0101, 190.0), (0.0099, 200.0), (7e3, 2.0), (1e5, 1.0), (3e6, 1e300),
                             (1e300, 1e-300)]:
        v = variance(R, beta)
        if mpf(2.0 ** -1022) < v < mpf(1.7e308):
            rows.append((R, beta, d(v)))
    return rows


TABLES = {
    "ggdpdf.m": [("pdf", "x R beta pdf", pdf_rows)],
    "ggdcdf.m": [("cdf", "x R beta F(x) 1-F(x)", cdf_rows)],
    "ggdinv.m": [("inv", "p R beta x", inv_rows)],
    "ggdstat.m": [("var", "R beta variance", var_rows)],
}


def rewrite(path, name, columns, rows):
    begin = "%%! %% ggd_reference.py: %s table begins" % name
    end = "%%! %% ggd_reference.py: %s table ends" % name
    with open(path) as f:
        lines = f.read().split("\n")
    i, j = lines.index(begin), lines.index(end)
    body = ["%%! %% columns: %s" % columns, "%%! %s_table = [" % name]
    body += [fmt(r) for r in rows]
    body += ["%! ];"]
    lines[i + 1:j] = body
    with open(path, "w") as f:
        f.write("\n".join(lines))


def main():
    for file, tables in TABLES.items():
        for name, columns, make in tables:
            rewrite(os.path.join(MATLAB, file), name, columns, make())
            print("%s: %s table written" % (file, name), file=sys.stderr)


if __name__ == "__main__":
    main()
