#!/usr/bin/python3
"""Where the time of CAPE then CIN goes: an instruction profile per family.

For every family of soundings (ramp, eta24, wk82, tropical), parcel (MUSI,
SBSI, MLSI) and buoyancy (plain, VTMP) this runs parcel_bench's
CapeThenCin/<family>/<parcel>/<plain|vtmp>/1thread under callgrind,
counting only the instructions of the timed pass (--toggle-collect), and
prints the inclusive share of CALCCAPE's instructions taken by:

  parcel   LIFTST: the parcel's choice (the most-unstable search for MUSI,
           the lowest level for SBSI, the layer mean for MLSI)
  LCL      lifted_lcl: the dry ascent to the lifting condensation level
  LFC      FREECL: the search for the level of free convection
  EL       EQLEV: the search for the equilibrium level
  areas    ENERGY: the positive and negative areas (POSAREA, NEGAREA)
  sounding point_sounding: each column's sounding taken out of the planes
  print    Fingerprint::add: the fingerprint of the sounding planes by
           which the CIN pass takes the CAPE pass's grid
  other    the rest (the loop, the progress line, copies)

Then the same for the isentropic and PV words (WORDS), with the shares of
the file reads, the derived inputs, the level walk and the vorticity
(WORD_PARTS), which overlap.

The columns are a sample, every ROW_STEP-th row of the 200 x 200 grid (all
200 columns of each row kept; --profile_row_step of parcel_bench): the
whole grid would take hours under callgrind. Instruction counts do not
depend on the load, so the shares can be taken on a busy machine.
A routine that cannot be found (renamed, or inlined into its caller)
shows "-"; the routines are matched by name, whatever namespace.

With "time" it gives instead the share of the time of the same passes,
on the whole grid: each case runs once, pinned to one core, under perf's
cpu-clock sampling (10 kHz, call stacks unwound from their DWARF
information), and each sample inside CALCCAPE goes to the outermost of the
routines above on its stack. Samples whose stack perf could not unwind
back to CALCCAPE (a few per cent) are not counted; the stack is copied
with each sample as deep as perf allows (64 kB), as the areas' frames hold
work arrays of some 20 kB (a shallower copy would lose their samples). The
machine should be quiet; the shares move by a point or two from run to run.

Usage: cape_profile.py [BUILD_DIR] [ROW_STEP] [JOBS] [cape|words|time] [FAMILY ...]
       (ROW_STEP defaults to 5, JOBS, the callgrind runs at once, to 2;
       cape, words or time: that table only; cape and words by default)
Needs valgrind (apt-get install valgrind), for "time" perf (apt-get
install linux-perf), and an optimised build with debug information (the
release build, RelWithDebInfo).
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
from collections import Counter
from concurrent.futures import ThreadPoolExecutor

FAMILIES = ["ramp", "eta24", "wk82", "tropical"]
PARCELS = [("MostUnstable", "MUSI"), ("Surface", "SBSI"), ("MixedLayer", "MLSI")]
KINDS = ["plain", "vtmp"]
PARTS = [("parcel", "LIFTST"), ("LCL", "lifted_lcl"), ("LFC", "FREECL"), ("EL", "EQLEV"),
         ("areas", "ENERGY"), ("sounding", "point_sounding"), ("print", "Fingerprint::add")]
# The isentropic and PV words (parcel_bench Isentropic/<family>/<word>/1thread),
# and the routines whose inclusive shares of the word's pass are shown: they
# overlap (GETIT runs inside the level reads and THETA), so no rest is given.
WORDS = ["PRES-I320", "HGHT-I320", "PVTA-700-500", "IPVO-I310-I330"]
WORD_PARTS = [("fields read", "GETIT"), ("theta", "THETA"), ("mixing ratio", "MIXR"),
              ("levels read", "Climb::read"), ("interpolation", "in_layer"),
              ("height walk", "THTAHGHT"), ("map grids", "MPFLTN"), ("vorticity", "KNMTC")]
WORD_COLLECT = "*level_word_passes(*"
# For the time shares: the routines a part's own routine calls first, by
# which perf may name its inlined frame.
TIME_ALSO = {"LIFTST": ["PMAX", "MEAN"]}
TOP = "CALCCAPE"
# Counted: the benchmark's pass, CAPE and then CIN. Not CALCCAPE itself:
# a toggle flips at every function whose name matches, and the names of the
# lambdas inside CALCCAPE (the row loop's body) hold "CALCCAPE(" too.
COLLECT = "*run_pair(*"


def inclusive_costs(out_file):
    """Demangled function name (with its namespaces and arguments) -> inclusive Ir."""
    text = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100",
                           "--auto=no", out_file],
                          capture_output=True, text=True, check=True).stdout
    costs = {}
    for line in text.splitlines():
        m = re.match(r"\s*([\d,]+)\s+(?:\([^)]*\)\s+)?(.*)$", line)
        if not m or ":" not in m.group(2) or m.group(2).startswith("=>"):
            continue
        ir = int(m.group(1).replace(",", ""))
        func = m.group(2).split(":", 1)[1].replace("(anonymous namespace)::", "")
        costs[func] = max(costs.get(func, 0), ir)
    return costs


def cost_of(costs, routine):
    """Inclusive Ir of ROUTINE ("name" or "Class::name"), any namespace; None when absent."""
    # The routine itself, not a template instantiated for it (search_layers<FREECL...>).
    pattern = re.compile(r"^(\w+::)*" + re.escape(routine) + r"\(")
    found = [ir for func, ir in costs.items() if pattern.search(func)]
    return max(found) if found else None


def profile(bench, tmp, pattern, collect, row_step):
    out = os.path.join(tmp, "cg." + re.sub(r"\W+", ".", pattern))
    run = subprocess.run(
        ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, "--collect-atstart=no",
         "--toggle-collect=" + collect, bench, "--profile_row_step=%d" % row_step,
         "--benchmark_filter=" + pattern], capture_output=True, text=True)
    if run.returncode != 0 or not os.path.exists(out):
        return None, run.stderr[-400:]
    return inclusive_costs(out), ""


def time_shares(bench, pattern, core):
    """Samples per part (PARTS labels, "other") of the pass, or None and why."""
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "perf.data")
        run = subprocess.run(["taskset", "-c", str(core), "perf", "record", "-q", "-e",
                              "cpu-clock", "-F", "10000", "--call-graph", "dwarf,65528", "-o",
                              data, bench, "--benchmark_filter=" + pattern],
                             capture_output=True, text=True)
        if run.returncode != 0 or not os.path.exists(data):
            return None, run.stderr[-400:]
        script = subprocess.run(["perf", "script", "-i", data, "-F", "ip,sym"],
                                capture_output=True, text=True)
    # perf names an inlined routine's frame by its callee at times (LIFTST
    # by PMAX or MEAN), so those count as the routine too.
    names = lambda fn: "|".join(re.escape(f) for f in [fn] + TIME_ALSO.get(fn, []))
    parts = [(label, re.compile(r"(^|::)(" + names(fn) + r")(\(|$|\s)")) for label, fn in PARTS]
    counts = Counter()
    for stack in script.stdout.split("\n\n"):
        # Leaf first; each line the address and the routine (inlined ones too).
        frames = [line.split(None, 1)[1] for line in stack.strip().splitlines()
                  if len(line.split(None, 1)) == 2]
        if not any(TOP in f for f in frames):
            continue
        counts["all"] += 1
        label = next((label for f in reversed(frames) for label, rx in parts if rx.search(f)),
                     "other")
        counts[label] += 1
    if not counts["all"]:
        return None, "no samples inside " + TOP
    return counts, ""


def print_time_table(cases, results):
    print("CAPE then CIN on one thread, 200 x 200 columns: share of CALCCAPE's time"
          " (perf cpu-clock samples)")
    print("| family | parcel | VTMP | samples |" + "".join(" %s (%s) |" % p for p in PARTS) +
          " other |")
    print("|" + "---|" * (4 + len(PARTS) + 1))
    short = dict(PARCELS)
    for (family, parcel, kind), (counts, why) in zip(cases, results):
        if counts is None:
            print("| %s | %s | %s | failed: %s |" % (family, short[parcel], kind,
                                                      why.strip().replace("\n", " ")[-120:]))
            continue
        n = counts["all"]
        row = "| %s | %s | %s | %d |" % (family, short[parcel], "on" if kind == "vtmp" else "off", n)
        for label, _ in PARTS + [("other", "")]:
            row += " %.1f %% |" % (100.0 * counts[label] / n)
        print(row)
    print()


def main():
    args = sys.argv[1:]
    build = args[0] if args else "build"
    row_step = int(args[1]) if len(args) > 1 else 5
    jobs = int(args[2]) if len(args) > 2 else 2
    tables = [a for a in args[3:] if a in ("cape", "words", "time")] or ["cape", "words"]
    wanted = [a for a in args[3:] if a not in ("cape", "words", "time")] or FAMILIES
    bench = os.path.join(build, "bench", "parcel_bench")
    if not os.access(bench, os.X_OK):
        print("cape_profile: %s not built" % bench)
        return 1
    if "time" in tables:
        if shutil.which("perf") is None:
            print("cape_profile: time skipped (perf is not installed)")
            return 0
        cases = [(f, p, k) for f in wanted for p, _ in PARCELS for k in KINDS]
        core = (os.cpu_count() or 1) - 1
        results = [time_shares(bench, "^CapeThenCin/%s/%s/%s/1thread/" % c, core) for c in cases]
        print_time_table(cases, results)
        return 0
    if shutil.which("valgrind") is None or shutil.which("callgrind_annotate") is None:
        print("cape_profile: skipped (valgrind is not installed)")
        return 0
    cases, word_cases = [], []
    if "cape" in tables:
        cases = [(f, p, k) for f in wanted for p, _ in PARCELS for k in KINDS]
    if "words" in tables:
        word_cases = [(f, w) for f in wanted for w in WORDS]
    patterns = ["^CapeThenCin/%s/%s/%s/1thread/" % c for c in cases]
    patterns += ["^Isentropic/%s/%s/1thread/" % c for c in word_cases]
    collects = [COLLECT] * len(cases) + [WORD_COLLECT] * len(word_cases)
    with tempfile.TemporaryDirectory() as tmp, ThreadPoolExecutor(jobs) as pool:
        got = list(pool.map(lambda a: profile(bench, tmp, a[0], a[1], row_step),
                            zip(patterns, collects)))
    results, word_results = got[:len(cases)], got[len(cases):]
    if cases:
        print_cape_table(cases, results, row_step)
    if word_cases:
        print_word_table(word_cases, word_results)
    return 0


def print_cape_table(cases, results, row_step):
    print("CAPE then CIN on one thread, every %d-th row of the 200 x 200 columns: share of"
          " CALCCAPE's instructions (inclusive, callgrind)" % row_step)
    head = "| family | parcel | VTMP | CALCCAPE Ir |" + "".join(
        " %s (%s) |" % (label, fn) for label, fn in PARTS) + " other |"
    print(head)
    print("|" + "---|" * (4 + len(PARTS) + 1))
    short = dict(PARCELS)
    for (family, parcel, kind), (costs, why) in zip(cases, results):
        total = cost_of(costs, TOP) if costs is not None else None
        if not total:
            print("| %s | %s | %s | failed: %s |" % (family, short[parcel], kind,
                                                      why.strip().replace("\n", " ")[-120:]))
            continue
        row = "| %s | %s | %s | %.2f G |" % (family, short[parcel], "on" if kind == "vtmp"
                                               else "off", total / 1e9)
        # The named parts do not call one another (ENERGY's areas, FREECL's
        # walk), so the rest is what none of them holds.
        named = 0
        for _, fn in PARTS:
            ir = cost_of(costs, fn)
            if ir is not None:
                row += " %.1f %% |" % (100.0 * ir / total)
                named += ir
            else:
                row += " - |"
        row += " %.1f %% |" % (100.0 * max(total - named, 0) / total)
        print(row)
    print()


def print_word_table(word_cases, word_results):
    print("The isentropic and PV words, 3 passes on the same rows: share of the passes'"
          " instructions (inclusive; the columns overlap)")
    print("| family | word | Ir |" + "".join(" %s (%s) |" % p for p in WORD_PARTS))
    print("|" + "---|" * (3 + len(WORD_PARTS)))
    for (family, word), (costs, why) in zip(word_cases, word_results):
        total = cost_of(costs, "level_word_passes") if costs is not None else None
        if not total:
            print("| %s | %s | failed: %s |" % (family, word,
                                                 why.strip().replace("\n", " ")[-120:]))
            continue
        row = "| %s | %s | %.3f G |" % (family, word, total / 1e9)
        for _, fn in WORD_PARTS:
            ir = cost_of(costs, fn)
            row += (" %.1f %% |" % (100.0 * ir / total)) if ir is not None else " - |"
        print(row)


if __name__ == "__main__":
    sys.exit(main())
