#!/usr/bin/python3
"""Contouring of the same 1000 x 1000 field with 50 levels: ours against contourpy.

Runs the contour benchmark (contour_bench, Google Benchmark, JSON output),
which also writes the field and its level list to a file, then contours that
file with contourpy (serial algorithm, one array per line as our
contour_lines returns them) and prints one line with the times and ratios.

Both sides keep their best time: ours the fastest of several repetitions of
each Google benchmark, contourpy's the fastest of several runs of building
the generator and calling lines() for each of the 50 levels (the field
handed over as float64), so that a busy machine disturbs the ratio less.

Usage: contour_vs_contourpy.py PATH/TO/contour_bench [--runs N]
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
import contourpy


def read_field(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"ZLVCFLD1":
        raise ValueError(f"{path}: not a field file of contour_bench")
    nc, nr, nlev = np.frombuffer(data, dtype="<i4", count=3, offset=8)
    levels = np.frombuffer(data, dtype="<f4", count=nlev, offset=20)
    values = np.frombuffer(data, dtype="<f4", count=nc * nr, offset=20 + 4 * nlev)
    return int(nc), int(nr), levels.astype(np.float64), values.reshape(nr, nc).astype(np.float64)


def run_ours(binary, field_path, runs):
    env = dict(os.environ, ZLV_CONTOUR_FIELD=field_path)
    out = subprocess.run([binary, "--benchmark_format=json", f"--benchmark_repetitions={runs}"],
                         env=env, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         text=True).stdout
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    times, counters = {}, {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type", "iteration") != "iteration":
            continue  # the aggregates; the best repetition is kept below
        name = b.get("run_name", b["name"]).split("/")[0]
        if b.get("error_occurred"):
            times[name] = None
            counters[name] = {"error": b.get("error_message", "error")}
            continue
        t = b["real_time"] * scale[b["time_unit"]]
        if times.get(name) is None or t < times[name]:
            times[name] = t
        counters[name] = {k: b[k] for k in ("lines", "points", "pen_calls") if k in b}
    return times, counters


def time_contourpy(nc, nr, levels, z, runs):
    x = np.arange(1, nc + 1, dtype=np.float64)
    y = np.arange(1, nr + 1, dtype=np.float64)
    best = float("inf")
    lines = points = 0
    for _ in range(runs):
        t0 = time.perf_counter()
        gen = contourpy.contour_generator(x, y, z, name="serial", corner_mask=False,
                                          line_type=contourpy.LineType.Separate)
        got = [gen.lines(level) for level in levels]
        best = min(best, time.perf_counter() - t0)
        lines = sum(len(g) for g in got)
        points = sum(len(line) for g in got for line in g)
    return best, lines, points


def ms(t):
    return "n/a" if t is None else f"{1e3 * t:.2f} ms"


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("binary", help="the contour_bench executable")
    ap.add_argument("--runs", type=int, default=5,
                    help="repetitions of each side, the best is kept")
    args = ap.parse_args(argv)

    with tempfile.TemporaryDirectory(prefix="zlv-contourpy-") as tmp:
        field_path = os.path.join(tmp, "field.bin")
        times, counters = run_ours(args.binary, field_path, args.runs)
        if not os.path.exists(field_path):
            errors = [f"{k}: {v['error']}" for k, v in counters.items() if "error" in v]
            print("contour_bench wrote no field: " + ("; ".join(errors) or "no benchmark ran"),
                  file=sys.stderr)
            return 1
        nc, nr, levels, z = read_field(field_path)
    cpy, cpy_lines, cpy_points = time_contourpy(nc, nr, levels, z, args.runs)

    lines_t = times.get("BM_Contour50_Lines")
    trace_t = times.get("BM_Contour50_Trace")
    draw_t = times.get("BM_Contour50_CtourDraw")
    ours = counters.get("BM_Contour50_Lines", {})

    def ratio(t):
        return "n/a" if t is None else f"{t / cpy:.2f}"

    print(f"contour {nc}x{nr}, {len(levels)} levels: contourpy lines() {ms(cpy)} "
          f"({cpy_lines} lines, {cpy_points} points); "
          f"contour_lines {ms(lines_t)} ({int(ours.get('lines', 0))} lines, "
          f"{int(ours.get('points', 0))} points), ratio {ratio(lines_t)}; "
          f"trace only {ms(trace_t)}, ratio {ratio(trace_t)}; "
          f"CTOUR with drawing {ms(draw_t)}, ratio {ratio(draw_t)} "
          f"(ours/contourpy, below 1 is faster)")
    return 0 if lines_t is not None else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
