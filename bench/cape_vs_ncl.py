#!/usr/bin/python3
"""Most-unstable CAPE and CIN of 200 x 200 columns with 40 levels against NCL.

Both sides work on the same soundings, made from the same formulas (those
of parcel_bench.cpp): pressure levels 1000 - 22.5 l hPa (l = 0..39),
temperature t0 + 52 ln(max(p, 200)/1000) C with a 2 K warm layer between
850 and 900 hPa, dew-point depression min(30, dep0 + 0.06 (1000 - p)), heights
by the hypsometric equation from 100 m; t0 = 5 + 27 i/200, dep0 = 1 + 12 j/200.

  ours  parcel_bench BM_CapeThenCin_MostUnstable_1Thread and _AllCores: the
        statements CAPE and then CIN (CALCCAPE, the CIN grid worked out by
        the CAPE pass and kept), on one thread and on every core; and
        BM_CapeThenCin_Surface_1Thread, the same from the lowest level
  NCL   wrf_cape_2d (Debian's ncl-ncarg, 6.6.2): CAPE, CIN, LCL and LFC in
        one pass, one thread; the sounding's mixing ratio from the dew point
        (Bolton 1980 eq. 10), the pressure in Pa as NCL's own WRF scripts
        pass it

Each process times its own calculation, on the same two clocks on both
sides (the one-thread runs of a pair on one core, a different core for each
pair): the boot-time clock (NCL reads /proc/uptime, 10 ms steps; ours
clock_gettime(CLOCK_BOOTTIME)) and the process's CPU time (NCL
get_cpu_time, ours CLOCK_PROCESS_CPUTIME_ID). The processes run in
alternating pairs (NCL first, then ours first, ...), and the medians are
compared. Every ratio is ours / NCL time: below 1 ours is faster. On a busy
machine the boot-clock times of one thread grow with the wait for a core;
the CPU times do not, so the one-thread ratio is given on both clocks. The
all-cores ratio is on the boot clock only (CPU time adds the threads up).

Exits 0 with "skipped" when ncl is not installed. Build the benchmark
optimised (make bench builds it in build/).

Usage: cape_vs_ncl.py [BUILD_DIR] [PAIRS]   (PAIRS defaults to 11)
"""
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

NCL_SCRIPT = r"""
begin
  nx = 200
  ny = 200
  nz = 40
  p = new((/nz, ny, nx/), float)
  tk = new((/nz, ny, nx/), float)
  qv = new((/nz, ny, nx/), float)
  z = new((/nz, ny, nx/), float)
  do l = 0, nz - 1
    pl = 1000.0 - 22.5 * l
    p(l, :, :) = pl
  end do
  ii = conform_dims((/ny, nx/), fspan(0, nx - 1, nx), 1)
  jj = conform_dims((/ny, nx/), fspan(0, ny - 1, ny), 0)
  t0 = 5.0 + 27.0 * ii / nx
  dep0 = 1.0 + 12.0 * jj / ny
  zz = new((/ny, nx/), float)
  zz = 100.0
  tprev = t0
  do l = 0, nz - 1
    pl = 1000.0 - 22.5 * l
    t = t0 + 52.0 * log(max((/pl, 200.0/)) / 1000.0)
    if (pl .lt. 900.0 .and. pl .gt. 850.0) then
      t = t + 2.0
    end if
    td = t - where(dep0 + 0.06 * (1000.0 - pl) .lt. 30.0, dep0 + 0.06 * (1000.0 - pl), 30.0)
    e = 6.112 * exp(17.67 * td / (td + 243.5))
    qv(l, :, :) = 0.622 * e / (pl - e)
    if (l .gt. 0) then
      zz = zz + 29.3 * (0.5 * (t + tprev) + 273.15) * log((pl + 22.5) / pl)
    end if
    z(l, :, :) = zz
    tk(l, :, :) = t + 273.15
    tprev = t
  end do
  ter = z(0, :, :)
  psfc = p(0, :, :)
  pa = p * 100.0
  b1 = asciiread("/proc/uptime", 2, "double")
  c1 = get_cpu_time()
  cape = wrf_cape_2d(pa, tk, qv, z, ter, psfc, False)
  c2 = get_cpu_time()
  b2 = asciiread("/proc/uptime", 2, "double")
  print("NCL_BOOT_S " + sprintf("%.3f", b2(0) - b1(0)))
  print("NCL_CPU_S " + sprintf("%.3f", c2 - c1))
  print("NCL_MEAN_CAPE " + sprintf("%.1f", avg(cape(0, :, :))))
  print("NCL_MAX_CAPE " + sprintf("%.1f", max(cape(0, :, :))))
  print("NCL_CAPE_POINTS " + num(cape(0, :, :) .gt. 0))
end
"""

