#!/usr/bin/python3
"""Reference resizes from Pillow's LANCZOS filter (Lanczos-3: the same
window, centres, clipping at the borders and normalisation as the
resizer).

The resizer filters the columns first, then the rows; its horizontal pass
runs on the mirrored axis (each output column takes the window of its
mirrored index), which is Pillow's resize of the flopped image, flopped
back.  Between the passes every sample is rounded (+0.5, truncated) and
clamped to the sample range, as the resizer stores integer samples.

usage: pillow_reference.py list.txt
Each line: in.raw width height newWidth newHeight kind out.raw
kind: L (8-bit gray), RGB (8-bit RGB), F4095 or F65535 (one plane of
12- or 16-bit samples, little-endian u16, filtered in mode F).  The input
and output hold packed rows (no padding)."""
import sys

import numpy as np
from PIL import Image

FLOP = Image.Transpose.FLIP_LEFT_RIGHT


def to_image(a, kind):
    if kind == "L":
        return Image.fromarray(a, "L")
    if kind == "RGB":
        return Image.fromarray(a, "RGB")
    return Image.fromarray(a.astype(np.float32), "F")


def rounded(img, kind):
    """The image's samples as the resizer stores them."""
    a = np.asarray(img)
    if kind in ("L", "RGB"):
        return a.copy()
    top = 4095 if kind == "F4095" else 65535
    v = np.floor(a.astype(np.float64) + 0.5)
    return np.clip(v, 0, top).astype(np.uint16)


def resize(a, kind, new_w, new_h):
    h, w = a.shape[0], a.shape[1]
    if new_h != h:
        a = rounded(to_image(a, kind).resize((w, new_h), Image.LANCZOS), kind)
    if new_w != w:
        flopped = to_image(a, kind).transpose(FLOP)
        a = rounded(flopped.resize((new_w, a.shape[0]), Image.LANCZOS).transpose(FLOP), kind)
    return a


def main():
    for line in open(sys.argv[1]):
        if not line.strip():
            continue
        src, w, h, nw, nh, kind, out = line.split()
        w, h, nw, nh = int(w), int(h), int(nw), int(nh)
        if kind == "L":
            a = np.fromfile(src, dtype=np.uint8).reshape(h, w)
        elif kind == "RGB":
            a = np.fromfile(src, dtype=np.uint8).reshape(h, w, 3)
        else:
            a = np.fromfile(src, dtype="<u2").reshape(h, w)
        r = resize(a, kind, nw, nh)
        (r.astype("<u2") if r.dtype == np.uint16 else r).tofile(out)


if __name__ == "__main__":
    main()
