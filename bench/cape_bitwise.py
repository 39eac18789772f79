#!/usr/bin/env python3
"""Whether two builds give the same CAPE and parcel results, bit for bit.

  cape_bitwise.py make OUT --program BIN --bits CAPE_BITS --families DIR --home HOME
  cape_bitwise.py compare A B

make: with the release program BIN, in a copy of HOME (make demo's
build/home, whose GRIDDATA holds the converted runs), one automatic run per
grid file, hour and VTMP off/on, each a macro of DUMP statements of every
parcel-level code, CPOS, CNEG (before and after CPOS), BRCH and MPCL, for
every parcel choice (SBSI, MUSI, MLSI, USSI 850, USSI 700); the GRIDS.OUT
of each run is kept (a run whose every statement is refused writes none:
its refusals are kept instead). Then CAPE_BITS (bench/cape_bits.cpp)
hashes the float bits of every CALCCAPE option over the families in DIR
(written by parcel_bench --write_families=DIR when DIR holds none; write
them once with one build and give both runs the same DIR). compare: every
file of A against B's, and every file make writes on each side; exits 1
on any difference or missing file.

Runs the program on one core at a time; it takes a few minutes per build.
"""
import argparse
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

CODES = ["CNEG", "CPOS", "BRCH", "CNEG", "PLPL", "TLPL", "DLPL", "HLPL", "THLP", "TELP",
         "PLCL", "HLCL", "TLCL", "DLCL", "MLCL", "THLC", "TELC", "PCCL", "TCCL", "HCCL",
         "THCC", "TECC", "PLFC", "TLFC", "DLFC", "HLFC", "THLF", "TELF", "PEQL", "TEQL",
         "DEQL", "HEQL", "MPCL", "BRCH"]
RUNS = [("ETA.GRD", 24), ("ETAV1.GRD", 24), ("GFS.GRD", 72), ("SAF.GRD", 24), ("ETA.GRD", 12)]
PARCELS = [("SBSI", ""), ("MUSI", ""), ("MLSI", ""), ("USSI", "850 "), ("USSI", "700 ")]
FAMILIES = ["ramp", "eta24", "wk82", "tropical"]


def macro(hour, vtmp):
    lines = ["LOOP", "FULG"]
    for word, level in PARCELS:
        for code in CODES:
            lines.append("DUMP %s %sF%02d %s%s" % (code, level, hour, word, " VTMP" if vtmp else ""))
    lines.append("ENDL")
    return "\n".join(lines) + "\n"


def dump_run(program, home0, grid, hour, vtmp, out, name):
    with tempfile.TemporaryDirectory() as tmp:
        home = os.path.join(tmp, "home")
        shutil.copytree(home0, home, symlinks=True,
                        ignore=shutil.ignore_patterns("GRIDDATA", "PRTFIL", "ANIMATE", "*.BMP"))
        os.symlink(os.path.join(home0, "GRIDDATA"), os.path.join(home, "GRIDDATA"))
        os.makedirs(os.path.join(home, "PRTFIL"), exist_ok=True)
        for f in ("GRIDS.OUT", "M.OUT"):
            if os.path.exists(os.path.join(home, f)):
                os.remove(os.path.join(home, f))
        with open(os.path.join(home, "MACROS", "PD.CMD"), "w") as fh:
            fh.write(macro(hour, vtmp))
        r = subprocess.run([program, grid, "PD"], cwd=home, stdin=subprocess.DEVNULL,
                           capture_output=True)
        grids = os.path.join(home, "GRIDS.OUT")
        # A run whose every statement is refused (no sounding at the hour)
        # writes no GRIDS.OUT: its refusals are its result, compared as the
        # dumps are, and the other runs and the hash still follow.
        have_grids = os.path.exists(grids)
        if have_grids:
            shutil.copy(grids, os.path.join(out, name + ".GRIDS"))
        else:
            with open(os.path.join(out, name + ".GRIDS"), "w") as fh:
                fh.write("no GRIDS.OUT\n")
        with open(os.path.join(home, "M.OUT"), errors="replace") as fh:
            kept = [l for l in fh.read().splitlines() if "REFUSED" in l or "ERROR" in l]
        with open(os.path.join(out, name + ".MOUT"), "w") as fh:
            fh.write("\n".join(kept) + "\nexit %d\n" % r.returncode)
        if not have_grids:
            print("%-14s no GRIDS.OUT, %d refusal or error lines, exit %d"
                  % (name, len(kept), r.returncode), flush=True)
            return
        dumps = open(grids, errors="replace").read().count("\n")
        print("%-14s %9d bytes, %d lines, exit %d" % (name, os.path.getsize(grids), dumps,
                                                       r.returncode), flush=True)


def run_name(grid, hour, vtmp):
    return "%s_F%02d_%s" % (grid.split(".")[0], hour, "VT" if vtmp else "PL")


def make(a):
    os.makedirs(a.out, exist_ok=True)
    program = os.path.abspath(a.program)
    for grid, hour in RUNS:
        for vtmp in (False, True):
            dump_run(program, os.path.abspath(a.home), grid, hour, vtmp, a.out,
                     run_name(grid, hour, vtmp))
    fam = os.path.abspath(a.families)
    if not all(os.path.exists(os.path.join(fam, f + ".snd")) for f in FAMILIES):
        if not a.parcel_bench:
            sys.exit("%s holds no families: give --parcel-bench to write them" % fam)
        os.makedirs(fam, exist_ok=True)
        subprocess.run([a.parcel_bench, "--write_families=" + fam], check=True)
    with open(os.path.join(a.out, "cape_bits.txt"), "w") as fh:
        subprocess.run([os.path.abspath(a.bits), fam, str(a.threads)], stdout=fh, check=True)
    print(open(os.path.join(a.out, "cape_bits.txt")).read().splitlines()[-1])


def compare(a):
    # Every file make writes, whether or not either side has it: a make that
    # stopped early on both sides must not pass for the same results.
    wanted = {run_name(grid, hour, vtmp) + x for grid, hour in RUNS for vtmp in (False, True)
              for x in (".GRIDS", ".MOUT")} | {"cape_bits.txt"}
    names = sorted(set(os.listdir(a.a)) | set(os.listdir(a.b)) | wanted)
    bad = 0
    for n in names:
        fa, fb = os.path.join(a.a, n), os.path.join(a.b, n)
        both = os.path.exists(fa) and os.path.exists(fb)
        same = both and filecmp.cmp(fa, fb, shallow=False)
        print("%-22s %s" % (n, "same" if same else "DIFFERENT" if both else "MISSING"))
        bad += not same
    print("%d of %d files the same" % (len(names) - bad, len(names)))
    return 1 if bad else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest="what", required=True)
    m = sub.add_parser("make")
    m.add_argument("out")
    m.add_argument("--program", required=True)
    m.add_argument("--bits", required=True)
    m.add_argument("--families", required=True)
    m.add_argument("--home", required=True)
    m.add_argument("--parcel-bench")
    m.add_argument("--threads", type=int, default=1)
    c = sub.add_parser("compare")
    c.add_argument("a")
    c.add_argument("b")
    a = ap.parse_args()
    if a.what == "make":
        make(a)
        return 0
    return compare(a)


if __name__ == "__main__":
    sys.exit(main())
