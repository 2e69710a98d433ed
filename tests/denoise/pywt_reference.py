#!/usr/bin/python3
"""Reference coefficients of the denoise library's wavelet transforms from
PyWavelets: CDF 9/7 is bior4.4, CDF 5/3 is bior2.2, with whole-sample
symmetric extension (mode 'reflect').  Each level is pywt.dwtn over both
axes, sliced to the lifting's band sizes and brought to the lifting's
normalisation; the next level transforms the resulting LL band.

usage: pywt_reference.py list.txt
Each line of the list: in.f32 width height bior4.4|bior2.2 levels out.f64.
Writes the bands in the library's layout: LL of the last level, then HL,
LH, HH from the coarsest level to the finest, as float64."""
import sys

import numpy as np
import pywt


def level(x, wavelet):
    h, w = x.shape
    o = 2 if wavelet == "bior4.4" else 1
    c = pywt.dwtn(x, wavelet, mode="reflect", axes=(0, 1))

    def cut(band, rows_low, cols_low):
        rh = (h + 1) // 2 if rows_low else h // 2
        cw = (w + 1) // 2 if cols_low else w // 2
        return band[o:o + rh, o:o + cw]

    ll = cut(c["aa"], True, True) / 2
    hl = -cut(c["ad"], True, False)
    lh = -cut(c["da"], False, True)
    hh = 2 * cut(c["dd"], False, False)
    if wavelet == "bior2.2":
        ll = ll + 1.0
        lh = lh + 0.5
    return ll, hl, lh, hh


def transform(path, w, h, wavelet, levels, out):
    x = np.fromfile(path, dtype=np.float32).astype(np.float64).reshape(h, w)
    details = []
    for _ in range(max(levels, 1)):
        ll, hl, lh, hh = level(x, wavelet)
        details.append((hl, lh, hh))
        x = ll
    parts = [x.ravel()]
    for hl, lh, hh in reversed(details):
        parts += [hl.ravel(), lh.ravel(), hh.ravel()]
    np.concatenate(parts).astype(np.float64).tofile(out)


def main():
    with open(sys.argv[1]) as jobs:
        for line in jobs:
            if line.strip():
                path, w, h, wavelet, levels, out = line.split()
                transform(path, int(w), int(h), wavelet, int(levels), out)


if __name__ == "__main__":
    main()
