#!/usr/bin/python3
"""CAPE and CIN of every family of soundings against NCL, one thread each.

The families are those of bench/cape_families.h, 200 x 200 columns each:
ramp (the benchmark's own soundings), eta24 (the real regional run's
soundings at hour 24, repeated and perturbed), wk82 (Weisman and Klemp's
convective profile, a nearly saturated boundary layer) and tropical (a deep
moist tropical column). parcel_bench --write_families writes them, and both
sides work on those very values:

  ours  parcel_bench CapeThenCin/<family>/<parcel>/<plain|vtmp>/1thread:
        the statements CAPE and then CIN (CALCCAPE, the CIN grid worked out
        by the CAPE pass and kept) on one thread, for the most unstable
        (MUSI), surface (SBSI) and mixed-layer (MLSI) parcels, with plain
        temperatures and with VTMP (virtual temperatures)
  NCL   wrf_cape_2d (Debian's ncl-ncarg, 6.6.2): CAPE, CIN, LCL and LFC in
        one pass, one thread, of the parcel of highest equivalent potential
        temperature of the lowest 3000 m (a mean over about 500 m), with
        virtual temperatures; the mixing ratio from the dew point (Bolton
        1980 eq. 10), the pressure in Pa as NCL's own WRF scripts pass it.
        NCL has no one-pass surface or mixed-layer parcel (wrf_cape_3d lifts
        one from every level), so every one of our parcels is set against
        this pass, and the line says so.

Each process times its own calculation on the process's CPU time (NCL
get_cpu_time, ours CLOCK_PROCESS_CPUTIME_ID) and on the boot-time clock.
The runs go in pairs, NCL and ours, alternating which goes first, the two
of a pair pinned to one core and each pair to another core (the vCPUs of a
shared machine run at different speeds); the ratio is the median of the
pairs' own ratios of CPU time, ours / NCL: below 1 ours is faster. The load
average is printed with every line; above 2 the figures are marked, as the
waits and the other programs' use of the caches move them: the quiet
figures are the ones that count.

Exits 0 with "skipped" when ncl is not installed. Build the benchmark
optimised (make bench builds it in build/).

Usage: cape_vs_ncl.py [BUILD_DIR] [PAIRS] [FAMILY ...]   (PAIRS defaults to 11)
"""
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

FAMILIES = ["ramp", "eta24", "wk82", "tropical"]
PARCELS = [("MostUnstable", "most unstable (MUSI)"), ("Surface", "surface (SBSI)"),
           ("MixedLayer", "mixed layer (MLSI)")]
NCL_PARCEL = "wrf_cape_2d's parcel (highest theta-e of the lowest 3000 m, virtual T)"
LOAD_QUIET = 2.0

NCL_SCRIPT = r"""
begin
  nx = %(nx)d
  ny = %(ny)d
  nz = %(nz)d
  a = cbinread("%(raw)s", (/4, nz, ny, nx/), "float")
  p = a(0, :, :, :)
  z = a(1, :, :, :)
  t = a(2, :, :, :)
  td = a(3, :, :, :)
  e = 6.112 * exp(17.67 * td / (td + 243.5))
  qv = 0.622 * e / (p - e)
  tk = t + 273.15
  ter = z(0, :, :)
  psfc = p(0, :, :)
  pa = p * 100.0
  b1 = asciiread("/proc/uptime", 2, "double")
  c1 = get_cpu_time()
  cape = wrf_cape_2d(pa, tk, qv, z, ter, psfc, False)
  c2 = get_cpu_time()
  b2 = asciiread("/proc/uptime", 2, "double")
  print("NCL_BOOT_S " + sprintf("%%.3f", b2(0) - b1(0)))
  print("NCL_CPU_S " + sprintf("%%.3f", c2 - c1))
  print("NCL_MEAN_CAPE " + sprintf("%%.1f", avg(cape(0, :, :))))
  print("NCL_CAPE_POINTS " + num(cape(0, :, :) .gt. 0))
end
"""


def on_cpu(cpu):
    """The child's CPU: the two runs of a pair share one core."""
    return lambda: os.sched_setaffinity(0, {cpu})


def load():
    return os.getloadavg()[0]


def run_ncl(script, cpu):
    out = subprocess.run(["ncl", "-Q", "-n", script], capture_output=True, text=True,
                         preexec_fn=on_cpu(cpu)).stdout
    vals = {}
    for m in re.finditer(r"(NCL_\w+) ([0-9.eE+-]+)", out):
        vals[m.group(1)] = float(m.group(2))
    if "NCL_BOOT_S" not in vals or "NCL_CPU_S" not in vals:
        raise RuntimeError("NCL gave no time:\n" + out)
    return vals


def run_ours(bench, tmp, family, cpu):
    """Every parcel, plain and VTMP, of FAMILY on one thread, in one process."""
    out = os.path.join(tmp, "ours.json")
    pattern = "^CapeThenCin/%s/.*/1thread/" % family
    subprocess.run([bench, "--benchmark_filter=" + pattern, "--benchmark_out=" + out,
                    "--benchmark_out_format=json"],
                   capture_output=True, text=True, check=True, preexec_fn=on_cpu(cpu))
    with open(out) as f:
        runs = json.load(f)["benchmarks"]
    vals = {}
    for r in runs:
        if r.get("error_occurred"):
            continue
        parcel, kind = r["name"].split("/")[2:4]
        vals[(parcel, kind)] = r
    return vals


