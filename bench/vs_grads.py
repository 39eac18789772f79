#!/usr/bin/python3
"""Whole-program runs against GrADS batch mode on the same sample model output.

Times, in one run and side by side, our program in automatic mode and GrADS
(Debian's grads package, batch mode) on the regional sample (Lambert
conformal, NCEP grid 211, eta.grb converted to ETA.GRD) and the global one
(2.5-degree latitude/longitude, gfs.grb converted to GFS.GRD):

  open+quit  open the file and end
  picture    open, 500 hPa heights contoured every 60 m, picture saved
             (ours: PRTFIL/SCRN1.BMP written by the program; GrADS: gxprint
             to a 1024 x 768 PNG)
  barbs      open, u and v of 250 hPa fetched and drawn as wind barbs,
             picture saved (regional sample only), the same number of barbs
             on both sides: ours one barb per point of its thinned display
             window (the 93 x 65 grid at every second point, 47 x 33 = 1551
             barbs; the count is read from the run log), GrADS on its
             half-degree box with the skip(u,kx,ky) whose count of drawn
             barbs (gxout stat, before any timing) is nearest ours, skip 3 3
             with 1583 barbs: set gxout barb, d skip(u,kx,ky);v, gxprint

The two sides do not draw the same picture: the program contours and
draws its thinned display window (the grid read at every second point
where the whole grid holds more points than a quarter of the window's
pixels), GrADS its half-degree latitude-longitude box interpolated from the
whole grid; the program saves an uncompressed 2.3 MB BMP, GrADS writes a
compressed PNG.

The regional sample holds hour 24 only and the global one hour 72 only, so
the global picture is of hour 72.

GrADS reads GRIB through a descriptor file and an index. Debian ships
gribmap but no descriptor generator, so the descriptors are written here
from the known grid geometry and gribmap builds the index once, before any
timing. Each case starts ours and GrADS in turn (A B A B ...) after one
untimed warm-up pair; per run the state a run leaves (INITMAP.CRD, the
picture) is removed outside the timed part, so every run starts alike.
The times are whole-process wall times; min and median are kept and the
ratio (ours / GrADS time, below 1 is faster) is of the medians.

Exits 0 with "skipped" when grads or gribmap is not installed.

Usage: vs_grads.py [BUILD_DIR] [--runs N] [--keep]
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SAMPLES = os.path.join(ROOT, "build/deps/root/usr/share/doc/python-grib-doc/examples")
MAPS = os.path.join(ROOT, "build/deps/maps")

# Pressure levels of the height fields in each sample (Pa: GrADS compares
# GRIB2 level values as stored).
ETA_LEVELS = [100000 - 5000 * i for i in range(19)]
GFS_LEVELS = [100000, 97500, 95000, 92500, 90000, 85000, 80000, 75000, 70000, 65000,
              60000, 55000, 50000, 45000, 40000, 35000, 30000, 25000, 20000, 15000,
              10000, 7000, 5000, 3000, 2000, 1000]

# name, GRIB sample, grid file, converter id, forecast hour, valid time,
# the descriptor's grid lines.
CASES = [
    ("regional", "eta.grb", "ETA.GRD", "211E", 24, "12Z09dec2004",
     ETA_LEVELS,
     # NCEP grid 211: 93 x 65 Lambert conformal, 81.271 km at 25N, first
     # point 12.19N 133.459W, orientation 95W, shown on a half-degree box.
     ["pdef 93 65 lcc 12.190 -133.459 1 1 25.0 25.0 -95.0 81271 81271",
      "xdef 181 linear -140 0.5",
      "ydef 101 linear 10 0.5"]),
    ("global", "gfs.grb", "GFS.GRD", "002G", 72, "00Z11oct2011",
     GFS_LEVELS,
     # 2.5-degree global grid, rows from the north pole southwards.
     ["options yrev",
      "xdef 144 linear 0 2.5",
      "ydef 73 linear -90 2.5"]),
]


def die(msg):
    print(f"vs_grads: {msg}", file=sys.stderr)
    sys.exit(1)


def run_checked(cmd, cwd, what):
    p = subprocess.run(cmd, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, text=True, errors="replace")
    if p.returncode != 0:
        die(f"{what} failed (exit {p.returncode}): {' '.join(cmd)}\n{p.stdout[-2000:]}")
    return p.stdout


def lay_out_home(home, build):
    """Our working folder as scripts/demo.sh lays it out, with the two grids."""
    shutil.copytree(os.path.join(ROOT, "data"), home)
    for name in os.listdir(MAPS):
        shutil.copy(os.path.join(MAPS, name), os.path.join(home, "DATA"))
    tool = os.path.join(build, "tools", "zlvgrib2grid")
    for _, grib, grid, gid, hour, *_ in CASES:
        run_checked([tool, "--quiet", "--version", "2", "--id", gid,
                     os.path.join(SAMPLES, grib), os.path.join(home, "GRIDDATA", grid)],
                    home, f"converting {grib}")
    macros = os.path.join(home, "MACROS")
    with open(os.path.join(macros, "NONE.CMD"), "w"):
        pass  # an empty macro: the run ends right after the open
    for name, *_, hour, _, _, _ in CASES:
        with open(os.path.join(macros, f"H{name[0].upper()}{hour:02d}.CMD"), "w") as f:
            f.write(f"HGHT 500 F{hour} C060\n")
        with open(os.path.join(macros, f"B{name[0].upper()}{hour:02d}.CMD"), "w") as f:
            f.write(f"BARB WIND 250 F{hour}\n")


def lay_out_grads(gdir):
    """Descriptors, indexes (gribmap, once) and scripts for GrADS."""
    os.makedirs(gdir)
    for name, grib, _, _, _, valid, levels, geometry in CASES:
        os.symlink(os.path.join(SAMPLES, grib), os.path.join(gdir, grib))
        base = os.path.splitext(grib)[0]
        lines = [f"dset ^{grib}", f"index ^{base}.idx", "undef 9.999E+20",
                 f"title {name} sample", "dtype grib2", *geometry,
                 f"zdef {len(levels)} levels {' '.join(map(str, levels))}",
                 f"tdef 1 linear {valid} 1hr", "vars 3",
                 f"hgt {len(levels)},100 0,3,5 geopotential height [gpm]",
                 f"u {len(levels)},100 0,2,2 u wind [m/s]",
                 f"v {len(levels)},100 0,2,3 v wind [m/s]", "endvars"]
        with open(os.path.join(gdir, f"{base}.ctl"), "w") as f:
            f.write("\n".join(lines) + "\n")
        out = run_checked(["gribmap", "-v", "-i", f"{base}.ctl"], gdir, f"gribmap {base}.ctl")
        if out.count("MATCH") < len(levels):
            die(f"gribmap matched {out.count('MATCH')} records in {grib}, "
                f"fewer than its {len(levels)} height levels")
        with open(os.path.join(gdir, f"{base}_quit.gs"), "w") as f:
            f.write(f"'open {base}.ctl'\n'quit'\n")
        with open(os.path.join(gdir, f"{base}_pict.gs"), "w") as f:
            f.write(f"'open {base}.ctl'\n'set lev 50000'\n'set t 1'\n'set cint 60'\n"
                    f"'d hgt'\n'gxprint {base}.png x1024 y768'\n'quit'\n")


def grads_barb_counts(gdir, base):
    """The barbs GrADS draws for each skip(u,kx,ky), kx and ky 1..6: the
    points where the skipped u is defined."""
    skips = [(kx, ky) for kx in range(1, 7) for ky in range(1, 7)]
    lines = [f"'open {base}.ctl'", "'set lev 25000'", "'set t 1'", "'set gxout stat'"]
    for kx, ky in skips:
        lines += [f"say 'SKIP {kx} {ky}'", f"'d skip(u,{kx},{ky})'", "say result"]
    lines.append("'quit'")
    with open(os.path.join(gdir, f"{base}_count.gs"), "w") as f:
        f.write("\n".join(lines) + "\n")
    out = run_checked(["grads", "-blc", f"run {base}_count.gs"], gdir, "GrADS barb count")
    counts = {}
    for part in re.split(r"^(?=SKIP )", out, flags=re.M):
        m = re.match(r"SKIP (\d+) (\d+)\n(?:.*\n)*?.*Valid count = (\d+)", part)
        if m:
            counts[(int(m.group(1)), int(m.group(2)))] = int(m.group(3))
    if len(counts) != len(skips):
        die(f"GrADS gave {len(counts)} barb counts of {len(skips)}:\n{out[-2000:]}")
    return counts


def write_grads_barbs(gdir, base, kx, ky):
    with open(os.path.join(gdir, f"{base}_barb.gs"), "w") as f:
        f.write(f"'open {base}.ctl'\n'set lev 25000'\n'set t 1'\n'set gxout barb'\n"
                f"'d skip(u,{kx},{ky});v'\n'gxprint {base}.png x1024 y768'\n'quit'\n")


def ours_barb_count(home):
    """Points of the thinned window the program drew its barbs on, from the
    window of the u field in the run log (first and last column and row of
    the whole grid, and the stride)."""
    with open(os.path.join(home, "M.OUT"), errors="replace") as f:
        log = f.read()
    m = re.search(r"^ UGRD/ 250/.*V,GN/X=\s+\S+\s+\S+\s+\S+\s+(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s+(\d+)",
                  log, re.M)
    if not m:
        die("no window of UGRD 250 in the run log of the barb run")
    i1, i2, j1, j2, stride = map(int, m.groups())
    return ((i2 - i1) // stride + 1) * ((j2 - j1) // stride + 1)


class Side:
    """One program's command for one case: its folder, the files to remove
    before a run and the file a run must leave."""

    def __init__(self, cmd, cwd, reset, product):
        self.cmd, self.cwd, self.reset, self.product = cmd, cwd, reset, product
        self.times = []

    def prepare(self):
        for name in self.reset:
            try:
                os.remove(os.path.join(self.cwd, name))
            except FileNotFoundError:
                pass

    def run(self, capture=False):
        self.prepare()
        out = subprocess.PIPE if capture else subprocess.DEVNULL
        t0 = time.perf_counter()
        p = subprocess.run(self.cmd, cwd=self.cwd, stdin=subprocess.DEVNULL, stdout=out,
                           stderr=subprocess.STDOUT)
        t = time.perf_counter() - t0
        return t, p

    def check(self, what):
        """One untimed run that must succeed and leave its product."""
        _, p = self.run(capture=True)
        text = p.stdout.decode(errors="replace")
        if p.returncode != 0:
            die(f"{what}: exit {p.returncode}: {' '.join(self.cmd)}\n{text[-2000:]}")
        if "undefined" in text or "Error" in text:
            die(f"{what}: {' '.join(self.cmd)} reported a problem:\n{text[-2000:]}")
        if self.product and not os.path.exists(os.path.join(self.cwd, self.product)):
            die(f"{what}: {' '.join(self.cmd)} wrote no {self.product}")


def measure(ours, grads, runs):
    for _ in range(runs):
        for side in (ours, grads):
            t, p = side.run()
            if p.returncode != 0:
                die(f"{' '.join(side.cmd)} failed with exit {p.returncode} in a timed run")
            side.times.append(t)


def ms(t):
    return f"{1e3 * t:.1f} ms"


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"),
                    help="build folder with zelvarox32 and tools/zlvgrib2grid")
    ap.add_argument("--runs", type=int, default=15, help="timed runs of each side per case")
    ap.add_argument("--keep", action="store_true", help="keep the work folder and print it")
    args = ap.parse_args(argv)
    if args.runs < 1:
        die("--runs must be at least 1")

    missing = [t for t in ("grads", "gribmap") if shutil.which(t) is None]
    if missing:
        print(f"vs_grads: skipped ({', '.join(missing)} not installed; "
              "Debian's grads package provides them)")
        return 0
    build = os.path.abspath(args.build)
    ours_bin = os.path.join(build, "zelvarox32")
    for path in (ours_bin, os.path.join(build, "tools", "zlvgrib2grid")):
        if not os.access(path, os.X_OK):
            die(f"{path} not built (cmake --build {args.build} --target zelvarox32 zlvgrib2grid)")
    if not os.path.isdir(SAMPLES) or not os.path.isdir(MAPS):
        die("sample data or map files missing: run scripts/setup.sh")

    work = tempfile.mkdtemp(prefix="zlv-vs-grads-")
    try:
        home, gdir = os.path.join(work, "home"), os.path.join(work, "grads")
        lay_out_home(home, build)
        lay_out_grads(gdir)
        print(f"whole-process wall time, {args.runs} runs each, ours and GrADS in turn; "
              "median (min); ratio = ours / GrADS time of the medians, below 1 is faster")
        print("ours contours its thinned display window and saves an uncompressed BMP; "
              "GrADS its half-degree box and writes a PNG")
        for task in ("open+quit", "picture", "barbs"):
            for name, grib, grid, _, hour, *_ in CASES:
                base = os.path.splitext(grib)[0]
                if task == "barbs" and name != "regional":
                    continue
                if task == "open+quit":
                    macro, gs, product, gprod = "NONE", f"{base}_quit.gs", None, None
                elif task == "barbs":
                    macro = f"B{name[0].upper()}{hour:02d}"
                    gs, product, gprod = f"{base}_barb.gs", "PRTFIL/SCRN1.BMP", f"{base}.png"
                else:
                    macro = f"H{name[0].upper()}{hour:02d}"
                    gs, product, gprod = f"{base}_pict.gs", "PRTFIL/SCRN1.BMP", f"{base}.png"
                ours = Side([ours_bin, grid, macro], home,
                            ["INITMAP.CRD", "PRTFIL/SCRN1.BMP"], product)
                grads = Side(["grads", "-blc", f"run {gs}"], gdir,
                             [gprod] if gprod else [], gprod)
                label = f"{task} {name}"
                ours.check(label)
                if task == "barbs":
                    want = ours_barb_count(home)
                    counts = grads_barb_counts(gdir, base)
                    kx, ky = min(counts, key=lambda k: (abs(counts[k] - want), k))
                    write_grads_barbs(gdir, base, kx, ky)
                    print(f"barbs: ours {want} (thinned window), GrADS {counts[(kx, ky)]} "
                          f"(skip(u,{kx},{ky}))", flush=True)
                grads.check(label)
                measure(ours, grads, args.runs)
                mo, mg = statistics.median(ours.times), statistics.median(grads.times)
                what = task if task == "open+quit" else f"{task} F{hour}"
                print(f"{what:<12}{name:<10}ours {ms(mo)} ({ms(min(ours.times))})  "
                      f"grads {ms(mg)} ({ms(min(grads.times))})  ratio {mo / mg:.2f}",
                      flush=True)
    finally:
        if args.keep:
            print(f"vs_grads: work folder kept: {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