def on_cpu(cpu):
    """The child's CPU: the one-thread runs of a pair share one core."""
    if cpu is None:
        return None
    return lambda: os.sched_setaffinity(0, {cpu})


def run_ncl(script, cpu=None):
    out = subprocess.run(["ncl", "-Q", "-n", script], capture_output=True, text=True,
                         preexec_fn=on_cpu(cpu)).stdout
    vals = {}
    for m in re.finditer(r"(NCL_\w+) ([0-9.eE+-]+)", out):
        vals[m.group(1)] = float(m.group(2))
    if "NCL_BOOT_S" not in vals or "NCL_CPU_S" not in vals:
        raise RuntimeError("NCL gave no time:\n" + out)
    return vals


def run_ours(bench, tmp, pattern, cpu=None):
    out = os.path.join(tmp, "ours.json")
    subprocess.run([bench, "--benchmark_filter=" + pattern,
                    "--benchmark_out=" + out, "--benchmark_out_format=json"],
                   capture_output=True, text=True, check=True, preexec_fn=on_cpu(cpu))
    with open(out) as f:
        runs = json.load(f)["benchmarks"]
    vals = {}
    for r in runs:
        name = r["name"].split("/")[0].replace("BM_CapeThenCin_", "")
        vals[name] = r
    return vals


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    pairs = int(sys.argv[2]) if len(sys.argv) > 2 else 11
    if shutil.which("ncl") is None:
        print("cape_vs_ncl: skipped (ncl is not installed)")
        return 0
    bench = os.path.join(build, "bench", "parcel_bench")
    if not os.access(bench, os.X_OK):
        print("cape_vs_ncl: %s not built" % bench)
        return 1
    ncl_runs, ours_runs = [], []
    with tempfile.TemporaryDirectory() as tmp:
        script = os.path.join(tmp, "cape.ncl")
        with open(script, "w") as f:
            f.write(NCL_SCRIPT)
        # Each program in a process of its own per run, as each side's first
        # pass pays for its fresh memory. The one-thread runs of a pair go
        # to one core, a different one pair by pair: the cores of a shared
        # machine can run at different speeds, and a pair on two cores would
        # compare the cores as much as the programs.
        one = "^BM_CapeThenCin_MostUnstable_1Thread/"
        surface = "^BM_CapeThenCin_Surface_1Thread/"
        every = "^BM_CapeThenCin_MostUnstable_AllCores/"
        cpus = sorted(os.sched_getaffinity(0))
        for k in range(pairs):
            cpu = cpus[k % len(cpus)]
            ours = {}
            def run_ours_side():
                ours.update(run_ours(bench, tmp, one, cpu))
                ours.update(run_ours(bench, tmp, surface, cpu))
            if k % 2 == 0:
                ncl_runs.append(run_ncl(script, cpu))
                run_ours_side()
            else:
                run_ours_side()
                ncl_runs.append(run_ncl(script, cpu))
            ours.update(run_ours(bench, tmp, every))
            ours_runs.append(ours)
        # The CAPE with virtual temperatures, once (not timed against NCL).
        virt = run_ours(bench, tmp, "^BM_CapeThenCin_MostUnstableVirtual_AllCores/")

    def med(rows, key):
        return statistics.median(r[key] for r in rows)

    def omed(name, key):
        return statistics.median(r[name][key] for r in ours_runs)

    n = 200 * 200
    nb, nc = med(ncl_runs, "NCL_BOOT_S"), med(ncl_runs, "NCL_CPU_S")
    ob1, oc1 = omed("MostUnstable_1Thread", "boot_s"), omed("MostUnstable_1Thread", "cpu_s")
    oba = omed("MostUnstable_AllCores", "boot_s")
    threads = int(ours_runs[0]["MostUnstable_AllCores"]["threads"])
    print("most-unstable CAPE and CIN, 200 x 200 columns, 40 levels; medians of %d alternating"
          " pairs; ratio = ours / NCL time, below 1 is faster" % pairs)
    print("  %-34s %10s %10s %8s" % ("", "ours s", "NCL s", "ratio"))
    print("  %-34s %10.3f %10.3f %8.2f" % ("1 thread / 1 thread, boot clock", ob1, nb, ob1 / nb))
    print("  %-34s %10.3f %10.3f %8.2f" % ("1 thread / 1 thread, CPU time", oc1, nc, oc1 / nc))
    print("  %-34s %10.3f %10.3f %8.2f" % ("%d threads / 1 thread, boot clock" % threads, oba, nb,
                                          oba / nb))
    paired = statistics.median(o["MostUnstable_1Thread"]["cpu_s"] / r["NCL_CPU_S"]
                               for o, r in zip(ours_runs, ncl_runs))
    print("  %-34s %10s %10s %8.2f" % ("1 thread, median of the pairs' ratios", "", "", paired))
    print("  columns/s (boot clock): ours 1 thread %.0f, ours %d threads %.0f, NCL 1 thread %.0f"
          % (n / ob1, threads, n / oba, n / nb))
    sb1, sc1 = omed("Surface_1Thread", "boot_s"), omed("Surface_1Thread", "cpu_s")
    print("surface-based CAPE and CIN (ours from the lowest level; NCL's pass as above):")
    print("  %-34s %10.3f %10.3f %8.2f" % ("1 thread / 1 thread, boot clock", sb1, nb, sb1 / nb))
    print("  %-34s %10.3f %10.3f %8.2f" % ("1 thread / 1 thread, CPU time", sc1, nc, sc1 / nc))
    om = ours_runs[0]["MostUnstable_1Thread"]
    vm = virt["MostUnstableVirtual_AllCores"]
    nv = ncl_runs[0]
    rows = [("ours, most unstable parcel", om), ("ours, the same with virtual temperatures", vm),
            ("NCL wrf_cape_2d", {"mean_cape": nv["NCL_MEAN_CAPE"], "max_cape": nv["NCL_MAX_CAPE"],
                                 "cape_points": nv["NCL_CAPE_POINTS"]})]
    print("CAPE of the window, J/kg (no CAPE counted as 0):")
    for what, r in rows:
        print("  %-42s mean %7.1f  largest %7.1f  points with CAPE %6d"
              % (what, r["mean_cape"], r["max_cape"], r["cape_points"]))
    print("""The parcels differ:
  ours  the point of highest wet-bulb potential temperature of the lowest
        150 hPa (1-hPa steps, T and TD linear in pressure), lifted dry to its
        LCL and then along the saturated adiabat; buoyancy from the plain
        temperatures (virtual ones only after the VTMP word); CAPE the
        positive area from the LFC to the EL
  NCL   the parcel of highest equivalent potential temperature of the lowest
        3000 m above the ground, its properties a mean over a layer about
        500 m deep; buoyancy from virtual temperatures; the moist ascent
        from NCL's pseudo-adiabat table (psadilookup.dat)""")
    print("  Virtual temperatures raise our mean by %.0f of the %.0f J/kg between the two; the"
          % (vm["mean_cape"] - om["mean_cape"], nv["NCL_MEAN_CAPE"] - om["mean_cape"]))
    print("  rest is the parcel's layer and the moist ascent (NCL finds CAPE at %d points, we at"
          " %d)." % (nv["NCL_CAPE_POINTS"], om["cape_points"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