def families_files(bench, tmp, wanted):
    """The families as parcel_bench writes them: name -> (raw file, nx, ny, nz)."""
    out = subprocess.run([bench, "--write_families=" + tmp], capture_output=True, text=True,
                         check=True).stdout
    got = {}
    for line in out.splitlines():
        path, nx, ny, nz = line.split()
        name = os.path.basename(path)[:-4]
        if name not in wanted:
            continue
        raw = os.path.join(tmp, name + ".raw")
        with open(path, "rb") as f, open(raw, "wb") as g:
            g.write(f.read()[12:])  # NCL reads the planes without the header
        got[name] = (raw, int(nx), int(ny), int(nz))
    return got


def main():
    args = sys.argv[1:]
    build = args[0] if args else "build"
    pairs = int(args[1]) if len(args) > 1 else 11
    wanted = args[2:] or FAMILIES
    if shutil.which("ncl") is None:
        print("cape_vs_ncl: skipped (ncl is not installed)")
        return 0
    bench = os.path.join(build, "bench", "parcel_bench")
    if not os.access(bench, os.X_OK):
        print("cape_vs_ncl: %s not built" % bench)
        return 1
    cpus = sorted(os.sched_getaffinity(0))
    print("CAPE then CIN, 200 x 200 columns, one thread each; ratio = ours / NCL CPU time, the"
          " median of %d alternating pairs pinned to one core each (a different core each"
          " pair); below 1 ours is faster" % pairs)
    print("every one of our parcels is set against " + NCL_PARCEL)
    loud = False
    with tempfile.TemporaryDirectory() as tmp:
        files = families_files(bench, tmp, wanted)
        for name in wanted:
            if name not in files:
                print("%-9s left out (parcel_bench could not make it)" % name)
                continue
            raw, nx, ny, nz = files[name]
            script = os.path.join(tmp, name + ".ncl")
            with open(script, "w") as f:
                f.write(NCL_SCRIPT % {"nx": nx, "ny": ny, "nz": nz, "raw": raw})
            ncl_runs, ours_runs, loads = [], [], []
            for k in range(pairs):
                cpu = cpus[k % len(cpus)]
                loads.append(load())
                if k % 2 == 0:
                    ncl_runs.append(run_ncl(script, cpu))
                    ours_runs.append(run_ours(bench, tmp, name, cpu))
                else:
                    ours_runs.append(run_ours(bench, tmp, name, cpu))
                    ncl_runs.append(run_ncl(script, cpu))
                loads.append(load())
            avg_load = statistics.mean(loads)
            loud = loud or avg_load > LOAD_QUIET
            nc = statistics.median(r["NCL_CPU_S"] for r in ncl_runs)
            print("%s (%d levels): NCL %.3f s CPU, mean CAPE %.0f J/kg at %d points; load %.1f%s"
                  % (name, nz, nc, ncl_runs[0]["NCL_MEAN_CAPE"], ncl_runs[0]["NCL_CAPE_POINTS"],
                     avg_load, "  (LOADED: not a quiet figure)" if avg_load > LOAD_QUIET else ""))
            for parcel, what in PARCELS:
                for kind in ("plain", "vtmp"):
                    if (parcel, kind) not in ours_runs[0]:
                        continue
                    ratio = statistics.median(o[(parcel, kind)]["cpu_s"] / r["NCL_CPU_S"]
                                              for o, r in zip(ours_runs, ncl_runs))
                    oc = statistics.median(o[(parcel, kind)]["cpu_s"] for o in ours_runs)
                    ob = statistics.median(o[(parcel, kind)]["boot_s"] for o in ours_runs)
                    om = ours_runs[0][(parcel, kind)]
                    print("  %-9s %-22s %-5s ours %6.3f s CPU (%6.3f s clock) / NCL %6.3f s"
                          " = %5.2f   load %.1f%s  mean CAPE %6.0f at %6d points  vs NCL's"
                          " wrf_cape_2d parcel"
                          % (name, what, kind, oc, ob, nc, ratio, avg_load,
                             " LOADED" if avg_load > LOAD_QUIET else "", om["mean_cape"],
                             om["cape_points"]))
    if loud:
        print("WARNING: the load average was above %.0f during some families: their ratios are"
              " not quiet figures; the figures taken at a load below %.0f are the ones that count"
              % (LOAD_QUIET, LOAD_QUIET))
    print("""The parcels differ:
  ours  MUSI: the point of highest wet-bulb potential temperature of the
        lowest 150 hPa (1-hPa steps); SBSI: the lowest level; MLSI: the
        mean potential temperature and humidity of the lowest 100 hPa;
        each lifted dry to its LCL and then along Stipanuk's saturated
        adiabat; buoyancy from plain temperatures, virtual ones with VTMP;
        CAPE the positive area from the LFC to the EL
  NCL   the parcel of highest equivalent potential temperature of the lowest
        3000 m above the ground, a mean over a layer about 500 m deep;
        buoyancy from virtual temperatures; the moist ascent from NCL's
        pseudo-adiabat table (psadilookup.dat)""")
    return 0


if __name__ == "__main__":
    sys.exit(main())
