#!/usr/bin/python3
"""The peer figure of the denoise benchmark: a 3840 x 2160 three-plane
frame, 5 levels of CDF 9/7 (pywt 'bior4.4', mode 'reflect'), soft
thresholds by numpy, inverse transform, on one thread.  With --bench
PATH the library's frame benchmark on one worker (BM_DenoiseFrame) runs
between the rounds, so both sides see the same load; medians are printed.

usage: denoise_pywt.py [--rounds N] [--bench build/bench/denoise_bench]
"""
import argparse
import os
import re
import statistics
import subprocess
import time

os.environ.setdefault("OMP_NUM_THREADS", "1")
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np  # noqa: E402
import pywt  # noqa: E402

W, H, LEVELS, T = 3840, 2160, 5, 600.0


def soft(x, t):
    return np.sign(x) * np.maximum(np.abs(x) - t, 0.0)


def denoise_plane(x):
    bands = []
    a = x
    for level in range(LEVELS):
        a, (h, v, d) = pywt.dwt2(a, "bior4.4", mode="reflect")
        t = T / 2 ** level  # the finest level takes the full threshold
        bands.append((a.shape, soft(h, t), soft(v, t), soft(d, t)))
    for shape, h, v, d in reversed(bands):
        a = pywt.idwt2((a[: h.shape[0], : h.shape[1]], (h, v, d)), "bior4.4", mode="reflect")
    return a


def pywt_round(planes):
    t0 = time.perf_counter()
    for p in planes:
        denoise_plane(p)
    return (time.perf_counter() - t0) * 1000.0


def bench_round(path):
    out = subprocess.run([path, "--benchmark_filter=BM_DenoiseFrame/workers:1"], capture_output=True, text=True).stdout
    m = re.search(r"frame_ms=([0-9.]+)", out)
    return float(m.group(1)) if m else float("nan")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--bench")
    args = ap.parse_args()
    rng = np.random.default_rng(2)
    ramp = np.tile(np.arange(W, dtype=np.float32) * 8 + 20000, (H, 1))
    planes = [(ramp + rng.integers(0, 2000, (H, W))).astype(np.float32) - 32768 for _ in range(3)]
    ours, peer = [], []
    for _ in range(args.rounds):
        peer.append(pywt_round(planes))
        if args.bench:
            ours.append(bench_round(args.bench))
    print("load: %s" % open("/proc/loadavg").read().split()[:3])
    print("pywt + numpy, 1 thread: %.1f ms (median of %d)" % (statistics.median(peer), len(peer)))
    if ours:
        print("orvanta_denoise, 1 worker: %.1f ms (median of %d)" % (statistics.median(ours), len(ours)))
        print("ratio pywt / orvanta: %.2f" % (statistics.median(peer) / statistics.median(ours)))


if __name__ == "__main__":
    main()
