#!/usr/bin/python3
"""Writes special_reference.inc: reference values for special_test.cpp.

Every argument is a double, and every reference is the function at that exact double,
computed with mpmath at 256 bits and rounded once to the nearest double:
  - P(a, z), Q(a, z) and their logarithms: mpmath's gammainc for a < 1000; for
    a >= 1000 (where its series would take ~sqrt(a) terms) the integral of
    t^(a-1) e^-t / Gamma(a) by tanh-sinh quadrature split around the peak, the larger
    tail as 1 minus the smaller; a value below the normal range is written as 0 (the
    test then checks the logarithm only);
  - the inverses: the root z of ln P(a, z) = ln p (ln Q(a, z) = ln q, the smaller
    tail, with the values above) by mpmath's findroot from a Wilson-Hilferty start;
  - ln Gamma, trigamma (psi(1, x)), and the z with erfc(z/sqrt 2) = p.

Run: /usr/bin/python3 tests/numerics/special_reference.py > tests/numerics/special_reference.inc
(needs Debian's python3-mpmath; about a minute).
"""

import math
import random

import mpmath
from mpmath import mp, mpf

import psi_reference

mp.prec = 256
DBL_MIN = 2.0**-1022
DENORM_MIN = 2.0**-1074


def to_double(v):
    """Rounds an mpf to the nearest double; far below the subnormals a signed zero
    (psi_reference's exact rounding would build a rational of that many bits), above
    the range an infinity."""
    if abs(v) < mpf(2)**-1080:
        return math.copysign(0.0, v)
    if abs(v) >= mpf(2)**1024 - mpf(2)**970:  # rounds to infinity
        return math.copysign(math.inf, v)
    return psi_reference.to_double(v)


def log_tails_quad(a, z):
    """ln P, ln Q by quadrature, for large a: the smaller tail integrated, the larger
    as log1p(-smaller)."""
    a, z = mpf(a), mpf(z)
    lg = mp.loggamma(a)
    f = lambda t: (a - 1) * mp.log(t) - t - lg
    peak, width = a - 1, mp.sqrt(a)
    grid = [peak + width * k for k in (-60, -40, -30, -20, -14, -10, -7, -5, -4, -3, -2, -1,
                                       0, 1, 2, 3, 4, 5, 7, 10, 14, 20, 30, 40, 60)]
    grid = [g for g in grid if g > 0]

    def part(lo, hi):
        # the integrand's largest value: at the peak, or at the end nearer to it
        top = f(peak) if lo < peak < hi else (f(lo) if hi == mp.inf else f(hi))
        pts = [lo] + [g for g in grid if lo < g < hi] + [hi]
        return top + mp.log(mp.quad(lambda t: mp.exp(f(t) - top), pts, maxdegree=10))

    if z < peak:
        lp = part(mpf(0), z)
        return lp, mp.log1p(-mp.exp(lp))
    lq = part(z, mp.inf)
    return mp.log1p(-mp.exp(lq)), lq


def log_tails(a, z):
    if a >= 1000:
        return log_tails_quad(a, z)
    a, z = mpf(a), mpf(z)
    # the smaller tail, the larger as its complement, which keeps its digits; the
    # lower one first below z = a, except where it proves the larger (tiny a)
    p = mp.gammainc(a, 0, z, regularized=True) if z < a else None
    if p is not None and p <= 0.5:
        return mp.log(p), mp.log1p(-p)
    q = mp.gammainc(a, z, mp.inf, regularized=True)
    return mp.log1p(-q), mp.log(q)


def value(lv):
    v = mp.exp(lv)
    return to_double(v) if v >= DBL_MIN else 0.0


def log_spaced(rng, lo, hi, n):
    a, b = math.log(lo), math.log(hi)
    return [math.exp(a + (b - a) * rng.random()) for _ in range(n)]


def tail_cases():
    rng = random.Random(20261224)
    out = []
    # Where callers live: a = 1/R for R in [0.05, 1000], z from tiny to far tails.
    for a in log_spaced(rng, 1e-3, 1e3, 40) + [0.5, 1.0, 1 / 1.3, 2.0, 0.125, 20.0]:
        for r in log_spaced(rng, 1e-3, 1e2, 4) + [1.0]:
            out.append(("a in [1e-3, 1e3)", a, a * r))
    # Underflowing P (z far below a) and Q (z far above a).
    for a in log_spaced(rng, 1.0, 1e3, 12):
        out.append(("P < 2^-1022", a, a * 10.0**-rng.uniform(310 / a + 1, 300)))
    for a in [0.01, 0.3, 1.0, 7.0, 100.0]:
        out.append(("P < 2^-1022", a, DENORM_MIN))
    for a in log_spaced(rng, 1e-3, 1e3, 12):
        out.append(("Q < 2^-1022", a, 10.0**rng.uniform(math.log10(800 + 3 * a), 6)))
    for a in [0.01, 0.5, 3.0, 50.0]:
        out.append(("Q < 2^-1022", a, 1e300))
    # Tiny a: Q = a * Gamma(a, z) down to the smallest subnormal a.
    for a in [DENORM_MIN, 1e-320, 1e-310, 1e-305, 1e-300, 1e-200, 1e-30]:
        for z in [DENORM_MIN, 1e-200, 0.01, 1.0, 30.0, 800.0]:
            out.append(("a < 1e-30", a, z))
    # Large a: near z = a (Temme) and in both tails, up to 1e20.
    for a in [1e3, 3.7e4, 1e6, 2.5e9, 1e12, 1e16, 1e20]:
        s = math.sqrt(a)
        for k in [-50, -30, -12, -5, -1, 0, 0.5, 3, 8, 20, 45]:
            if a + k * s > 0:
                out.append(("a in [1e3, 1e20]", a, float(round(a + k * s))))
        for r in [0.05, 0.6, 1.5, 30.0]:
            out.append(("a in [1e3, 1e20]", a, a * r))
    return out


