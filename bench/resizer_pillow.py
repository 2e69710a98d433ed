#!/usr/bin/python3
"""The Pillow peer of the resizer benchmark: one LANCZOS resize of a
packed 8-bit RGB frame on one thread (Pillow's resize does not thread),
timed without the file read and printed in milliseconds.

usage: resizer_pillow.py frame.raw width height newWidth newHeight"""
import sys
import time

import numpy as np
from PIL import Image


def main():
    path, w, h, nw, nh = sys.argv[1], *map(int, sys.argv[2:6])
    img = Image.fromarray(np.fromfile(path, dtype=np.uint8).reshape(h, w, 3), "RGB")
    t0 = time.perf_counter()
    out = img.resize((nw, nh), Image.LANCZOS)
    ms = (time.perf_counter() - t0) * 1000.0
    assert out.size == (nw, nh)
    print(f"{ms:.3f}")


if __name__ == "__main__":
    main()
