#!/usr/bin/env python3
"""Independent contouring of a grid with contourpy, for the contour test.

Input file:  "NC NR", then a line with the levels, then NC*NR values, the
first index (x) fastest, rows from the first one; values at or above 9.8E29
are missing.
Output file: one block per line, "LINE <level> <npoints>" followed by one
"x y" pair per point, in 1-based grid coordinates (x = column, y = row).
Usage: contourpy_levels.py GRID_FILE OUT_FILE
"""
import sys

import numpy as np
import contourpy


def main(argv):
    if len(argv) != 3:
        print("usage: contourpy_levels.py GRID_FILE OUT_FILE", file=sys.stderr)
        return 2
    with open(argv[1], encoding="ascii") as f:
        nc, nr = (int(t) for t in f.readline().split())
        levels = [float(t) for t in f.readline().split()]
        values = np.array(f.read().split(), dtype=np.float64)
    if values.size != nc * nr:
        print("grid size mismatch", file=sys.stderr)
        return 1
    z = values.reshape(nr, nc)
    z = np.ma.masked_where(z >= 9.8e29, z)
    x = np.arange(1, nc + 1, dtype=np.float64)
    y = np.arange(1, nr + 1, dtype=np.float64)
    gen = contourpy.contour_generator(x, y, z, name="serial", corner_mask=False,
                                      line_type=contourpy.LineType.Separate)
    with open(argv[2], "w", encoding="ascii") as out:
        for level in levels:
            for line in gen.lines(level):
                out.write(f"LINE {level!r} {len(line)}\n")
                for px, py in line:
                    out.write(f"{px!r} {py!r}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
