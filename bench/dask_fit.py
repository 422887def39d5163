"""kolvar.dask.fit against kolvar.fit in memory.

cells: the fit of a chunked integer array (Laplace of scale 20 rounded to whole
numbers, int32, made by the workers from a fixed seed) with resolution 1 on a
distributed.LocalCluster of --workers processes of one thread, timed with the
making of the chunks on the workers; then the same array gathered into memory and
kolvar.fit of it (gathering timed apart).  Exits with status 1 if the two fits
differ in a bit of R, beta, ci, cov, nll, n or status.

exact: the agreement of the fit of exact values (gathered to --bits significant
bits) with the fit in memory over a table of R, scales and sizes: the largest
relative difference of R, of beta, of the bounds and of nll, and whether every
status agreed (Dask's threads, no cluster: the same arithmetic).

Run with the installed package, e.g.

    build/tests/python/venv/bin/python bench/dask_fit.py cells --size 100000000 --workers 4
    build/tests/python/venv/bin/python bench/dask_fit.py exact --bits 12 16
"""

import argparse
import time
import warnings

import numpy as np

import kolvar
import kolvar.dask

FIELDS = ("R", "beta", "ci", "cov", "nll", "n", "status")


def cells(a):
    import dask.array as da
    import distributed

    t = time.perf_counter()
    with distributed.LocalCluster(n_workers=a.workers, processes=True, threads_per_worker=1,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster):
        started = time.perf_counter() - t
        x = da.round(da.random.RandomState(1).laplace(0.0, 20.0, a.size, chunks=a.chunks))
        x = x.astype(np.int32)
        t = time.perf_counter()
        on_cluster = kolvar.dask.fit(x, resolution=1.0)
        fitted = time.perf_counter() - t
        t = time.perf_counter()
        local = x.compute()
        gathered = time.perf_counter() - t
    t = time.perf_counter()
    in_memory = kolvar.fit(local, resolution=1.0)
    fitted_in_memory = time.perf_counter() - t
    same = all(np.array_equal(np.asarray(getattr(on_cluster, k)), np.asarray(getattr(in_memory, k)))
               for k in FIELDS)
    print(f"{a.size:.0e} int32 elements in chunks of {a.chunks:.0e}, {len(on_cluster.cells[0])} "
          f"distinct cells, R = {in_memory.R:.6g}")
    print(f"LocalCluster of {a.workers} processes started in {started:.2f} s")
    print(f"kolvar.dask.fit, chunks made on the workers: {fitted:.2f} s")
    print(f"gathering into memory: {gathered:.2f} s; kolvar.fit in memory: {fitted_in_memory:.2f} s")
    print("bit for bit the same fit" if same else "THE FITS DIFFER")
    return 0 if same else 1


def exact(a):
    import dask
    import dask.array as da

    rng = np.random.default_rng(7)
    worst = {b: [0.0] * 4 + [True] for b in a.bits}
    with dask.config.set(scheduler="threads"), warnings.catch_warnings():
        warnings.simplefilter("ignore")
        for R in (0.1, 0.3, 0.7, 1.0, 2.0, 5.0, 12.0, 19.0):
            for size in a.sizes:
                x = kolvar.ggd(R, 1.0).rvs(size=size, random_state=rng) * rng.choice([1e-5, 1, 1e8])
                m = kolvar.fit(x)
                for b in a.bits:
                    r = kolvar.dask.fit(da.from_array(x, chunks=size // 7 + 1), bits=b)
                    diffs = (abs(r.R - m.R) / m.R, abs(r.beta - m.beta) / m.beta,
                             float(np.max(abs(r.ci - m.ci) / m.ci)), abs(r.nll - m.nll) / abs(m.nll))
                    w = worst[b]
                    w[:4] = [max(u, v) for u, v in zip(w, diffs)]
                    w[4] = w[4] and r.status == m.status
    print("bits  R         beta      bounds    nll       status")
    for b, (dR, db, dci, dnll, status) in worst.items():
        print(f"{b:<5} {dR:<9.1e} {db:<9.1e} {dci:<9.1e} {dnll:<9.1e} "
              f"{'same' if status else 'DIFFERENT'}")
    return 0


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = p.add_subparsers(dest="what", required=True)
    c = sub.add_parser("cells")
    c.add_argument("--size", type=float, default=1e8)
    c.add_argument("--chunks", type=float, default=1e7)
    c.add_argument("--workers", type=int, default=4)
    e = sub.add_parser("exact")
    e.add_argument("--bits", type=int, nargs="+", default=[16])
    e.add_argument("--sizes", type=int, nargs="+", default=[1000, 100_000, 1_000_000])
    a = p.parse_args()
    if a.what == "cells":
        a.size, a.chunks = int(a.size), int(a.chunks)
        return cells(a)
    return exact(a)


if __name__ == "__main__":
    raise SystemExit(main())