def inverse_cases():
    rng = random.Random(7)
    out = []
    for a in [1e-3, 0.05, 0.5, 1 / 1.3, 1.0, 2.0, 8.0, 20.0, 150.0, 999.0, 1e3, 1e5, 1e8]:
        for p in [DENORM_MIN, 1e-310, 1e-300, 1e-100, 1e-10, 0.01, 0.3, 0.5, 0.9, 1 - 1e-10]:
            out.append((a, p))
    for _ in range(20):
        out.append((log_spaced(rng, 1e-2, 1e6, 1)[0], 10.0**-rng.uniform(0, 300)))
    return out


def inverse_reference(a, p, lower):
    """z with T(a, z) = p, T = P or Q, solved on the logarithm of the smaller tail."""
    a = mpf(a)
    small_lower = lower if p <= 0.5 else not lower
    target = mp.log(mpf(p)) if p <= 0.5 else mp.log1p(-mpf(p))

    def lt(w):
        lp, lq = log_tails(a, mp.exp(w))
        return (lp if small_lower else lq) - target

    x = mp.sqrt(-2 * target)  # the normal tail's quantile, roughly
    if small_lower:
        x = -x
    c = 1 - 1 / (9 * a) + x / (3 * mp.sqrt(a))
    w0 = mp.log(a) + 3 * mp.log(c) if c > 0 else target / a
    if not small_lower and w0 < mp.log(-target):
        w0 = mp.log(-target)
    # the secant method in w = ln z, from two close points
    w, f = w0, lt(w0)
    w1, f1 = w0 + mpf(2)**-20, lt(w0 + mpf(2)**-20)
    for _ in range(200):
        if abs(f1) < mpf(2)**-120 or f1 == f:
            break
        w, f, w1 = w1, f1, w1 - f1 * (w1 - w) / (f1 - f)
        f1 = lt(w1)
    assert abs(f1) < mpf(2)**-100, (a, p, lower)
    return to_double(mp.exp(w1))


def main():
    print("// Generated by special_reference.py (mpmath %s, %d bits); do not edit."
          % (mpmath.__version__, mp.prec))
    print("// {region, a, z, P, Q, ln P, ln Q}; P or Q 0 where below 2^-1022.")
    print("constexpr TailPoint tail_points[] = {")
    rows = tail_cases()
    for region, a, z in rows:
        lp, lq = log_tails(a, z)
        print('    {"%s", %s, %s, %s, %s, %s, %s},' % (
            region, a.hex(), z.hex(), value(lp).hex(), value(lq).hex(),
            to_double(lp).hex(), to_double(lq).hex()))
    print("};  // %d points" % len(rows))
    print()
    print("// {a, p, z with P(a, z) = p, z with Q(a, z) = p}")
    print("constexpr InversePoint inverse_points[] = {")
    rows = inverse_cases()
    for a, p in rows:
        zp, zq = inverse_reference(a, p, True), inverse_reference(a, p, False)
        print("    {%s, %s, %s, %s}," % (a.hex(), p.hex(), zp.hex(), zq.hex()))
    print("};  // %d points" % len(rows))
    print()
    rng = random.Random(11)
    xs = [DENORM_MIN, 1e-300, 1e-20, 0.5, 1.0, 1.5, 2.0, 2.5, 1e15, 1e300, 1.7e308]
    xs += log_spaced(rng, 1e-300, 1e300, 40) + [rng.uniform(0, 10) for _ in range(20)]
    print("// {x, ln Gamma(x), psi'(x)}")
    print("constexpr GammaPoint gamma_points[] = {")
    for x in xs:
        print("    {%s, %s, %s}," % (x.hex(), to_double(mp.loggamma(mpf(x))).hex(),
                                     to_double(mp.psi(1, mpf(x))).hex()))
    print("};")
    print()
    ps = [DENORM_MIN, 1e-320, 2.0**-1022, 1e-300, 1e-100, 1e-20, 1e-5, 0.05, 0.3, 0.5, 0.99, 1.0]
    ps += [10.0**-rng.uniform(0, 323) for _ in range(24)]
    print("// {p, z with erfc(z / sqrt 2) = p}")
    print("constexpr QuantilePoint quantile_points[] = {")
    for p in ps:
        z = mp.findroot(lambda z: mp.log(mp.erfc(z / mp.sqrt(2))) - mp.log(mpf(p)),
                        mp.sqrt(-2 * mp.log(mpf(p)) + 1), tol=mpf(2)**-200) if p < 1 else mpf(0)
        print("    {%s, %s}," % (p.hex(), to_double(z).hex()))
    print("};")


if __name__ == "__main__":
    main()
